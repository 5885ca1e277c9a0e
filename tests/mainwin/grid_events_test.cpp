#include "support/pane_numbers.h"
#include "mainwin/mainwin_fixture.h"

#include "app/services.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "support/told_files.h"
#include "mainwin/grid_logic.h"
#include "platform/dao/dao_connection.h"
#include "platform/grid/grid_model.h"
#include "platform/grid/shown_rows_model.h"
#include "print/ui/print_wiring.h"
#include "print/ui/proxy_win.h"
#include "support/planted_schema.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

QVariant qtyOf(const QString& path, const QString& name)
{
    return stored(path, QStringLiteral("SELECT Qty FROM Cards WHERE Name = '%1'").arg(name));
}

} // namespace

TEST(GridEvents, LetterInAQtyCellThenEnterReportsTheMismatchAndKeepsTheCell)
{
    Env env;
    ModalMessages ui;
    env.st.Ui = &ui;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 0}, {"Bravo", "AB", 4, 0}});
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    QTableView* v = w.focusCell(1, 0, "Qty");

    QTest::keyClick(v, Qt::Key_X);
    QApplication::processEvents();
    ASSERT_NE(g->ActiveCellEditor(), nullptr);
    QTest::keyClick(g->ActiveCellEditor(), Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();

    ASSERT_FALSE(ui.Messages.empty());
    EXPECT_TRUE(ui.Messages.front().Prompt.contains(QLatin1String("Type mismatch"))) << ui.Messages.front().Prompt.toStdString();
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 2);
    EXPECT_EQ(g->Row(), 0);
    ASSERT_NE(g->ActiveCellEditor(), nullptr);
    EXPECT_EQ(g->ActiveCellEditor()->text(), "x");
    QTest::keyClick(g->ActiveCellEditor(), Qt::Key_Escape);
    // The grid still works: the next cell takes a number.
    ASSERT_TRUE(g->Model()->setData(g->Model()->index(1, g->ColumnIndexOf("Qty")), QStringLiteral("5")));
    EXPECT_EQ(qtyOf(deck, "Bravo").toInt(), 5);
}

TEST(CardCountLabel, FormsOfTheTotal)
{
    const QString sep = QLocale().groupSeparator();
    const struct {
        int32_t n;
        const char* sb;
        QString text;
    } cases[] = {
        {0, "0", " No Cards + 0 SB"},
        {-4, "0", " No Cards + 0 SB"},
        {1, "0", " 1 Card + 0 SB"},
        {60, "15", " 60 Cards + 15 SB"},
        {9999, "0", " 9999 Cards + 0 SB"},
        {10000, "0", "10" + sep + "000 cards + 0 SB"},
        {1234567, "2", "1" + sep + "234" + sep + "567 cards + 2 SB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardCountText(c.n, QString::fromLatin1(c.sb)), c.text) << c.n;
}

TEST(QuantityStep, DeckAndInventoryRules)
{
    const struct {
        DatabaseKind kind;
        QVariant value;
        int step;
        QVariant stored;
        int applied;
    } cases[] = {
        {DatabaseKind::Deck, 2, 1, 3, 1},       {DatabaseKind::Deck, 1, -1, 0, -1},         {DatabaseKind::Deck, 0, -1, 0, 0},
        {DatabaseKind::Deck, QVariant(), 1, 1, 1}, {DatabaseKind::Inventory, 1, -1, QVariant(), -1}, {DatabaseKind::Inventory, QVariant(), -1, QVariant(), 0},
        {DatabaseKind::Inventory, 0, 1, 1, 1},  {DatabaseKind::Deck, QStringLiteral("2.5"), 1, 3, 1}, // 2.5 rounds to 2
    };
    for (const auto& c : cases) {
        const QtyStep r = StepQuantity(c.kind, c.value, c.step);
        EXPECT_EQ(r.Applied, c.applied) << KindNumber(c.kind) << " " << c.value.toString().toStdString();
        EXPECT_EQ(r.Stored.isNull(), c.stored.isNull());
        if (!c.stored.isNull()) {
            EXPECT_EQ(r.Stored.toInt(), c.stored.toInt());
        }
    }
}

TEST(PicturePath, RelativeInsideThePictureFolder)
{
    EXPECT_EQ(PictureValueFor("/cards/pics/alpha/bolt.jpg", "/cards/pics/"), "alpha/bolt.jpg");
    EXPECT_EQ(PictureValueFor("/other/bolt.jpg", "/cards/pics/"), "/other/bolt.jpg");
    EXPECT_EQ(PictureValueFor("/Cards/pics/bolt.jpg", "/cards/pics/"), "/Cards/pics/bolt.jpg"); // case counts
    EXPECT_EQ(PictureFileFor("alpha\\bolt.jpg", "/cards/pics/"), "/cards/pics/alpha/bolt.jpg");
    EXPECT_EQ(PictureFileFor("/x/bolt.jpg", "/cards/pics/"), "/x/bolt.jpg");
}

TEST(GridEvents, PlusStepsEverySelectedRowAndTheCurrentOne)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"),
                                  {{"Alpha", "AB", 2, 0}, {"Bravo", "AB", 1, 1}, {"Charlie", "AB", 0, 0}, {"Delta", "AB", 3, 0}});
    w.load(1, deck);
    EXPECT_EQ(w.label(1), " 6 Cards + 1 SB");
    DataGrid* g = w.grid(1);
    ASSERT_EQ(g->Rows(), 4);

    // Three rows selected, the current one (Delta) not among them: four steps.
    w.current(1, 3, "Qty");
    for (int r = 0; r < 3; ++r)
        g->SelBookmarkAdd(g->RowBookmark(r));
    QSignalSpy counts(&SlotOfGrid(env.st, 1), &GridSlot::countChanged);
    w.key(1, '+');
    EXPECT_EQ(counts.count(), 1);  // one command, its count told once
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 3);
    EXPECT_EQ(qtyOf(deck, "Bravo").toInt(), 2);
    EXPECT_EQ(qtyOf(deck, "Charlie").toInt(), 1);
    EXPECT_EQ(qtyOf(deck, "Delta").toInt(), 4);
    EXPECT_EQ(w.label(1), " 10 Cards + 1 SB");

    // "+" in the Sideboard column steps Qty, not Sideboard.
    g->SelBookmarksClear();
    w.current(1, 0, "Sideboard");
    int plus = '=';
    plus = PaneOfGrid(*w.main, 1).KeyPress(plus);
    EXPECT_EQ(plus, 0);
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 4);
    EXPECT_EQ(stored(deck, "SELECT Sideboard FROM Cards WHERE Name = 'Alpha'").toInt(), 0);

    // Typed into Type; swallowed without a step in Name.
    g->SelBookmarksClear();
    w.current(1, 0, "Type");
    int c = '+';
    c = PaneOfGrid(*w.main, 1).KeyPress(c);
    EXPECT_EQ(c, '+');
    w.current(1, 0, "Name");
    c = '+';
    c = PaneOfGrid(*w.main, 1).KeyPress(c);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 4);
    EXPECT_EQ(w.label(1), " 11 Cards + 1 SB");
    EXPECT_FALSE(SlotOfGrid(env.st, 1).LastUpdated().isNull()); // the steps went through the data control
}

// A step the file refuses (past the 32767 a quantity holds) is told with
// its cause, by key and by mouse alike, and ends there: the "+" typed is
// never put into the cell, and no second error follows an Enter.
TEST(GridEvents, ARefusedStepEndsTheKeyAndSaysWhy)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 32767, 0}, {"Bravo", "AB", 1, 0}});
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    const QString told = "Qty holds at most 32767: the step was not stored.\rError 6: Overflow";
    QTableView* view = w.focusCell(1, 0, "Qty");
    QTest::keyClick(view, '+');
    QApplication::processEvents();
    EXPECT_EQ(env.prompts(), std::vector<QString>{told});
    ASSERT_EQ(g->ActiveCellEditor(), nullptr);
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 32767);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(env.prompts().size(), 1u);
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 32767);

    g->SelBookmarksClear();
    w.click(1, 2, 0, "Qty");
    EXPECT_EQ(env.prompts(), (std::vector<QString>{told, told}));
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 32767);
}

TEST(GridEvents, MinusKeepsZeroAndEmptiesAnInventoryRow)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 0, 0}, {"Bravo", "AB", 1, 0}});
    const QString inv = makeInventory(env.st, env.file("inv.mdb"), {{"Alpha", "AB", 1, 0}, {"Bravo", "AB", 2, 0}});
    w.load(1, deck);
    w.load(2, inv);
    EXPECT_EQ(w.label(1), " 1 Card + 0 SB");
    EXPECT_EQ(w.label(2), " 3 Cards + 0 SB");

    w.current(1, 0, "Qty");
    w.key(1, '-');
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 0);
    EXPECT_EQ(w.label(1), " 1 Card + 0 SB");
    w.grid(1)->SelBookmarksClear();
    w.current(1, 1, "Qty");
    w.key(1, '-');
    EXPECT_FALSE(qtyOf(deck, "Bravo").isNull());
    EXPECT_EQ(qtyOf(deck, "Bravo").toInt(), 0);
    EXPECT_EQ(w.label(1), " No Cards + 0 SB");

    w.current(2, w.grid(2)->Model()->RowOf(w.grid(2)->RowBookmark(0)), "Qty");
    const QString name = w.grid(2)->Column(w.grid(2)->ColumnIndexOf("Name")).Text();
    w.key(2, '-');
    if (name == "Alpha")
        EXPECT_TRUE(qtyOf(inv, "Alpha").isNull());
    else
        EXPECT_EQ(qtyOf(inv, "Bravo").toInt(), 1);
    EXPECT_EQ(w.label(2), " 2 Cards + 0 SB");
}

TEST(GridEvents, MouseStepsAndTheRecordEditor)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 1}, {"Bravo", "AB", 0, 0}});
    w.load(1, deck);
    EXPECT_EQ(w.label(1), " 2 Cards + 1 SB");
    int edited = 0;
    GridPane* editedPane = nullptr;
    w.main->OnEditCard = [&](GridPane& pane) {
        ++edited;
        editedPane = &pane;
    };

    w.click(1, 2, 0, "Qty"); // right: +1
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 3);
    EXPECT_EQ(w.label(1), " 3 Cards + 1 SB");
    w.click(1, 4, 0, "Qty"); // middle: -1
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 2);
    EXPECT_EQ(w.label(1), " 2 Cards + 1 SB");
    w.click(1, 4, 1, "Qty"); // middle on 0
    EXPECT_EQ(qtyOf(deck, "Bravo").toInt(), 0);
    EXPECT_EQ(w.label(1), " 2 Cards + 1 SB");

    // Sideboard is stepped itself; the card total stays.
    w.click(1, 2, 0, "Sideboard");
    EXPECT_EQ(stored(deck, "SELECT Sideboard FROM Cards WHERE Name = 'Alpha'").toInt(), 2);
    EXPECT_EQ(w.label(1), " 2 Cards + 2 SB");

    w.click(1, 2, 0, "Edition");
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(editedPane, &PaneOfGrid(*w.main, 1));

    // A left press only remembers the button; a double click after it opens the card view.
    w.click(1, 1, 0, "Qty");
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 2);
    EXPECT_TRUE(PaneOfGrid(*w.main, 1).LeftButtonDown());
    int views = 0;
    w.main->OnShowCardView = [&](GridPane&) { ++views; };
    PaneOfGrid(*w.main, 1).DblClick();
    PaneOfGrid(*w.main, 1).DblClick();
    EXPECT_EQ(views, 1);
    EXPECT_FALSE(PaneOfGrid(*w.main, 1).LeftButtonDown());

    // With the card view open, a row change and a change of active grid refresh it.
    int refreshes = 0;
    const GridSlot* refreshedSlot = nullptr;
    w.main->OnRefreshCardView = [&](GridSlot& slot) {
        ++refreshes;
        refreshedSlot = &slot;
    };
    w.main->IsCardViewOpen = [] { return true; };
    w.current(1, 1, "Qty");
    EXPECT_GE(refreshes, 1);
    refreshes = 0;
    w.main->ActivateGrid(PaneOfGrid(*w.main, 1));
    EXPECT_EQ(refreshes, 0); // already active
    w.main->ActivateGrid(PaneOfGrid(*w.main, 2));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(refreshedSlot, &SlotOfGrid(env.st, 2));
}

TEST(GridEvents, CellEditsAndDeletesKeepTheTotal)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"),
                                  {{"Alpha", "AB", 2, 0}, {"Bravo", "AB", 4, 0}, {"Charlie", "AB", 1, 0}});
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    EXPECT_EQ(w.label(1), " 7 Cards + 0 SB");
    const int qty = g->ColumnIndexOf("Qty");

    w.current(1, 0, "Qty");
    ASSERT_TRUE(g->Model()->setData(g->Model()->index(0, qty), QStringLiteral("5")));
    EXPECT_EQ(w.label(1), " 10 Cards + 0 SB");
    ASSERT_TRUE(g->Model()->setData(g->Model()->index(0, qty), QStringLiteral("4")));
    EXPECT_EQ(w.label(1), " 9 Cards + 0 SB");
    EXPECT_FALSE(SlotOfGrid(env.st, 1).LastUpdated().isNull());

    // A cleared number is stored empty.
    ASSERT_TRUE(g->Model()->setData(g->Model()->index(0, qty), QStringLiteral("  ")));
    EXPECT_TRUE(qtyOf(deck, "Alpha").isNull());
    EXPECT_EQ(w.label(1), " 5 Cards + 0 SB");

    // An edit stored after another row became current counts for its own row.
    w.current(1, 2, "Qty");
    ASSERT_TRUE(g->Model()->setData(g->Model()->index(1, qty), QStringLiteral("6")));
    EXPECT_EQ(qtyOf(deck, "Bravo").toInt(), 6);
    EXPECT_EQ(w.label(1), " 7 Cards + 0 SB");
    ASSERT_TRUE(g->Model()->setData(g->Model()->index(1, qty), QStringLiteral("4")));
    EXPECT_EQ(w.label(1), " 5 Cards + 0 SB");

    // Deleting Bravo (4) and Charlie (1).
    g->SetAllowDelete(true);
    g->SelBookmarkAdd(g->RowBookmark(1));
    g->SelBookmarkAdd(g->RowBookmark(2));
    env.ui.MessageAnswers.push_back(msgresult::Yes);
    EXPECT_EQ(g->DeleteSelectedRows(), 2);
    QApplication::processEvents();
    EXPECT_EQ(w.label(1), " No Cards + 0 SB");
    EXPECT_EQ(SlotOfGrid(env.st, 1).Count(), 0);
}

// The lower grid's model writes cells with no key typed into the grid: each
// is stored through the grid's slot on the file's open handle (the file is
// not opened again) and the count label follows; a line typed into the add
// line is a new row. A value the engine refuses reaches the grid's Error,
// is told, and leaves the file and the count as they were.
TEST(GridEvents, CellsWrittenThroughTheModelAreStoredByTheSlot)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 0}, {"Bravo", "AB", 4, 1}});
    w.load(2, deck);
    ASSERT_EQ(w.label(2), " 6 Cards + 1 SB");
    DataGrid* g = w.grid(2);
    GridModel* m = g->Model();
    ASSERT_EQ(m->Store(), &SlotOfGrid(env.st, 2));
    const int qty = g->ColumnIndexOf("Qty");
    const int sb = g->ColumnIndexOf("Sideboard");
    const int name = g->ColumnIndexOf("Name");
    const int opened = dao::ConnectionsOpened(deck);
    QSignalSpy errors(g, &DataGrid::Error);

    ASSERT_TRUE(m->setData(m->index(0, qty), QStringLiteral("5")));
    EXPECT_EQ(w.label(2), " 9 Cards + 1 SB");
    ASSERT_TRUE(m->setData(m->index(0, sb), QStringLiteral("2")));
    EXPECT_EQ(w.label(2), " 9 Cards + 3 SB");
    ASSERT_TRUE(m->setData(m->index(2, name), QStringLiteral("Charlie")));  // the add line
    QApplication::processEvents();
    ASSERT_EQ(g->Rows(), 3);
    EXPECT_EQ(w.label(2), " 9 Cards + 3 SB");  // no Qty yet
    ASSERT_TRUE(m->setData(m->index(2, qty), QStringLiteral("3")));
    EXPECT_EQ(w.label(2), " 12 Cards + 3 SB");
    EXPECT_EQ(dao::ConnectionsOpened(deck) - opened, 0);
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 5);
    EXPECT_EQ(qtyOf(deck, "Charlie").toInt(), 3);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(env.ui.Messages.empty());

    const QStringList before = qvtest::FileRows(deck);
    EXPECT_FALSE(m->setData(m->index(1, qty), QStringLiteral("x")));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), vberr::TypeMismatch);
    ASSERT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_EQ(env.ui.Messages[0].Prompt, "The value \"x\" typed into the field Qty was not stored.\rError 13: Type mismatch");
    EXPECT_EQ(qvtest::FileRows(deck), before);
    EXPECT_EQ(PaneOfGrid(*w.main, 2).Slot().Records().Recordset()->EditMode(), EditMode::None);
    EXPECT_EQ(w.label(2), " 12 Cards + 3 SB");
    EXPECT_EQ(m->Text(1, qty), "4");
}

TEST(GridEvents, MasterDeletesCountRowsAndNeverGoBelowZero)
{
    Env env;
    Window w(env);
    env.st.Settings.AllowEdits = -1;
    const QString master = makeMaster(env.st, env.file("m.mdb"), 6);
    w.load(2, master);
    EXPECT_EQ(w.label(2), " 6 Cards + 0 SB");
    DataGrid* g = w.grid(2);
    g->SelBookmarkAdd(g->RowBookmark(0));
    g->SelBookmarkAdd(g->RowBookmark(1));
    env.ui.MessageAnswers.push_back(msgresult::Yes);
    EXPECT_EQ(g->DeleteSelectedRows(), 2);
    QApplication::processEvents();
    EXPECT_EQ(w.label(2), " 4 Cards + 0 SB");
}

TEST(GridEvents, LockedMasterGridRefusesEdits)
{
    Env env;
    Window w(env);
    env.st.Settings.AllowEdits = 0;
    const QString master = makeMaster(env.st, env.file("m.mdb"), 40);
    w.load(1, master);
    DataGrid* g = w.grid(1);
    EXPECT_TRUE(PaneOfGrid(*w.main, 1).Button("Lock")->isChecked());
    EXPECT_FALSE(g->AllowUpdate());
    EXPECT_FALSE(g->AllowDelete());
    const QVariant before = stored(master, "SELECT Seq FROM Cards WHERE Name = 'Card 00001'");

    // Typing and mouse steps change nothing.
    const int seq = g->ColumnIndexOf("Seq");
    EXPECT_FALSE(g->Model()->setData(g->Model()->index(0, seq), QStringLiteral("7")));
    w.click(1, 2, 0, "Seq");
    EXPECT_EQ(stored(master, "SELECT Seq FROM Cards WHERE Name = 'Card 00001'"), before);
    ASSERT_FALSE(env.ui.Messages.empty());
    EXPECT_EQ(env.ui.Messages.back().Prompt, "Cannot edit master database with Allow Edits unchecked");
    EXPECT_EQ(env.ui.Messages.back().Style, 48);

    // The picture button only beeps.
    const int beeps = env.ui.BeepCount;
    PaneOfGrid(*w.main, 1).BtnClick();
    EXPECT_EQ(env.ui.BeepCount, beeps + 1);
    EXPECT_EQ(env.ui.OpenFileCount, 0);

    // The quantity keys never act in a master grid; Left and Right scroll.
    w.current(1, 0, "Seq");
    int plus = '+';
    plus = PaneOfGrid(*w.main, 1).KeyPress(plus);
    EXPECT_EQ(plus, '+');
    const int shown = g->LeftCol();
    int key = 37; // Left
    key = PaneOfGrid(*w.main, 1).KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(g->LeftCol(), shown - 1);
    key = 39; // Right
    key = PaneOfGrid(*w.main, 1).KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(g->LeftCol(), shown);
    EXPECT_EQ(g->Col(), seq); // the current cell stays
}

// A file open read-only for the run (here: a trigger of someone else in it)
// is shown as one: no cell takes typing, there is no line for a new row and
// rows cannot be deleted; the quantity keys and mouse steps say why. The
// same file without the trigger is offered for all of it.
TEST(GridEvents, AFileOpenReadOnlyIsNotOfferedForEditing)
{
    for (const bool planted : {true, false}) {
        SCOPED_TRACE(planted);
        Env env;
        Window w(env);
        dao::SetOpenNotice([&env](const QString& why) { ShowMessage(env.st, why, msgstyle::Exclamation); });
        const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 0}, {"Bravo", "AB", 4, 0}});
        if (planted)
            qvtest::Plant(deck, "CREATE TRIGGER t AFTER UPDATE ON Cards BEGIN DELETE FROM Cards; END");
        const QByteArray before = qvtest::FileHash(deck);
        w.load(1, deck);
        dao::SetOpenNotice({});
        DataGrid* g = w.grid(1);
        ASSERT_EQ(g->Rows(), 2);
        EXPECT_EQ(g->AllowUpdate(), !planted);
        EXPECT_EQ(g->AllowAddNew(), !planted);
        EXPECT_EQ(g->AllowDelete(), !planted);
        EXPECT_EQ(g->RecordsReadOnly(), planted);
        const int qty = g->ColumnIndexOf("Qty");
        EXPECT_EQ(bool(g->Model()->flags(g->Model()->index(0, qty)) & Qt::ItemIsEditable), !planted);
        EXPECT_EQ(g->Model()->rowCount(), planted ? 2 : 3);  // the line for a new row

        // A digit typed into a cell opens an editor only on a file that takes it.
        QTableView* v = w.focusCell(1, 0, "Qty");
        QTest::keyClick(v, Qt::Key_7);
        QApplication::processEvents();
        EXPECT_EQ(g->ActiveCellEditor() != nullptr, !planted);
        if (QLineEdit* editor = g->ActiveCellEditor())
            QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();

        if (planted) {
            const size_t told = env.ui.Messages.size();
            ASSERT_EQ(told, 1u);  // the notice of the open
            EXPECT_TRUE(env.ui.Messages[0].Prompt.contains("trigger \"t\""));
            // Delete on a selected row, the quantity key and a mouse step.
            g->SelBookmarkAdd(g->RowBookmark(0));
            v->setFocus();
            QTest::keyClick(v, Qt::Key_Delete);
            QApplication::processEvents();
            w.current(1, 0, "Qty");
            w.key(1, '+');
            w.click(1, 2, 1, "Qty");
            EXPECT_EQ(qvtest::FileHash(deck), before);
            EXPECT_EQ(g->Rows(), 2);
            ASSERT_EQ(env.ui.Messages.size(), told + 2);
            for (size_t i = told; i < env.ui.Messages.size(); ++i)
                EXPECT_TRUE(env.ui.Messages[i].Prompt.contains("read-only")) << env.ui.Messages[i].Prompt.toStdString();
        } else {
            EXPECT_TRUE(env.ui.Messages.empty());
        }
    }
}

TEST(GridEvents, PictureChooserStoresThePathWhole)
{
    Env env;
    Window w(env);
    env.st.Settings.AllowEdits = -1;
    const QString pics = env.file("pics") + "/";
    env.st.Settings.PicturePath = pics;
    qvtest::writeFile(pics + "alpha/bolt.jpg", "x");
    qvtest::writeFile(env.file("elsewhere/bolt.jpg"), "x");
    const QString longName = env.file(QString(70, QLatin1Char('p')) + ".jpg");
    qvtest::writeFile(longName, "x");
    const QString master = makeMaster(env.st, env.file("m.mdb"), 3);
    w.load(1, master);
    w.current(1, 0, "Picture");
    auto picture = [&] { return stored(master, "SELECT Picture FROM Cards WHERE Name = 'Card 00001'"); };

    env.ui.OpenFileAnswers.push_back(pics + "alpha/bolt.jpg");
    PaneOfGrid(*w.main, 1).BtnClick();
    EXPECT_EQ(picture().toString(), "alpha/bolt.jpg");
    EXPECT_EQ(env.ui.LastOpenRequest.Title, "Choose a Picture File for this Card");

    env.ui.OpenFileAnswers.push_back(env.file("elsewhere/bolt.jpg"));
    PaneOfGrid(*w.main, 1).BtnClick();
    EXPECT_EQ(picture().toString(), env.file("elsewhere/bolt.jpg"));
    EXPECT_EQ(env.ui.LastOpenRequest.InitDir, pics + "alpha");

    // Too long for the field: refused with a message, never cut.
    const size_t messages = env.ui.Messages.size();
    env.ui.OpenFileAnswers.push_back(longName);
    PaneOfGrid(*w.main, 1).BtnClick();
    EXPECT_EQ(picture().toString(), env.file("elsewhere/bolt.jpg"));
    ASSERT_EQ(env.ui.Messages.size(), messages + 1);
    EXPECT_TRUE(env.ui.Messages.back().Prompt.contains(longName));

    // Cancelled: nothing.
    PaneOfGrid(*w.main, 1).BtnClick();
    EXPECT_EQ(picture().toString(), env.file("elsewhere/bolt.jpg"));
    EXPECT_EQ(env.ui.Messages.size(), messages + 1);
}

TEST(GridEvents, KeyboardSelection)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"),
                                  {{"A", "AB", 1, 0}, {"B", "AB", 1, 0}, {"C", "AB", 1, 0}, {"D", "AB", 1, 0}});
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    w.current(1, 0, "Qty");
    g->SelBookmarkAdd(g->RowBookmark(0));
    int down = 40;
    down = PaneOfGrid(*w.main, 1).KeyDown(down, 1); // Shift+Down extends
    EXPECT_EQ(down, 0);
    EXPECT_EQ(g->SelBookmarkCount(), 2);
    EXPECT_EQ(g->Row(), 1);

    g->SelBookmarksClear();
    g->SelBookmarkAdd(g->RowBookmark(1));
    down = 40;
    down = PaneOfGrid(*w.main, 1).KeyDown(down, 0); // Down with one row selected moves and empties
    EXPECT_EQ(down, 0);
    EXPECT_EQ(g->SelBookmarkCount(), 0);
    EXPECT_EQ(g->Row(), 2);

    int end = 35;
    end = PaneOfGrid(*w.main, 1).KeyDown(end, 1); // Shift+End: the current row and every row below
    EXPECT_EQ(g->SelBookmarkCount(), 2);
    EXPECT_EQ(g->Row(), 3);

    int enter = 13;
    w.current(1, 0, "Qty");
    enter = PaneOfGrid(*w.main, 1).KeyPress(enter);
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(g->Row(), 1);
}

TEST(GridEvents, HeadingClicksAndThePopup)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"A", "AB", 1, 0}});
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    const int note = g->ColumnIndexOf("Note");
    PaneOfGrid(*w.main, 1).HeadClick(note);
    EXPECT_EQ(g->Col(), note);
    g->Column(note).SetSelected(true);
    PaneOfGrid(*w.main, 1).HeadClick(note);
    EXPECT_FALSE(g->Column(note).Selected());

    // A right click on a heading: column current and marked while the menu shows.
    QTableView* v = g->View();
    const int edition = g->ColumnIndexOf("Edition");
    const QPoint inHeader = v->horizontalHeader()->mapTo(
        g, QPoint(v->horizontalHeader()->sectionViewportPosition(edition) + 5, 5));
    int shown = 0;
    w.main->OnShowPopup = [&](GridPane&, const QPoint&) { ++shown; };
    PaneOfGrid(*w.main, 1).MouseDown(2, 0, inHeader.x() * g->TwipsPerPixelX(), inHeader.y() * g->TwipsPerPixelY());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g->Col(), edition);
    EXPECT_TRUE(g->Column(edition).Selected());
    emit w.main->Popup()->aboutToHide();
    EXPECT_FALSE(g->Column(edition).Selected());
    EXPECT_TRUE(w.main->MenuItem("mnuPopupItem0")->isEnabled());

    // A left click on a heading does nothing here.
    PaneOfGrid(*w.main, 1).MouseDown(1, 0, inHeader.x() * g->TwipsPerPixelX(), inHeader.y() * g->TwipsPerPixelY());
    EXPECT_EQ(shown, 1);
}


// Typing a card into a grid as a user does: a click on a cell, then text, Tab
// or Shift+Tab to the next or previous column and text again, Enter to end.
// Tab crosses between the frozen and the scrolling pane; every typed value
// reaches the file, in its own column; Qt warns about no editor.
TEST(GridEvents, TypingRowsWithTabAndShiftTabInBothPanes)
{
    struct Typed {
        QString text;
        int key;  // then pressed: Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return
    };
    struct Case {
        const char* what;
        DatabaseKind kind;
        int frozen;           // columns frozen at the left
        bool addLine;         // start in the "*" line, else in the first row
        const char* startField;
        std::vector<Typed> typed;
        const char* name;     // the row's name afterwards
        std::vector<std::pair<const char*, const char*>> stored;
        const char* label;    // the count label afterwards ("" not checked)
    };
    const Case cases[] = {
        {"new card, Name and Qty frozen", DatabaseKind::Deck, 2, true, "Name", {{"Shatter", Qt::Key_Tab}, {"2", Qt::Key_Return}},
         "Shatter", {{"Qty", "2"}}, " 3 Cards + 0 SB"},
        {"new card, Qty in the scrolling pane", DatabaseKind::Deck, 1, true, "Name", {{"Shatter", Qt::Key_Tab}, {"2", Qt::Key_Return}},
         "Shatter", {{"Qty", "2"}}, " 3 Cards + 0 SB"},
        {"new card, nothing frozen", DatabaseKind::Deck, 0, true, "Name", {{"Shatter", Qt::Key_Tab}, {"2", Qt::Key_Return}},
         "Shatter", {{"Qty", "2"}}, " 3 Cards + 0 SB"},
        {"new card, Shift+Tab from Qty back into the frozen Name", DatabaseKind::Deck, 1, true, "Qty",
         {{"2", Qt::Key_Backtab}, {"Shatter", Qt::Key_Return}}, "Shatter", {{"Qty", "2"}}, ""},
        {"new card on along the row", DatabaseKind::Deck, 2, true, "Name",
         {{"Shatter", Qt::Key_Tab}, {"2", Qt::Key_Tab}, {"R", Qt::Key_Tab}, {"1R", Qt::Key_Return}}, "Shatter",
         {{"Qty", "2"}, {"Color", "R"}, {"Cost", "1R"}}, " 3 Cards + 0 SB"},
        {"inventory: five values along a row across the panes", DatabaseKind::Inventory, 4, false, "Qty",
         {{"3", Qt::Key_Tab}, {"1", Qt::Key_Tab}, {"2", Qt::Key_Tab}, {"0.5", Qt::Key_Tab}, {"R", Qt::Key_Return}},
         "Alpha", {{"Qty", "3"}, {"Buy", "1"}, {"Sell", "2"}, {"Value", "0.5"}, {"Rarity", "R"}}, " 3 Cards + 0 SB"},
        {"inventory: back with Shift+Tab", DatabaseKind::Inventory, 4, false, "Rarity",
         {{"R", Qt::Key_Backtab}, {"0.5", Qt::Key_Backtab}, {"2", Qt::Key_Backtab}, {"1", Qt::Key_Return}}, "Alpha",
         {{"Buy", "1"}, {"Sell", "2"}, {"Value", "0.5"}, {"Rarity", "R"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorWarnings warnings;
        Env env;
        Window w(env);
        env.st.Settings.FixedColumns[size_t(c.kind)] = int16_t(c.frozen);
        const QString path = c.kind == DatabaseKind::Deck ? makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 1, 0}})
                                            : makeInventory(env.st, env.file("inv.mdb"), {{"Alpha", "AB", 1, 0}});
        w.load(1, path);
        DataGrid* g = w.grid(1);
        ASSERT_EQ(g->SplitterPos(), c.frozen);
        ASSERT_EQ(g->Rows(), 1);
        const int row = c.addLine ? g->Rows() : 0;  // the "*" line follows the rows
        const int column = g->ColumnIndexOf(c.startField);
        ASSERT_GE(column, 0);

        // A click on the cell makes it current; the text typed then edits it.
        w.main->activateWindow();
        QApplication::processEvents();
        const QPoint at = g->ShowCell(row, column).center();
        QTableView* pane = g->View()->isColumnHidden(column) ? g->FrozenView() : g->View();
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, pane->viewport()->mapFrom(g, at));
        QApplication::processEvents();
        ASSERT_EQ(g->Col(), column);
        ASSERT_EQ(g->OnAddRow(), c.addLine);
        for (const Typed& t : c.typed) {
            typeText(t.text);
            ASSERT_TRUE(g->DataChanged()) << t.text.toStdString();
            press(t.key, t.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_FALSE(g->DataChanged());
        }
        QApplication::processEvents();

        const int rows = c.addLine ? 2 : 1;
        EXPECT_EQ(stored(path, "SELECT Count(*) FROM Cards").toInt(), rows);
        EXPECT_EQ(stored(path, QStringLiteral("SELECT Count(*) FROM Cards WHERE Name = '%1'").arg(c.name)).toInt(), 1);
        for (const auto& [field, value] : c.stored)
            EXPECT_EQ(stored(path, QStringLiteral("SELECT [%1] FROM Cards WHERE Name = '%2'").arg(field, c.name)).toString(),
                      value)
                << field;
        if (*c.label) {
            EXPECT_EQ(w.label(1), c.label);
        }
        EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join('\n').toStdString();
        EXPECT_TRUE(env.ui.Messages.empty()) << env.ui.Messages.front().Prompt.toStdString();
        w.main->close();
    }
}

// A letter typed into Qty and Enter: the mismatch is reported once, the cell
// keeps its editor, and Qt warns about no editor.
TEST(GridEvents, RefusedCellEditWarnsAboutNoEditor)
{
    EditorWarnings warnings;
    Env env;
    ModalMessages ui;
    env.st.Ui = &ui;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 0}, {"Bravo", "AB", 4, 0}});
    for (int frozen : {0, 2}) {
        SCOPED_TRACE(frozen);
        env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Deck)] = int16_t(frozen);
        w.load(1, deck);
        DataGrid* g = w.grid(1);
        QTableView* v = w.focusCell(1, 0, "Qty");
        ui.Messages.clear();
        QTest::keyClick(v, Qt::Key_X);
        ASSERT_NE(g->ActiveCellEditor(), nullptr);
        QTest::keyClick(g->ActiveCellEditor(), Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(ui.Messages.size(), 1u);
        EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 2);
        EXPECT_EQ(g->Row(), 0);
        ASSERT_NE(g->ActiveCellEditor(), nullptr);
        press(Qt::Key_Escape);
    }
    EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join('\n').toStdString();
    w.main->close();
}

namespace {

// The row a pane shows at a height of the grid (-1 none): the grid's row
// behind the cell at x of the pane's viewport.
int rowAtHeight(DataGrid* g, QTableView* pane, int x, int gridY)
{
    const QPoint p = pane->viewport()->mapFrom(g, QPoint(0, gridY));
    const QModelIndex at = pane->indexAt(QPoint(x, p.y()));
    if (!at.isValid())
        return -1;
    return g->ShownRows()->MapToSource(at).row();
}

} // namespace

// A deck of 200 cards with Name and Qty frozen, scrolled to its end with
// Ctrl+End and with the wheel, in windows of several heights (the last rows
// rarely fill the view exactly): at every height of the grid both panes
// show the same row, and a Note typed beside a Name reaches that card.
TEST(GridEvents, ScrolledToItsEndBothPanesShowTheSameRows)
{
    Env env;
    std::vector<Row> rows;
    for (int i = 1; i <= 200; ++i)
        rows.push_back({QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0')), "AB", 1, 0});
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), rows);
    int uneven = 0;  // windows whose last rows do not fill the view exactly
    for (const bool wheel : {false, true}) {
        for (const int height : {700, 705, 711, 716, 722}) {
            SCOPED_TRACE(QStringLiteral("%1, window %2 high").arg(wheel ? "wheel" : "Ctrl+End").arg(height).toStdString());
            Window w(env);
            env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Deck)] = 2;
            w.main->resize(900, height);
            w.load(1, deck);
            DataGrid* g = w.grid(1);
            QTableView* v = g->View();
            QTableView* f = g->FrozenView();
            const int name = g->ColumnIndexOf("Name");
            const int note = g->ColumnIndexOf("Note");
            ASSERT_TRUE(v->isColumnHidden(name));
            ASSERT_FALSE(v->isColumnHidden(note));
            QScrollBar* bar = g->RowScrollBar();
            ASSERT_GT(bar->maximum(), 0);

            QTableView* pane = w.focusCell(1, 0, "Note");
            if (wheel) {
                for (int n = 0; n < 200 && bar->value() < bar->maximum(); ++n) {
                    const QPointF at(v->viewport()->width() / 2.0, v->viewport()->height() / 2.0);
                    QWheelEvent e(at, v->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(v->viewport(), &e);
                }
            } else {
                QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
                EXPECT_TRUE(g->OnAddRow());  // the new line follows the last row
            }
            QApplication::processEvents();
            g->grab();
            ASSERT_EQ(bar->value(), bar->maximum());
            const int h = v->rowHeight(0);
            if (v->viewport()->height() % h != 0)
                ++uneven;

            // Every height of the rows' area: the same row in both panes,
            // also after the window is made a little taller or shorter.
            const int fx = f->columnViewportPosition(name) + 2;
            const int vx = v->columnViewportPosition(note) + 2;
            const int top = v->viewport()->mapTo(g, QPoint(0, 0)).y();
            const auto samePanes = [&] {
                for (int y = top; y < top + v->viewport()->height(); ++y) {
                    const int inMain = rowAtHeight(g, v, vx, y);
                    ASSERT_GE(inMain, 0) << y;
                    ASSERT_EQ(rowAtHeight(g, f, fx, y), inMain) << "at " << y - top << " of " << v->viewport()->height();
                }
            };
            samePanes();
            for (const int change : {7, -13, 6}) {
                w.main->resize(900, w.main->height() + change);
                QApplication::processEvents();
                g->grab();
                samePanes();
            }

            // A Note typed in the cell beside the Name shown three rows up
            // from the bottom (clicked near the top of that Name's cell).
            const int bottomRow = rowAtHeight(g, f, fx, top + v->viewport()->height() - 1);
            ASSERT_GE(bottomRow, 3);
            const QModelIndex nameCell = g->ShownRows()->MapFromSource(g->Model()->index(bottomRow - 3, name));
            const QRect nameRect = f->visualRect(nameCell);
            const QString nameShown = f->model()->data(nameCell).toString();
            const int y = f->viewport()->mapTo(g, nameRect.topLeft()).y() + 2;
            const QPoint click(vx + 2, v->viewport()->mapFrom(g, QPoint(0, y)).y());
            QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, click);
            QApplication::processEvents();
            typeText(QStringLiteral("zz"));
            press(Qt::Key_Return);
            EXPECT_EQ(stored(deck, "SELECT Name FROM Cards WHERE Note = 'zz'").toString(), nameShown);
            EXPECT_EQ(stored(deck, "SELECT Count(*) FROM Cards WHERE Note = 'zz'").toInt(), 1);
            w.main->close();
            // The file as it was for the next window.
            DatabasePtr db = OpenDatabase(deck);
            db->Execute("UPDATE Cards SET Note = Null");
            db->Close();
        }
    }
    EXPECT_GT(uneven, 0);
}

// A value the file refuses (a letter in Qty, a text too long for Rarity),
// left with a click on another cell instead of Enter: the refusal is told
// once, nothing is stored, the typed text stays in its cell's editor, Qt
// warns about no editor, and once it is dropped (Esc) the grid goes on
// taking values.
TEST(GridEvents, RefusedValueLeftWithAClickOnAnotherCell)
{
    struct Case {
        const char* field;
        const char* typed;
        const char* kept;  // the field's stored value afterwards
    };
    const Case cases[] = {{"Qty", "x", "2"}, {"Rarity", "RRR", "C"}};
    for (const Case& c : cases) {
        for (const int frozen : {0, 2}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 frozen").arg(c.field).arg(frozen).toStdString());
            EditorWarnings warnings;
            Env env;
            ModalMessages ui;
            env.st.Ui = &ui;
            Window w(env);
            env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Deck)] = int16_t(frozen);
            const QString deck = makeDeck(env.st, env.file("deck.mdb"),
                                          {{"Alpha", "AB", 2, 0}, {"Bravo", "AB", 4, 0}, {"Charlie", "AB", 1, 0}});
            {
                DatabasePtr db = OpenDatabase(deck);
                db->Execute("UPDATE Cards SET Rarity = 'C'");
                db->Close();
            }
            w.load(1, deck);
            DataGrid* g = w.grid(1);
            w.focusCell(1, 0, c.field);
            typeText(QString::fromLatin1(c.typed));
            ASSERT_TRUE(g->DataChanged());

            const int note = g->ColumnIndexOf("Note");
            QTableView* pane = g->View()->isColumnHidden(note) ? g->FrozenView() : g->View();
            const QPoint at = pane->viewport()->mapFrom(g, g->ShowCell(2, note).center());
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QApplication::processEvents();
            QApplication::processEvents();

            EXPECT_EQ(ui.Messages.size(), 1u);
            ASSERT_TRUE(g->DataChanged());
            EXPECT_EQ(g->ActiveCellEditor()->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(g->Col(), g->ColumnIndexOf(c.field));
            EXPECT_EQ(stored(deck, QStringLiteral("SELECT [%1] FROM Cards WHERE Name = 'Alpha'").arg(c.field)).toString(),
                      c.kept);
            press(Qt::Key_Escape);
            EXPECT_FALSE(g->DataChanged());
            EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join('\n').toStdString();
            // The grid takes the next value typed.
            w.focusCell(1, 2, "Note");
            typeText(QStringLiteral("ok"));
            press(Qt::Key_Return);
            EXPECT_EQ(stored(deck, "SELECT Note FROM Cards WHERE Name = 'Charlie'").toString(), "ok");
            EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join('\n').toStdString();
            w.main->close();
        }
    }
}

namespace {

// A message box as the real one is while the mouse is pressed on the row
// bar: modal, so the release the user makes meanwhile goes to the window
// system's blocked main window and never reaches the bar; then OK.
struct ReleaseLostInTheBox : ScriptedUiServices {
    int MessageBox(const QString& prompt, int style, const QString& title) override
    {
        ScriptedUiServices::MessageBox(prompt, style, title);
        QMessageBox box(QMessageBox::Critical, title, prompt, QMessageBox::Ok, QApplication::activeWindow());
        qvtest::execAnswered(box, [](QDialog& shown) { QTest::keyClick(&shown, Qt::Key_Return); });
        return msgresult::Ok;
    }
};

// What the bar repeats while it is pressed (a protected part of its state).
struct BarRepeat : QScrollBar {
    static SliderAction Of(QScrollBar* bar) { return (bar->*(&BarRepeat::repeatAction))(); }
};

} // namespace

// A value refused as the row bar's press on its track takes the row out of
// sight: one message, and the press ends with it (no repeat after the
// message, no scrolling on its own), whatever became of the release.
TEST(GridEvents, ARefusalEndsThePressOnTheRowBar)
{
    Env env;
    ReleaseLostInTheBox ui;
    env.st.Ui = &ui;
    Window w(env);
    std::vector<Row> rows;
    for (int i = 1; i <= 600; ++i)
        rows.push_back({QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0')), "AB", 1, 0});
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), rows);
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    QScrollBar* bar = g->RowScrollBar();
    ASSERT_EQ(bar->value(), 0);
    w.focusCell(1, 0, "Qty");
    typeText("x");
    ASSERT_TRUE(g->DataChanged());

    // Pressed on the track well below the handle (a page down), released
    // while the refusal is told.
    const QPoint track(bar->width() / 2, bar->height() - 2 * bar->width());
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, track);
    QApplication::processEvents();
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_TRUE(ui.Messages[0].Prompt.contains("Type mismatch")) << ui.Messages[0].Prompt.toStdString();
    EXPECT_EQ(BarRepeat::Of(bar), QAbstractSlider::SliderNoAction);
    EXPECT_FALSE(bar->isSliderDown());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(g->Row(), 0);
    ASSERT_NE(g->ActiveCellEditor(), nullptr);
    EXPECT_EQ(g->ActiveCellEditor()->text(), "x");
    // The user's next release (a click's) changes nothing either.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, track);
    QApplication::processEvents();
    EXPECT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(qtyOf(deck, "Card 001").toInt(), 1);
    QTest::keyClick(g->ActiveCellEditor(), Qt::Key_Escape);
    EXPECT_FALSE(g->DataChanged());
    w.main->close();
}

// A click on a cell, then Shift+Down (or Shift+PgDn, Shift+End): the rows
// from the clicked one on are selected, in order, in either pane; a
// Shift+click after a plain click selects from the clicked row too. The
// proxy queue takes the rows so selected.
TEST(GridEvents, AClickedRowIsTheAnchorOfAShiftSelection)
{
    Env env;
    std::vector<Row> rows;
    for (const char* n : {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"})
        rows.push_back({QString::fromLatin1(n), "AB", 1, 0});
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), rows);
    // The proxy queue opens while a master list is loaded.
    const QString master = makeMaster(env.st, env.file("master.mdb"), 2);
    struct Case {
        const char* what;
        int frozen;
        const char* field;
        std::vector<int> keys;   // pressed with Shift after the click on row 1
        int shiftClick;          // else: row shift-clicked after the click (-1 none)
        std::vector<int> selected;
        bool clickedAgain = false;  // a second click on the cell opens its editor, nothing typed
    };
    const Case cases[] = {
        {"Shift+Down twice", 0, "Note", {Qt::Key_Down, Qt::Key_Down}, -1, {1, 2, 3}},
        {"Shift+Down twice in the frozen pane", 2, "Name", {Qt::Key_Down, Qt::Key_Down}, -1, {1, 2, 3}},
        {"Shift+Down twice beside the frozen pane", 2, "Note", {Qt::Key_Down, Qt::Key_Down}, -1, {1, 2, 3}},
        {"Shift+Up", 0, "Note", {Qt::Key_Up}, -1, {1, 0}},
        {"Shift+End", 0, "Note", {Qt::Key_End}, -1, {1, 2, 3, 4, 5}},
        {"Shift+click", 0, "Note", {}, 3, {1, 2, 3}},
        {"Shift+click in the frozen pane", 2, "Name", {}, 3, {1, 2, 3}},
        {"Shift+Down twice from the cell's editor", 0, "Type", {Qt::Key_Down, Qt::Key_Down}, -1, {1, 2, 3}, true},
        {"Shift+Down twice from the cell's editor in the frozen pane", 2, "Name", {Qt::Key_Down, Qt::Key_Down}, -1, {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(env);
        env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Deck)] = int16_t(c.frozen);
        w.load(3, master);
        w.load(1, deck);
        DataGrid* g = w.grid(1);
        ConnectPrinting(*w.main);
        // An earlier selection: the click starts a new one.
        g->SelBookmarkAdd(g->RowBookmark(4));
        const int column = g->ColumnIndexOf(c.field);
        QTableView* pane = g->View()->isColumnHidden(column) ? g->FrozenView() : g->View();
        w.main->activateWindow();
        QApplication::processEvents();
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier,
                          pane->viewport()->mapFrom(g, g->ShowCell(1, column).center()));
        QApplication::processEvents();
        ASSERT_EQ(g->Row(), 1);
        if (c.clickedAgain) {
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier,
                              pane->viewport()->mapFrom(g, g->ShowCell(1, column).center()));
            QApplication::processEvents();
            ASSERT_NE(g->ActiveCellEditor(), nullptr);
            ASSERT_EQ(QApplication::focusWidget(), g->ActiveCellEditor());
        }
        for (int key : c.keys)
            press(key, Qt::ShiftModifier);
        if (c.shiftClick >= 0)
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                              pane->viewport()->mapFrom(g, g->ShowCell(c.shiftClick, column).center()));
        QApplication::processEvents();
        std::vector<int> selected;
        for (int i = 0; i < g->SelBookmarkCount(); ++i)
            selected.push_back(g->Model()->RowOf(g->SelBookmark(i)));
        EXPECT_EQ(selected, c.selected);

        w.main->MenuItem("mnuPrintProxy")->trigger();
        QApplication::processEvents();
        ProxyWin* proxies = ProxyWin::Loaded(env.st);
        ASSERT_NE(proxies, nullptr);
        QStringList want;
        for (int r : c.selected)
            want << rows[size_t(r)].Name;
        QStringList queued;
        for (const QString& e : proxies->Entries())
            queued << e.section(QLatin1Char('\t'), 0, 0).trimmed();
        EXPECT_EQ(queued, want);
        proxies->close();
        w.main->close();
    }
}

namespace {

// Presses of a mouse button on a widget, `gapMs` apart, each released at
// once, through the window system as a user's are: the second of two quick
// presses comes as a double click.
void quickPresses(QWidget* target, QPoint pos, Qt::MouseButton button, int count, int gapMs)
{
    QWidget* top = target->window();
    QWindow* window = top->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPointF local = target->mapTo(top, pos);
    const QPointF global = target->mapToGlobal(pos);
    int time = QTest::lastMouseTimestamp + 1000;
    for (int n = 0; n < count; ++n, time += gapMs) {
        qt_handleMouseEvent(window, local, global, button, button, QEvent::MouseButtonPress, Qt::NoModifier, time);
        qt_handleMouseEvent(window, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease, Qt::NoModifier, time + 20);
        QApplication::processEvents();
    }
    QTest::lastMouseTimestamp = time + 1000;
}

} // namespace

// Quick presses of the right and middle buttons on a Qty cell, 0.1 s apart:
// the window system makes the second of a pair a double click; every press
// steps the cell, and the count label follows.
TEST(GridEvents, EveryQuickPressOfTheRightAndMiddleButtonsSteps)
{
    const struct {
        Qt::MouseButton button;
        int presses;
        int qty;  // afterwards, from 5
    } cases[] = {{Qt::RightButton, 2, 7}, {Qt::RightButton, 3, 8}, {Qt::MiddleButton, 2, 3}, {Qt::MiddleButton, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 presses of button %2").arg(c.presses).arg(int(c.button)).toStdString());
        Env env;
        Window w(env);
        const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 5, 0}, {"Bravo", "AB", 1, 0}});
        w.load(1, deck);
        DataGrid* g = w.grid(1);
        ASSERT_EQ(w.label(1), " 6 Cards + 0 SB");
        const int qty = g->ColumnIndexOf("Qty");
        const int row = g->Model()->Text(0, g->ColumnIndexOf("Name")) == "Alpha" ? 0 : 1;
        QTableView* pane = g->View()->isColumnHidden(qty) ? g->FrozenView() : g->View();
        w.main->activateWindow();
        QApplication::processEvents();
        quickPresses(pane->viewport(), pane->viewport()->mapFrom(g, g->ShowCell(row, qty).center()), c.button, c.presses, 100);
        EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), c.qty);
        EXPECT_EQ(w.label(1), QStringLiteral(" %1 Cards + 0 SB").arg(c.qty + 1));
        w.main->close();
    }
}

// Right presses on two rows' Qty cells that wait for the program together
// (made while it was busy) step the rows they were made on, one each.
TEST(GridEvents, QueuedPressesStepTheRowsTheyWereMadeOn)
{
    Env env;
    Window w(env);
    const QString deck =
        makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 1, 0}, {"Bravo", "AB", 2, 0}, {"Charlie", "AB", 3, 0}});
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    const int qty = g->ColumnIndexOf("Qty");
    QTableView* pane = g->View()->isColumnHidden(qty) ? g->FrozenView() : g->View();
    w.main->activateWindow();
    QApplication::processEvents();
    const auto rowOf = [&](const QString& name) {
        for (int r = 0; r < g->Rows(); ++r)
            if (g->Model()->Text(r, g->ColumnIndexOf("Name")) == name)
                return r;
        return -1;
    };
    QWidget* port = pane->viewport();
    for (const QString& name : {QStringLiteral("Alpha"), QStringLiteral("Charlie")}) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0);
        const QPoint at = port->mapFrom(g, g->ShowCell(row, qty).center());
        const QPointF global = port->mapToGlobal(at);
        QCoreApplication::postEvent(port, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::RightButton,
                                                          Qt::RightButton, Qt::NoModifier));
        QCoreApplication::postEvent(port, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::RightButton,
                                                          Qt::NoButton, Qt::NoModifier));
    }
    QApplication::processEvents();
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 2);
    EXPECT_EQ(qtyOf(deck, "Bravo").toInt(), 2);
    EXPECT_EQ(qtyOf(deck, "Charlie").toInt(), 4);
    EXPECT_EQ(w.label(1), " 8 Cards + 0 SB");
    w.main->close();
}

// Ctrl+A, then Shift+Del in the real window: the question names how many
// rows go. No deletes nothing; Yes deletes them all, in one transaction: a
// row that another program keeps from being deleted (its trigger, put into
// the file after it was opened) fails the delete, and then no row is gone,
// in the file or in the grid.
TEST(GridEvents, DeletingRowsAsksFirstAndDeletesAllOrNothing)
{
    const struct {
        const char* what;
        int answer;
        bool kept;  // a row the file keeps
        int left;   // rows afterwards
    } cases[] = {{"No", msgresult::No, false, 5}, {"Yes", msgresult::Yes, false, 0}, {"Yes, one row kept", msgresult::Yes, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Env env;
        Window w(env);
        const QString deck = makeDeck(env.st, env.file("deck.mdb"),
                                      {{"Alpha", "AB", 1, 0}, {"Bravo", "AB", 2, 0}, {"Charlie", "AB", 3, 0},
                                       {"Delta", "AB", 4, 0}, {"Echo", "AB", 5, 0}});
        w.load(1, deck);
        DataGrid* g = w.grid(1);
        if (c.kept) {
            DatabasePtr other = OpenDatabase(deck);
            other->Execute("CREATE TRIGGER kept BEFORE DELETE ON Cards WHEN old.Name = 'Delta' "
                           "BEGIN SELECT RAISE(ABORT, 'Delta is kept'); END");
            other->Close();
        }
        w.focusCell(1, 0, "Name");
        press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(g->SelBookmarkCount(), 5);
        env.ui.MessageAnswers.push_back(c.answer);
        QSignalSpy counts(&SlotOfGrid(env.st, 1), &GridSlot::countChanged);
        press(Qt::Key_Delete, Qt::ShiftModifier);
        // A delete stored is counted once, by the rows that went: each count
        // told is the one after it (the command's, then the kept count drawn
        // again as another row becomes current).
        if (c.answer == msgresult::Yes && !c.kept) {
            ASSERT_FALSE(counts.isEmpty());
            EXPECT_LE(counts.count(), 2);
            for (const QList<QVariant>& told : counts)
                EXPECT_EQ(told.at(0).toInt(), 0);
        }
        ASSERT_FALSE(env.ui.Messages.empty());
        EXPECT_EQ(env.ui.Messages[0].Prompt, "Delete 5 rows?\rDeleted rows cannot be restored.");
        EXPECT_EQ(env.ui.Messages[0].Style & msgstyle::ButtonsMask, msgstyle::YesNo);
        EXPECT_EQ(env.ui.Messages[0].Style & msgstyle::DefaultMask, msgstyle::DefaultButton2);
        EXPECT_EQ(stored(deck, "SELECT Count(*) FROM Cards").toInt(), c.left);
        EXPECT_EQ(g->Rows(), c.left);
        EXPECT_EQ(w.label(1), c.left == 5 ? " 15 Cards + 0 SB" : " No Cards + 0 SB");
        EXPECT_EQ(env.ui.Messages.size(), c.kept ? 2u : 1u);
        if (c.kept) {
            EXPECT_TRUE(env.ui.Messages[1].Prompt.contains("Delta is kept")) << env.ui.Messages[1].Prompt.toStdString();
        }
        w.main->close();
    }
}

// A "+" on selected rows is one command: the steps of all the rows are
// stored together, or, when the engine refuses one (a Qty past the field's
// range), none of them, and the grid and its count show the file as it is.
TEST(GridEvents, StepsOfSelectedRowsAreStoredTogetherOrNotAtAll)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 1, 0}, {"Bravo", "AB", 32767, 0}});
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    ASSERT_EQ(SlotOfGrid(env.st, 1).Count(), 32768);
    const QString label = w.label(1);
    w.current(1, 1, "Qty");
    g->SelBookmarkAdd(g->RowBookmark(0));
    w.key(1, '+');
    ASSERT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_EQ(qtyOf(deck, "Alpha").toInt(), 1);
    EXPECT_EQ(qtyOf(deck, "Bravo").toInt(), 32767);
    EXPECT_EQ(g->Column(g->ColumnIndexOf("Qty")).Text(), "32767");
    EXPECT_EQ(g->Model()->Text(0, g->ColumnIndexOf("Qty")), "1");
    EXPECT_EQ(SlotOfGrid(env.st, 1).Count(), 32768);
    EXPECT_EQ(w.label(1), label);
}
