// The search windows reached from the main window: its search boxes, the
// Filter, Find and FindNext toolbar buttons and the Query menu.
#include "support/pane_numbers.h"
#include "app/ui/dialog_box.h"
#include "app/ui/dialog_box_progress.h"
#include "db/grid_slot.h"
#include "mainwin/mainwin_fixture.h"
#include "platform/ui/query_progress.h"
#include "search/ui/filters_form.h"
#include "search/ui/find_form.h"
#include "search/ui/sql_form.h"
#include "search_window_fixture.h"
#include "support/event_wait.h"
#include "support/modal_answer.h"
#include "support/other_window.h"
#include "transfer/ui/addsubinv_form.h"
#include "transfer/ui/transfer_wiring.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const std::vector<mwtest::Row> kRows{
    {"Dark Ritual", "MI", 3}, {"Goblin King", "IA", 1}, {"Goblin Raider", "MI", 2},
    {"Llanowar Elves", "IA", 4}, {"Serra Angel", "IA", 2},
};

QString currentName(DataGrid* g)
{
    return g->Column(g->ColumnIndexOf(QStringLiteral("Name"))).Text();
}

struct Loaded {
    mwtest::Env env;
    std::unique_ptr<mwtest::Window> w;
    Loaded()
    {
        w = std::make_unique<mwtest::Window>(env);
        env.st.Settings.SearchNameOnly = 1;
        env.st.Settings.UpdateCardCount = 1;
        env.st.Paths.SortOrder[KindIndex(DatabaseKind::Inventory)] = QStringLiteral("[Name]");
        w->load(1, mwtest::makeInventory(env.st, env.file("inv.mdb"), kRows));
    }
    Main& main() { return *w->main; }
};

} // namespace

TEST(MainWindowSearch, TypingInTheSearchBoxMovesTheGrid)
{
    Loaded t;
    DataGrid* g = PaneOfGrid(t.main(), 1).Grid();
    ASSERT_EQ(g->Rows(), 5);
    QTest::keyClicks(PaneOfGrid(t.main(), 1).Search(), "lla");
    EXPECT_EQ(currentName(g), "Llanowar Elves");
    QTest::keyClick(PaneOfGrid(t.main(), 1).Search(), Qt::Key_Up);
    EXPECT_EQ(currentName(g), "Goblin Raider");
    EXPECT_TRUE(t.env.ui.Messages.empty());
}

TEST(MainWindowSearch, TheFoundRowBecomesTheFirstVisibleRow)
{
    mwtest::Env env;
    mwtest::Window w(env);
    env.st.Settings.SearchNameOnly = 1;
    env.st.Paths.SortOrder[KindIndex(DatabaseKind::Inventory)] = QStringLiteral("[Name]");
    std::vector<mwtest::Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({QStringLiteral("Card %1").arg(i, 3, 10, QChar(u'0')), "IA", 1});
    w.load(1, mwtest::makeInventory(env.st, env.file("inv.mdb"), rows));
    DataGrid* g = PaneOfGrid(*w.main, 1).Grid();
    ASSERT_EQ(g->Rows(), 300);
    ASSERT_GT(g->VisibleRows(), 2);
    for (const char* typed : {"Card 150", "Card 020", "Card 200"}) {
        PaneOfGrid(*w.main, 1).Search()->clear();
        QTest::keyClicks(PaneOfGrid(*w.main, 1).Search(), typed);
        QApplication::processEvents();
        EXPECT_EQ(currentName(g), typed);
        EXPECT_EQ(g->FirstRow(), g->CurrentBookmark()) << typed;
    }
}

TEST(MainWindowSearch, FindAndFindNextButtons)
{
    Loaded t;
    t.env.st.Settings.SelectOnFind = 0;
    DataGrid* g = PaneOfGrid(t.main(), 1).Grid();
    QAction* find = PaneOfGrid(t.main(), 1).Button(QStringLiteral("Find"));
    ASSERT_TRUE(find);
    searchtest::withModal(
        [](QWidget* w) {
            w->findChild<QComboBox*>(QStringLiteral("SearchBox0"))->setEditText(QStringLiteral("goblin"));
            w->findChild<QPushButton*>(QStringLiteral("OK_Button"))->click();
        },
        [&] { find->trigger(); });
    EXPECT_TRUE(find->isChecked());
    EXPECT_EQ(currentName(g), "Goblin King");
    t.main().ActivateGrid(PaneOfGrid(t.main(), 1));
    t.main().MenuItem(QStringLiteral("mnuEditItem9"))->trigger(); // Edit, Find (F3) continues it too
    EXPECT_EQ(currentName(g), "Goblin Raider");
    PaneOfGrid(t.main(), 1).Button(QStringLiteral("FindNext"))->trigger();
    ASSERT_FALSE(t.env.ui.Messages.empty());
    EXPECT_EQ(t.env.ui.Messages.back().Prompt, "No more matching records");

    // Raising the button drops the find.
    find->trigger();
    EXPECT_FALSE(find->isChecked());
    EXPECT_TRUE(t.env.st.FindCriteria.isEmpty());
}

TEST(MainWindowSearch, FilterButtonAndQueryMenu)
{
    Loaded t;
    DataGrid* g = PaneOfGrid(t.main(), 1).Grid();
    PaneOfGrid(t.main(), 1).Button(QStringLiteral("Filter"))->trigger();
    FiltersForm* f = FiltersForm::OpenInstance(t.env.st);
    ASSERT_TRUE(f);
    f->findChild<QCheckBox*>(QStringLiteral("QtyBox0"))->setChecked(true);
    f->findChild<QLineEdit*>(QStringLiteral("QtyText0"))->setText(QStringLiteral("2"));
    f->findChild<QPushButton*>(QStringLiteral("OK_Button"))->click();
    QApplication::processEvents();
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_EQ(SlotOfGrid(t.env.st, 1).Count(), 7);

    t.env.st.Settings.QueryCount = 1;
    t.env.st.QueryName[0] = QStringLiteral("Iceland");
    t.env.st.QueryText[0] = QStringLiteral("SELECT * FROM Cards WHERE Edition = 'IA' ORDER BY Name");
    t.main().SetQueryMenu();
    QAction* item = t.main().MenuItem(QStringLiteral("mnuSQL0"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(t.env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Inventory)], "WHERE Edition = 'IA' ");

    t.main().MenuItem(QStringLiteral("mnuSQLEdit"))->trigger();
    QApplication::processEvents();
    SQLForm* editor = t.main().findChild<SQLForm*>(QStringLiteral("SQLForm"));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->EntryName(0), "Iceland");
    editor->findChild<QPushButton*>(QStringLiteral("Cancel_Button"))->click();
}

namespace {

// The program's own progress box, a window whose keys and clicks come
// through the window system; it notes the texts it shows.
struct ProgramBox : DialogBoxProgress {
    QStringList shown;
    void Sync() override
    {
        if (IsLoaded() && !IsModal())
            shown << Text();
        DialogBoxProgress::Sync();
    }
};

// Scripted messages beside that box.
struct ProgramBoxUi : ScriptedUiServices {
    ProgramBox box;
    ProgressBox& Progress() override { return box; }
};

} // namespace

// A query whose rows are heavy (a 16 MB sort key for each) takes few engine
// steps: the progress box still shows at once with its Cancel, and Esc
// (pressed as the query starts, waiting for the program) or Cancel stops
// it. The Esc is the box's: the query window, whose Esc is its Cancel,
// stays open. A stop the user asked for is no error: no message follows,
// the box is gone and the grid shows its rows as before, whether the query
// ran from the query window's Test or from the Query menu.
TEST(MainWindowSearch, AHeavyQueryShowsTheProgressBoxAndEscOrCancelStopsItQuietly)
{
    mwtest::Env env;
    ProgramBoxUi ui;
    env.st.Ui = &ui;
    mwtest::Window w(env);
    ui.box.SetOwner(w.main.get());
    std::vector<mwtest::Row> rows;
    for (int i = 0; i < 24; ++i)
        rows.push_back({QStringLiteral("Card %1").arg(i, 2, 10, QLatin1Char('0')), "IA", 1});
    const QString inv = mwtest::makeInventory(env.st, env.file("inv.mdb"), rows);
    w.load(1, inv);
    ASSERT_EQ(w.grid(1)->Rows(), 24);
    const QString shown = SlotOfGrid(env.st, 1).RecordSource();
    const QString filter = env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Inventory)];
    QueryProgress progress(ui, 0);
    QueryWatchInstall install(&progress);
    env.st.Settings.QueryCount = 2;
    env.st.QueryName[0] = QStringLiteral("Heavy");
    env.st.QueryText[0] = QStringLiteral("SELECT * FROM Cards ORDER BY hex(zeroblob(8000000)) & Name");
    env.st.QueryName[1] = QStringLiteral("Heavy filter");
    env.st.QueryText[1] = QStringLiteral("SELECT * FROM Cards WHERE hex(zeroblob(8000000)) & Name <> 'x' ORDER BY Name");
    w.main->SetQueryMenu();
    w.main->MenuItem(QStringLiteral("mnuSQLEdit"))->trigger();
    QApplication::processEvents();
    SQLForm* editor = w.main->findChild<SQLForm*>(QStringLiteral("SQLForm"));
    ASSERT_TRUE(editor);
    auto* test = editor->findChild<QToolButton*>(QStringLiteral("TestBtn"));
    const auto stoppedQuietly = [&] {
        EXPECT_TRUE(ui.box.shown.contains(QueryProgress::Text()));
        EXPECT_FALSE(ui.box.IsLoaded());
        for (const auto& m : ui.Messages)
            ADD_FAILURE() << "told: " << m.Prompt.toStdString();
        EXPECT_EQ(SlotOfGrid(env.st, 1).Path(), inv);
        EXPECT_EQ(SlotOfGrid(env.st, 1).RecordSource(), shown);
        EXPECT_EQ(w.grid(1)->Rows(), 24);
        EXPECT_EQ(env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Inventory)], filter);
        ui.Messages.clear();
        ui.box.shown.clear();
    };

    // Esc, waiting for the program as the query starts.
    {
        SCOPED_TRACE("Esc in the box, the query window's Test");
        QCoreApplication::postEvent(editor->windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(editor->windowHandle(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        test->click();
        QApplication::processEvents();
        EXPECT_TRUE(editor->isVisible());
        stoppedQuietly();
    }

    // The box's Cancel, clicked while the query runs: the first turn of the
    // box's loop is the first time any event is taken.
    const auto clickCancel = [&] {
        QTimer::singleShot(0, [&] {
            DialogBox* box = ui.box.Window();
            ASSERT_TRUE(box && box->isVisible());
            QTest::mouseClick(box->Button(), Qt::LeftButton);
        });
    };
    {
        SCOPED_TRACE("Cancel in the box, the query window's Test");
        clickCancel();
        test->click();
        QApplication::processEvents();
        EXPECT_TRUE(editor->isVisible());
        stoppedQuietly();
    }
    editor->findChild<QPushButton*>(QStringLiteral("Cancel_Button"))->click();
    QApplication::processEvents();
    {
        SCOPED_TRACE("Cancel in the box, the Query menu");
        clickCancel();
        w.main->MenuItem(QStringLiteral("mnuSQL1"))->trigger();
        QApplication::processEvents();
        stoppedQuietly();
    }
}

// Long work that a window starts outside the main window's own commands
// runs as a command does: the box shows, its Cancel (clicked at the box's
// first turn, the first time any event is taken) stops the work, and a
// click made on another window while the work began goes nowhere. The
// entry points: the search box (a user query found through it), a dialog
// a command shows (the Find dialog's OK, a query inside the Find button's
// command) and a window's own button inside a menu command (the deck
// transfer's Finish, a pass that steps row by row).
TEST(MainWindowSearch, WorkAWindowStartsTakesCancelAtTheFirstTurnAndNoOtherInput)
{
    enum class Entry { SearchBox, FindDialog, TransferFinish };
    const struct {
        const char* what;
        Entry entry;
    } cases[] = {{"the search box's user query", Entry::SearchBox},
                 {"the Find dialog's OK, inside the Find button's command", Entry::FindDialog},
                 {"the transfer window's Finish, inside the menu command", Entry::TransferFinish}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mwtest::Env env;
        ProgramBoxUi ui;
        env.st.Ui = &ui;
        mwtest::Window w(env);
        ui.box.SetOwner(w.main.get());
        env.st.Settings.SearchNameOnly = 1;
        env.st.Settings.SelectOnFind = 0;
        const size_t inventory = KindIndex(DatabaseKind::Inventory);
        env.st.Paths.SortOrder[inventory] = QStringLiteral("[Name]");
        // Rows that take long to choose (a text of millions of digits made
        // for each), for the query cases; more of them than the grid shows
        // for the search box, which finds one its set has not read yet.
        const int count = c.entry == Entry::SearchBox ? 150 : 24;
        const QString heavy = QStringLiteral("hex(zeroblob(%1)) & Name <> 'x'").arg(c.entry == Entry::SearchBox ? 4000000 : 8000000);
        // Rows whole enough for a transfer to take them.
        const auto cardFile = [&](const QString& name, DatabaseKind kind, const std::vector<mwtest::Row>& rows) {
            qvtest::CardFileBuilder b(env.file(name));
            b.Create([&](const QString& p) {
                 if (kind == DatabaseKind::Deck)
                     CreateDeckDB(p, NoQuestions());
                 else
                     CreateInventoryDB(p);
             }).Defaults({{"Value", 0}, {"Rarity", "C"}, {"PrintFormat", "NF"}});
            for (const mwtest::Row& r : rows)
                b.Row({{"Qty", r.Qty}, {"Name", r.Name}, {"Edition", r.Edition}});
            return b.Build();
        };
        std::vector<mwtest::Row> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0')), "IA", 1});
        const QString inv = cardFile(QStringLiteral("inv.mdb"), DatabaseKind::Inventory, rows);
        w.load(1, inv);
        ASSERT_EQ(w.grid(1)->Rows(), count);
        GridSlot& slot = SlotOfGrid(env.st, 1);
        const auto told = [&] {
            std::vector<QString> out;
            for (const auto& m : ui.Messages)
                out.push_back(m.Prompt);
            return out;
        };

        QueryProgress progress(ui, 0);
        QueryWatchInstall install(&progress);
        qvtest::OtherWindow other;
        // Made as the work begins: a click on the other window, waiting for
        // the program, and the box's Cancel at the first event taken.
        bool turned = false;
        const auto armed = [&] {
            other.PostClick();
            QTimer::singleShot(0, [&] {
                turned = true;
                if (DialogBox* box = ui.box.Window(); box && box->isVisible())
                    QTest::mouseClick(box->Button(), Qt::LeftButton);
            });
        };

        switch (c.entry) {
        case Entry::SearchBox: {
            // The grid shows a user's query (its first rows come as it runs;
            // nothing stops it); the search box looks for its last row.
            env.st.Settings.QueryCount = 2;
            env.st.QueryName[1] = QStringLiteral("Heavy filter");
            env.st.QueryText[1] = QStringLiteral("SELECT * FROM Cards WHERE %1 ORDER BY Name").arg(heavy);
            w.main->SetQueryMenu();
            w.main->ActivateGrid(PaneOfGrid(*w.main, 1));
            w.main->MenuItem(QStringLiteral("mnuSQL1"))->trigger();
            ASSERT_TRUE(qvtest::waitUntil([&] { return w.grid(1)->Rows() == count; }));
            ASSERT_TRUE(told().empty());
            ASSERT_FALSE(ui.box.CancelPressed());
            ui.box.shown.clear();
            env.st.Settings.SearchOnEnterOnly = -1;
            QLineEdit* search = PaneOfGrid(*w.main, 1).Search();
            search->setText(QStringLiteral("Card 149"));
            const Bookmark before = w.grid(1)->CurrentBookmark();
            armed();
            QTest::keyClick(search, Qt::Key_Return);
            EXPECT_EQ(ui.box.shown, QStringList{QueryProgress::Text()});
            EXPECT_EQ(w.grid(1)->CurrentBookmark(), before) << "the find stopped before it moved the grid";
            EXPECT_TRUE(told().empty()) << "a stop the user asked for is told by nothing";
            break;
        }
        case Entry::FindDialog: {
            // The kind's filter takes long; the Find dialog chooses its rows again.
            env.st.Paths.SelectFilter[inventory] = QStringLiteral("WHERE ") + heavy;
            const QString before = slot.RecordSource();
            qvtest::ModalAnswer<FindForm> answer([&](FindForm& f) {
                f.findChild<QComboBox*>(QStringLiteral("SearchBox0"))->setEditText(QStringLiteral("Card 02"));
                armed();
                f.findChild<QPushButton*>(QStringLiteral("OK_Button"))->click();
            });
            PaneOfGrid(*w.main, 1).Button(QStringLiteral("Find"))->trigger();
            EXPECT_TRUE(answer.answered());
            EXPECT_TRUE(ui.box.shown.contains(QueryProgress::Text()));
            EXPECT_EQ(slot.RecordSource(), before) << "the rows chosen again were stopped; the grid shows its own";
            EXPECT_TRUE(told().empty()) << "a stop the user asked for is told by nothing";
            break;
        }
        case Entry::TransferFinish: {
            ConnectTransferCommands(*w.main);
            const QString deck = cardFile(QStringLiteral("deck.mdb"), DatabaseKind::Deck, {{"Card 001", "IA", 2}, {"Card 002", "IA", 3}});
            ui.OpenFileAnswers = {deck, inv};
            qvtest::ModalAnswer<addsubinvfrm> answer([&](addsubinvfrm& f) {
                armed();
                f.findChild<QPushButton*>(QStringLiteral("cmdFinish"))->click();
            });
            w.main->MenuItem(QStringLiteral("mnudeck2inv"))->trigger();
            EXPECT_TRUE(answer.answered());
            EXPECT_TRUE(ui.box.shown.contains(QStringLiteral("Final Import Analysis...")));
            EXPECT_EQ(told(), std::vector<QString>{"Transfer canceled\rThe inventory was not changed."});
            EXPECT_EQ(mwtest::stored(inv, "SELECT Qty FROM Cards WHERE Name = 'Card 001'").toInt(), 1);
            break;
        }
        }
        EXPECT_TRUE(turned);
        EXPECT_TRUE(ui.box.CancelPressed()) << "Cancel was taken at the box's first turn";
        EXPECT_FALSE(ui.box.IsLoaded());
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(other.Clicks(), 0) << "no other window took input while the work ran";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
