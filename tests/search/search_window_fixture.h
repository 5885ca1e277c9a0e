/*
 * Lets tests drive the search windows against real widgets and real card files. WindowEnv owns the
 * state, the scripted messages and a TestMain; loadCards builds a file, loads it into a grid and
 * paints it. Signals of the grid slots then update the window, while GridSearch reaches the window
 * through the callbacks in SearchHost. Tests read the outcome from the grids, the counters and the
 * prompts. The state must be set up before the window is built and must outlive it. Dialogs that
 * block are handled through withModal.
 */
#pragma once

// A stand-in for the main window: two real grids over their data controls,
// the search boxes, the Find buttons and the Query menu items, wired to the
// search windows as the main window wires them.

#include "app/app_state.h"
#include "support/told_files.h"
#include "db/grid_slot.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/slot_database.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/ui/scripted_ui_services.h"
#include "search/ui/grid_search.h"
#include "search/ui/search_host.h"
#include "search_test_util.h"
#include "support/card_file_builder.h"
#include "support/test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <map>

#include <ostream>

// GoogleTest finds PrintTo by the namespace of the argument's type, so these two stand in the
// global namespace beside QString. Inside searchtest they would not be found that way.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join("|").toStdString() << '}'; }

namespace searchtest {

class TestMain : public QWidget {
public:
    AppState& st;
    // These arrays are indexed by grid number, 1 or 2. Entry 0 is what numberOf gives for any
    // other slot, and its pointers stay null.
    std::array<const DataControl*, 3> cardData{};
    std::array<DataGrid*, 3> grids{};
    std::array<QLineEdit*, 3> searchBoxes{};
    // Follows searchHeld under the key "Find"; a key not yet written reads as false.
    std::array<std::map<QString, bool>, 3> pressed;
    // Counts the times a count was reported, whether it succeeded or failed; it does not hold the
    // number of cards.
    std::array<int, 3> countsShown{};
    std::array<QString, 30> menuCaption;
    std::array<bool, 30> menuVisible{};
    // Shared by both grids. It only counts the announcements that rows are about to change; no
    // layout is stored.
    int layoutsSaved = 0;
    SearchHost host;
    GridSearch* search = nullptr;

    explicit TestMain(AppState& state) : st(state)
    {
        auto* layout = new QVBoxLayout(this);
        for (int i : {1, 2}) {
            cardData[size_t(i)] = &SlotOfGrid(st, i).Records();
            searchBoxes[size_t(i)] = new QLineEdit(this);
            searchBoxes[size_t(i)]->setObjectName(QStringLiteral("DBSearch%1").arg(i));
            grids[size_t(i)] = new DataGrid(QStringLiteral("Grid%1").arg(i), this);
            grids[size_t(i)]->SetDataSource(cardData[size_t(i)]);
            layout->addWidget(searchBoxes[size_t(i)]);
            layout->addWidget(grids[size_t(i)]);
            // The caption and the counts shown follow the grid's slot.
            GridSlot* slot = &SlotOfGrid(st, i);
            // Both i and this are captured by value, as the loop variable is gone when the signal
            // arrives. Naming this as the context ends the connection together with the window.
            QObject::connect(slot, &GridSlot::captionChanged, this, [this, i](const QString& c) { grids[size_t(i)]->SetCaption(c); });
            QObject::connect(slot, &GridSlot::countChanged, this, [this, i] { ++countsShown[size_t(i)]; });
            QObject::connect(slot, &GridSlot::countFailed, this, [this, i] { ++countsShown[size_t(i)]; });
            // The rest of what the window shows of the slot.
            QObject::connect(slot, &GridSlot::fileChanged, this, [this, i](const QString& path) {
                // An empty path means the grid has no file any more. Otherwise the grid just
                // loaded becomes the active one before it is bound.
                if (path.isEmpty()) {
                    grids[size_t(i)]->Reset();
                } else {
                    st.Slots.Active = &SlotOfGrid(st, i);
                    grids[size_t(i)]->SetDataMode(DataGrid::DataMode::Bound);
                }
            });
            QObject::connect(slot, &GridSlot::permissionsChanged, this, [this, i](bool editable) {
                grids[size_t(i)]->SetAllowUpdate(editable);
                grids[size_t(i)]->SetAllowDelete(editable);
            });
            QObject::connect(slot, &GridSlot::rowsAboutToChange, this, [this] { ++layoutsSaved; });
            QObject::connect(slot, &GridSlot::searchHeld, this,
                             [this, i](bool held) { pressed[size_t(i)][QStringLiteral("Find")] = held; });
        }
        resize(700, 700);
        host.Window = this;
        // Gives a null pointer for a slot that is neither the top nor the bottom one.
        host.Grid = [this](const GridSlot& slot) { return grids[size_t(numberOf(slot))]; };
        host.ActiveGrid = [this]() -> GridSlot& { return st.Slots.ActiveGridSlot(); };
        // Any other slot leaves the active grid as it was.
        host.ActivateGrid = [this](const GridSlot& slot) {
            if (numberOf(slot) != 0)
                st.Slots.Active = &SlotOfGrid(st, numberOf(slot));
        };
        host.FindButtonPressed = [this](const GridSlot& slot) { return pressed[size_t(numberOf(slot))][QStringLiteral("Find")]; };
        host.SetQueryMenuItem = [this](int i, const QString& caption, bool visible) {
            menuCaption[size_t(i)] = caption;
            menuVisible[size_t(i)] = visible;
        };
        // Built only after the callbacks are filled in, so that it starts with a complete host.
        search = new GridSearch(st, host, this);
        for (int i : {1, 2})
            search->AttachSearchBox(SlotOfGrid(st, i), searchBoxes[size_t(i)]);
    }
    ~TestMain() override
    {
        // Runs while the grids still exist: child widgets are deleted later, in the base class
        // destructor.
        for (int i : {1, 2})
            SlotOfGrid(st, i).CloseRecords();
    }

    // 1 for the top grid's slot, 2 for the bottom one's, 0 for any other.
    int numberOf(const GridSlot& slot) const
    {
        return &slot == &st.Slots.Top() ? 1 : &slot == &st.Slots.Bottom() ? 2 : 0;
    }
    DataGrid* grid(int i) const { return grids[size_t(i)]; }
    RecordsetPtr rs(int i) const { return cardData[size_t(i)]->Recordset(); }
    // The Name of a grid's current row.
    QString currentName(int i) const
    {
        DataGrid* g = grids[size_t(i)];
        // The index is negative when the grid has no Name column; that gives an empty text.
        const int c = g->ColumnIndexOf(QStringLiteral("Name"));
        return c < 0 ? QString() : g->Column(c).Text();
    }
    QStringList selectedNames(int i) const
    {
        QStringList out;
        // Passing true limits the walk to the selected rows; shownNames passes false. Without a
        // Name column the list gets empty texts, because value() accepts an index out of range.
        grids[size_t(i)]->ForEachRecord(true, [&](Bookmark, const QVariantList& v) {
            out << v.value(grids[size_t(i)]->ColumnIndexOf(QStringLiteral("Name"))).toString();
            return true;
        });
        return out;
    }
    QStringList shownNames(int i) const
    {
        QStringList out;
        grids[size_t(i)]->ForEachRecord(false, [&](Bookmark, const QVariantList& v) {
            out << v.value(grids[size_t(i)]->ColumnIndexOf(QStringLiteral("Name"))).toString();
            return true;
        });
        return out;
    }
};

// A card row of the fixture files.
struct Card {
    const char* name;
    const char* edition;
    const char* color;
    const char* type;
    const char* rarity;
    int qty;
};

inline const std::vector<Card>& fixtureCards()
{
    // Not quite in name order: Lightning Bolt stands after Llanowar Elves but sorts before it, so
    // file order and a sort by [Name] can be told apart.
    static const std::vector<Card> cards{
        {"Dark Ritual", "MI", "B", "Interrupt", "C", 3},
        {"Goblin King", "IA", "R", "Smn Goblin", "R", 1},
        {"Goblin Raider", "MI", "R", "Smn Goblin", "C", 2},
        {"Llanowar Elves", "IA", "G", "Smn Elf", "C", 4},
        {"Lightning Bolt", "IA", "R", "Instant", "C", 5},
        {"Mox*Star", "MI", "Art", "Mono Artifact", "U", 1},
        {"Moxie", "MI", "Art", "Mono Artifact", "U", 2},
        {"Serra Angel", "IA", "W", "Smn Angel", "U", 2},
        {"Shivan Dragon", "MI", "R", "Smn Dragon", "R", 1},
    };
    return cards;
}

// Everything a window test needs: the state, the scripted messages, the
// stand-in window and fixture files.
struct WindowEnv {
    qvtest::TempDir dir;
    AppState st;
    ScriptedUiServices ui;
    std::unique_ptr<TestMain> main;

    WindowEnv()
    {
        st.AppDir = dir.path() + "/";
        st.Ui = &ui;
        st.Settings.UpdateCardCount = 1;
        st.Settings.SelectOnFind = 1;
        st.Settings.RowHeight = {0, -1, -1, -1, -1};
        addEditions(st);
        addLanguages(st);
        // The window reads the slots and connects to them in its constructor, so it comes after
        // the state is filled.
        main = std::make_unique<TestMain>(st);
        main->show();
    }
    ~WindowEnv()
    {
        // The window goes first, since its destructor still closes records through st. The file
        // handles follow, the master's too, and all of this happens before the member dir is
        // destroyed.
        main.reset();
        st.Slots.Top().CloseHandles();
        st.Slots.Bottom().CloseHandles();
        st.Slots.Master().CloseHandles();
    }

    // A card file of the kind (Deck or Inventory) with the fixture rows,
    // loaded into a grid.
    QString loadCards(int grid, DatabaseKind kind, const QString& name)
    {
        const QString path = dir.file(name);
        qvtest::CardFileBuilder b(path);
        b.Create([&](const QString& p) {
             // Any kind other than Deck gets an inventory file.
             if (kind == DatabaseKind::Deck)
                 CreateDeckDB(p, NoQuestions());
             else
                 CreateInventoryDB(p);
         }).Defaults({{"PrintFormat", "NF"}});
        for (const Card& c : fixtureCards())
            b.Row({{"Name", QString::fromUtf8(c.name)},
                   {"Edition", QString::fromUtf8(c.edition)},
                   {"Color", QString::fromUtf8(c.color)},
                   {"Type", QString::fromUtf8(c.type)},
                   {"Rarity", QString::fromUtf8(c.rarity)},
                   {"Qty", c.qty}});
        b.Build();
        // Set before the load, and only when empty, so a test can choose its own sort order
        // beforehand.
        if (st.Paths.SortOrder[size_t(kind)].isEmpty())
            st.Paths.SortOrder[size_t(kind)] = QStringLiteral("[Name]");
        LoadFileTold(st, grid, path);
        paint();
        return path;
    }

    void paint()
    {
        // Handles pending events first, then grab() makes each grid draw itself at once. The
        // pictures are thrown away; only the drawing matters.
        QApplication::processEvents();
        for (int i : {1, 2})
            main->grid(i)->grab();
    }

    QStringList prompts() const
    {
        QStringList out;
        for (const auto& m : ui.Messages)
            out << m.Prompt;
        return out;
    }
};

// Runs `act` on the modal dialog that `open` shows, once it is up.
inline void withModal(const std::function<void(QWidget*)>& act, const std::function<void()>& open)
{
    bool done = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    // open() is expected to block in the dialog's own event loop, where this timer keeps running
    // and looks for the dialog every 10 ms. If none ever appears, act is not called and the caller
    // is not told.
    QObject::connect(timer, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || done)
            return;
        // Set before act runs, because act may process events itself and must not be started a
        // second time.
        done = true;
        timer->stop();
        act(w);
    });
    timer->start();
    // Returns only when the dialog is closed, so act has to close it.
    open();
    // The timer's function refers to local variables, so the timer must not outlive this call.
    timer->stop();
    delete timer;
}

} // namespace searchtest
