// The main window's grids as a user of any table tries them: the column keys
// over both panes, a value the file refuses however the cell is left, the
// model's contract on the real path, what assistive technology reads of a
// grid, and the mark of the current cell.

#include "support/pane_numbers.h"
#include "mainwin/mainwin_fixture.h"

#include "db/master_list.h"
#include "app/program_kit.h"
#include "support/card_file_builder.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "platform/grid/shown_rows_model.h"
#include "support/accessibility_listener.h"
#include "platform/ui/query_progress.h"
#include "support/contrast.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// A cell of the grid as the pane that shows its column knows it.
QTableView* paneOf(DataGrid* g, int column)
{
    return g->View()->isColumnHidden(column) ? g->FrozenView() : g->View();
}

// Whether a cell stands in sight in the pane that shows its column.
bool inSight(DataGrid* g, int row, int column)
{
    QTableView* pane = paneOf(g, column);
    const QModelIndex at = g->ShownRows()->MapFromSource(g->Model()->index(row, column));
    return at.isValid() && pane->viewport()->rect().intersects(pane->visualRect(at));
}

void clickCell(DataGrid* g, int row, int column, Qt::MouseButton button = Qt::LeftButton)
{
    QTableView* pane = paneOf(g, column);
    QTest::mouseClick(pane->viewport(), button, Qt::NoModifier, pane->viewport()->mapFrom(g, g->ShowCell(row, column).center()));
    QApplication::processEvents();
}

// An inventory of five cards, Alpha to Echo, shown in the top grid with its
// Name, Qty, Buy and Sell frozen.
DataGrid* showFrozenInventory(Env& env, Window& w)
{
    const QString inv = makeInventory(env.st, env.file("inv.mdb"),
                                      {{"Alpha", "AB", 1, 0}, {"Bravo", "AB", 2, 0}, {"Charlie", "AB", 3, 0},
                                       {"Delta", "AB", 4, 0}, {"Echo", "AB", 5, 0}});
    env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Inventory)] = 4;
    w.load(1, inv);
    return w.grid(1);
}

std::vector<Row> cards(int n)
{
    std::vector<Row> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0')), "AB", 1, 0});
    return rows;
}

} // namespace

// Home, End, Ctrl+Home, Ctrl+End, Tab and Shift+Tab in an inventory whose
// Name, Qty, Buy and Sell are frozen, from a cell of either pane: Home and
// End go to the first and last column of the whole row (with Ctrl, of the
// first and last row: the line for a new row is the last), Tab and Shift+Tab
// to the next and previous column. The grid's table (its main pane) keeps the
// keyboard focus, and the cell is in sight.
TEST(GridKeys, ColumnKeysGoOverTheWholeRowAcrossTheFrozenColumns)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row;
        const char* from;
        int wantRow;  // 5: the line for a new row
        const char* want;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const Case cases[] = {
        {Qt::Key_End, none, 2, "Name", 2, "PrintFormat"},  {Qt::Key_End, none, 2, "Value", 2, "PrintFormat"},
        {Qt::Key_Home, none, 2, "Note", 2, "Name"},         {Qt::Key_Home, none, 2, "Qty", 2, "Name"},
        {Qt::Key_Home, ctrl, 3, "Note", 0, "Name"},         {Qt::Key_Home, ctrl, 3, "Buy", 0, "Name"},
        {Qt::Key_End, ctrl, 1, "Name", 5, "PrintFormat"},   {Qt::Key_End, ctrl, 1, "Edition", 5, "PrintFormat"},
        {Qt::Key_Tab, none, 2, "Sell", 2, "Value"},         {Qt::Key_Tab, none, 2, "Name", 2, "Qty"},
        {Qt::Key_Backtab, shift, 2, "Value", 2, "Sell"},    {Qt::Key_Backtab, shift, 2, "Note", 2, "Color"},
    };
    Env env;
    Window w(env);
    DataGrid* g = showFrozenInventory(env, w);
    ASSERT_EQ(g->SplitterPos(), 4);
    ASSERT_TRUE(g->View()->isColumnHidden(g->ColumnIndexOf("Sell")));
    ASSERT_FALSE(g->View()->isColumnHidden(g->ColumnIndexOf("Value")));
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 from %3").arg(QKeySequence(c.key | c.mods).toString(), QString::number(int(c.mods)),
                                                         QLatin1String(c.from)).toStdString());
        g->Scroll(-99, 0);
        w.focusCell(1, c.row, c.from);
        press(c.key, c.mods);
        const int want = g->ColumnIndexOf(c.want);
        EXPECT_EQ(g->Col(), want) << g->Column(g->Col()).DataField().toStdString();
        if (c.wantRow == 5)
            EXPECT_TRUE(g->OnAddRow());
        else
            EXPECT_EQ(g->Row(), c.wantRow);
        EXPECT_EQ(QApplication::focusWidget(), g->View());
        EXPECT_TRUE(inSight(g, c.wantRow, want));
        EXPECT_FALSE(g->DataChanged());
    }
}

// Up, Down, PgUp and PgDn keep the current column however the keyboard focus
// came to the grid: by Ctrl+1 or Ctrl+2 from the other grid (the column in
// the frozen pane or in the other), or by File > Open, which puts it in the
// grid the file opens in.
TEST(GridKeys, UpDownAndPageKeysKeepTheColumnHoweverTheFocusCame)
{
    enum Start { Ctrl1Frozen, Ctrl1Scrolling, Ctrl2Frozen, FileOpen };
    const struct {
        Start start;
        const char* what;
    } starts[] = {{Ctrl1Frozen, "Ctrl+1, Qty (frozen)"},
                  {Ctrl1Scrolling, "Ctrl+1, Value"},
                  {Ctrl2Frozen, "Ctrl+2, Name (frozen)"},
                  {FileOpen, "File > Open, Name (frozen)"}};
    const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
    Env env;
    std::vector<Row> many;
    for (int i = 1; i <= 60; ++i)
        many.push_back({QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0')), "AB", i, 0});
    const QString inv = makeInventory(env.st, env.file("inv.mdb"), many);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), cards(60));
    Window w(env);
    env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Inventory)] = 4;
    env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Deck)] = 2;
    w.load(1, inv);
    w.load(2, deck);
    for (const auto& s : starts) {
        for (Qt::Key key : keys) {
            SCOPED_TRACE(QStringLiteral("%1, then %2").arg(QLatin1String(s.what), QKeySequence(key).toString()).toStdString());
            int grid = 1;
            int row = 20;
            const char* field = "Qty";
            switch (s.start) {
            case Ctrl1Frozen:
            case Ctrl1Scrolling:
                field = s.start == Ctrl1Frozen ? "Qty" : "Value";
                w.focusCell(1, row, field);
                press(Qt::Key_2, Qt::ControlModifier);
                ASSERT_EQ(QApplication::focusWidget(), w.grid(2)->View());
                press(Qt::Key_1, Qt::ControlModifier);
                break;
            case Ctrl2Frozen:
                grid = 2;
                field = "Name";
                w.focusCell(2, row, field);
                press(Qt::Key_1, Qt::ControlModifier);
                press(Qt::Key_2, Qt::ControlModifier);
                break;
            case FileOpen:
                env.ui.OpenFileAnswers.push_back(inv);
                w.main->ActivateGrid(PaneOfGrid(*w.main, 1));
                chooseFromMenu(*w.main, "mnuFile", "mnuOpenDB");
                row = 0;
                field = "Name";
                break;
            }
            DataGrid* g = w.grid(grid);
            const int column = g->ColumnIndexOf(field);
            ASSERT_EQ(QApplication::focusWidget(), g->View());
            ASSERT_EQ(g->Row(), row);
            ASSERT_EQ(g->Col(), column);
            press(key);
            EXPECT_EQ(g->Col(), column) << g->Column(g->Col()).DataField().toStdString();
            switch (key) {
            case Qt::Key_Up: EXPECT_EQ(g->Row(), std::max(0, row - 1)); break;
            case Qt::Key_Down: EXPECT_EQ(g->Row(), row + 1); break;
            case Qt::Key_PageUp: EXPECT_LT(g->Row(), std::max(1, row - 1)); break;
            default: EXPECT_GT(g->Row(), row + 1); break;
            }
        }
    }
}

// A value the file refuses (1,50 typed into Value, a number), left in each
// way a user leaves a cell: Enter, Tab, Down, a click on another cell, the
// wheel, the row bar, a click into the search box. One outcome: the refusal
// is told once, naming the field and the value, with the engine's error on a
// line of its own; the typed text stays in its editor on its cell, the
// keyboard focus in the grid, and nothing is stored. Esc then drops it, and
// the grid takes the next value.
TEST(GridTable, ARefusedValueStaysInItsEditorHoweverTheCellIsLeft)
{
    enum Way { Enter, Tab, Down, Click, Wheel, RowBar, SearchBox };
    const struct {
        Way way;
        const char* what;
    } ways[] = {{Enter, "Enter"},       {Tab, "Tab"},           {Down, "Down"},           {Click, "a click on another cell"},
                {Wheel, "the wheel"},   {RowBar, "the row bar"}, {SearchBox, "a click into the search box"}};
    Env env;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), cards(80));
    for (const auto& c : ways) {
        SCOPED_TRACE(c.what);
        EditorWarnings warnings;
        ModalMessages ui;
        env.st.Ui = &ui;
        Window w(env);
        env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Deck)] = 2;
        w.load(1, deck);
        DataGrid* g = w.grid(1);
        const int value = g->ColumnIndexOf("Value");
        QScrollBar* bar = g->RowScrollBar();
        ASSERT_GT(bar->maximum(), 10);
        w.focusCell(1, 0, "Value");
        typeText(QStringLiteral("1,50"));
        ASSERT_TRUE(g->DataChanged());

        QTableView* v = g->View();
        switch (c.way) {
        case Enter: press(Qt::Key_Return); break;
        case Tab: press(Qt::Key_Tab); break;
        case Down: press(Qt::Key_Down); break;
        case Click: clickCell(g, 2, g->ColumnIndexOf("Note")); break;
        case Wheel:
            // A user stops turning the wheel once told.
            for (int n = 0; n < 10 && ui.Messages.empty(); ++n) {
                const QPointF at(v->viewport()->width() / 2.0, v->viewport()->height() / 2.0);
                QWheelEvent e(at, v->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
                QApplication::sendEvent(v->viewport(), &e);
            }
            break;
        case RowBar:
            for (int n = 0; n < 3 && ui.Messages.empty(); ++n)
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case SearchBox: QTest::mouseClick(PaneOfGrid(*w.main, 1).Search(), Qt::LeftButton); break;
        }
        QApplication::processEvents();
        QApplication::processEvents();

        ASSERT_EQ(ui.Messages.size(), 1u);
        const QStringList lines = ui.Messages[0].Prompt.split(QLatin1Char('\r'));
        EXPECT_TRUE(lines.front().contains(QLatin1String("Value")) && lines.front().contains(QLatin1String("\"1,50\"")))
            << ui.Messages[0].Prompt.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Error 13: Type mismatch"))) << ui.Messages[0].Prompt.toStdString();
        ASSERT_NE(g->ActiveCellEditor(), nullptr);
        EXPECT_EQ(g->ActiveCellEditor()->text(), "1,50");
        EXPECT_EQ(g->Row(), 0);
        EXPECT_EQ(g->Col(), value);
        EXPECT_TRUE(inSight(g, 0, value));
        EXPECT_EQ(QApplication::focusWidget(), g->ActiveCellEditor());
        EXPECT_EQ(stored(deck, "SELECT Value FROM Cards WHERE Name = 'Card 001'").toDouble(), 0.0);

        press(Qt::Key_Escape);
        EXPECT_EQ(g->ActiveCellEditor(), nullptr);
        EXPECT_FALSE(g->DataChanged());
        w.focusCell(1, 2, "Value");
        typeText(QStringLiteral("1.5"));
        press(Qt::Key_Return);
        EXPECT_EQ(stored(deck, "SELECT Value FROM Cards WHERE Name = 'Card 003'").toDouble(), 1.5);
        EXPECT_EQ(ui.Messages.size(), 1u);
        EXPECT_TRUE(warnings.list().isEmpty()) << warnings.list().join('\n').toStdString();
        w.main->close();
        env.st.Ui = &env.ui;
    }
}

// A store the file refuses once the value is set (a Name that makes a
// second Card 00001 of AB, which the master list's key forbids): after OK
// the typed value is still in its editor and the focus in the grid; the
// value put right is stored with Enter.
TEST(GridTable, AStoreRefusedKeepsTheTypedValueUntilItIsPutRight)
{
    Env env;
    ModalMessages ui;
    env.st.Ui = &ui;
    const QString master = makeMaster(env.st, env.file("m.mdb"), 2);
    Window w(env);
    env.st.Settings.AllowEdits = -1;
    w.load(1, master);
    DataGrid* g = w.grid(1);
    ASSERT_TRUE(g->AllowUpdate());
    w.focusCell(1, 1, "Name");
    ASSERT_EQ(g->Column(g->ColumnIndexOf("Name")).Text(), "Card 00002");
    typeText(QStringLiteral("Card 00001"));
    press(Qt::Key_Return);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_TRUE(ui.Messages[0].Prompt.contains("field Name")) << ui.Messages[0].Prompt.toStdString();
    ASSERT_NE(g->ActiveCellEditor(), nullptr);
    EXPECT_EQ(g->ActiveCellEditor()->text(), "Card 00001");
    EXPECT_EQ(QApplication::focusWidget(), g->ActiveCellEditor());
    EXPECT_EQ(stored(master, "SELECT Count(*) FROM Cards WHERE Name = 'Card 00002'").toInt(), 1);

    g->ActiveCellEditor()->selectAll();
    typeText(QStringLiteral("Card 00003"));
    press(Qt::Key_Return);
    EXPECT_EQ(g->ActiveCellEditor(), nullptr);
    EXPECT_EQ(stored(master, "SELECT Count(*) FROM Cards WHERE Name = 'Card 00003'").toInt(), 1);
    EXPECT_EQ(ui.Messages.size(), 1u);
    w.main->close();
}

// A value typed into a cell and not stored yet (its editor open) is stored
// before the program ends and before a command that leaves the grid, however
// it is chosen: File > Exit, the window closed, F5, File > Open (its chooser
// cancelled), a toolbar button.
TEST(GridTable, APendingValueIsStoredBeforeExitAndBeforeCommands)
{
    enum How { ExitMenu, CloseWindow, F5, OpenKey, FilterButton };
    const struct {
        How how;
        const char* what;
    } hows[] = {{ExitMenu, "File > Exit"}, {CloseWindow, "the window closed"}, {F5, "F5"}, {OpenKey, "Ctrl+O"},
                {FilterButton, "the Filter button"}};
    Env env;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), cards(3));
    for (const auto& c : hows) {
        SCOPED_TRACE(c.what);
        Window w(env);
        w.load(1, deck);
        DataGrid* g = w.grid(1);
        w.focusCell(1, 1, "Note");
        typeText(QStringLiteral("kept"));
        ASSERT_TRUE(g->DataChanged());
        switch (c.how) {
        case ExitMenu: chooseFromMenu(*w.main, "mnuFile", "mnuExit"); break;
        case CloseWindow: w.main->close(); break;
        case F5: press(Qt::Key_F5); break;
        case OpenKey: press(Qt::Key_O, Qt::ControlModifier); break;
        case FilterButton: QTest::mouseClick(PaneOfGrid(*w.main, 1).Toolbar()->widgetForAction(PaneOfGrid(*w.main, 1).Button("Filter")), Qt::LeftButton); break;
        }
        QApplication::processEvents();
        EXPECT_EQ(stored(deck, "SELECT Note FROM Cards WHERE Name = 'Card 002'").toString(), "kept");
        EXPECT_TRUE(env.ui.Messages.empty()) << env.ui.Messages.front().Prompt.toStdString();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w.main.get() && top->isVisible() && top->inherits("FiltersForm"))
                top->close();
        w.main->close();
        DatabasePtr db = OpenDatabase(deck);
        db->Execute("UPDATE Cards SET Note = Null");
        db->Close();
    }
}

// A value the file refuses, pending when the window is closed or a menu is
// opened: the refusal is told, the window stays and its menu stays shut, the
// value stays in its editor. Dropped with Esc, the window closes.
TEST(GridTable, ARefusedPendingValueKeepsTheProgramRunning)
{
    Env env;
    ModalMessages ui;
    env.st.Ui = &ui;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), cards(3));
    Window w(env);
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    w.focusCell(1, 0, "Qty");
    typeText(QStringLiteral("x"));

    w.main->close();
    QApplication::processEvents();
    EXPECT_EQ(ui.Messages.size(), 1u);
    EXPECT_FALSE(w.main->IsUnloaded());
    EXPECT_TRUE(w.main->isVisible());
    ASSERT_NE(g->ActiveCellEditor(), nullptr);
    EXPECT_EQ(g->ActiveCellEditor()->text(), "x");

    QMenuBar* bar = w.main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(w.main->MenuItem("mnuFile")->menu()->menuAction()).center());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(ui.Messages.size(), 2u);
    ASSERT_NE(g->ActiveCellEditor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), g->ActiveCellEditor());

    press(Qt::Key_Escape);
    w.main->close();
    QApplication::processEvents();
    EXPECT_TRUE(w.main->IsUnloaded());
    EXPECT_EQ(stored(deck, "SELECT Qty FROM Cards WHERE Name = 'Card 001'").toInt(), 1);
}

// The real path as a user takes it, watched by Qt's model checker in its
// fatal mode (a broken rule ends the test program), on both models of the
// grid: a first start, File > Open of a deck into the grid showing the
// master, a cell edit, a delete of a middle row, a scroll to the end. The
// open resets the grid's model once, sets its columns up once and draws the
// count label once; a cell written repaints its own row; the delete is told as
// the row removed where it stood, so a place kept after it keeps its card.
TEST(GridModelOnTheRealPath, KeepsItsContractThroughOpenEditDeleteAndScroll)
{
    qvtest::TestProgram p;
    AppState& st = p.state();
    Main& m = p.window();
    const QString deck = makeDeck(st, p.file("deck.mdb"), cards(60));
    // The top grid holds a file too, so the deck goes into the active grid.
    PaneOfGrid(m, 1).Grid()->SetGridFocus();
    QApplication::processEvents();
    m.MenuItem("mnuMaster")->trigger();
    QApplication::processEvents();
    DataGrid* g = PaneOfGrid(m, 2).Grid();
    ASSERT_EQ(SlotOfGrid(st, 2).Kind(), DatabaseKind::Master);
    g->SetGridFocus();
    QApplication::processEvents();
    ASSERT_EQ(&m.ActivePane(), &PaneOfGrid(m, 2));

    QAbstractItemModelTester model(g->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester shown(g->ShownRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(g->Model(), &QAbstractItemModel::modelReset);
    QSignalSpy columns(g, &DataGrid::InitColumnProps);
    // The window draws the count label from its slot's signals alone.
    QSignalSpy counts(&SlotOfGrid(st, 2), &GridSlot::countChanged);
    QSignalSpy countErrors(&SlotOfGrid(st, 2), &GridSlot::countFailed);
    p.ui().OpenFileAnswers.push_back(deck);
    chooseFromMenu(m, "mnuFile", "mnuOpenDB");
    ASSERT_EQ(SlotOfGrid(st, 2).Path(), deck);
    ASSERT_EQ(g->Rows(), 60);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(columns.count(), 1);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(countErrors.count(), 0);
    EXPECT_EQ(PaneOfGrid(m, 2).CountBox()->text(), " 60 Cards + 0 SB");

    // A Note typed into row 5.
    QSignalSpy painted(g->Model(), &QAbstractItemModel::dataChanged);
    g->SetCurrentBookmark(g->RowBookmark(5));
    g->SetCol(g->ColumnIndexOf("Note"));
    paneOf(g, g->Col())->setFocus();
    QApplication::processEvents();
    typeText(QStringLiteral("zz"));
    counts.clear();
    press(Qt::Key_Return);
    EXPECT_EQ(stored(deck, "SELECT Count(*) FROM Cards WHERE Note = 'zz'").toInt(), 1);
    ASSERT_FALSE(painted.isEmpty());
    for (const QList<QVariant>& change : painted) {
        EXPECT_EQ(change.at(0).toModelIndex().row(), 5);
        EXPECT_EQ(change.at(1).toModelIndex().row(), 5);
    }
    // The write's count (a Note leaves it as it was), and the kept one shown
    // again as Enter makes the next row current.
    ASSERT_FALSE(counts.isEmpty());
    for (const QList<QVariant>& count : counts)
        EXPECT_EQ(count.at(0).toInt(), 60);

    // Row 10 deleted; row 20's place follows its card.
    const int name = g->ColumnIndexOf("Name");
    const QPersistentModelIndex kept(g->Model()->index(20, name));
    const QString keptName = kept.data().toString();
    QSignalSpy removed(g->Model(), &QAbstractItemModel::rowsRemoved);
    g->SetCurrentBookmark(g->RowBookmark(10));
    p.ui().MessageAnswers.push_back(msgresult::Yes);
    counts.clear();
    press(Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(g->Rows(), 59);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 10);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 10);
    EXPECT_EQ(kept.row(), 19);
    EXPECT_EQ(kept.data().toString(), keptName);
    // The delete's count, and the kept one shown again as the row after it
    // becomes current: never a count of the rows on the way.
    ASSERT_FALSE(counts.isEmpty());
    for (const QList<QVariant>& count : counts)
        EXPECT_EQ(count.at(0).toInt(), 59);
    EXPECT_EQ(PaneOfGrid(m, 2).CountBox()->text(), " 59 Cards + 0 SB");

    // To the end.
    press(Qt::Key_End, Qt::ControlModifier);
    g->grab();
    EXPECT_EQ(g->RowScrollBar()->value(), g->RowScrollBar()->maximum());
}

// File > Open of a large inventory into an empty grid, watched by Qt's model
// checker in its fatal mode: the checker asks for rows (the last one among
// them) inside the model's own change signals, while the set's rows are
// still being read; every answer comes without reading the set's keyset
// from inside a step of it.
TEST(GridModelOfALargeSet, AnswersInsideItsOwnSignalsWhileItsRowsAreRead)
{
    constexpr int kRows = 100'000;
    qvtest::TestProgram p;
    AppState& st = p.state();
    Main& m = p.window();
    const QString inventory = qvtest::CardFileBuilder(p.file("inventory.mdb"))
                                  .Create([](const QString& path) { CreateInventoryDB(path); })
                                  .Defaults({{"Edition", "AB"}, {"Qty", 1}, {"PrintFormat", "NF"}})
                                  .Rows(kRows, [](int i) -> qvtest::CardValues {
                                      return {{"Name", QStringLiteral("Card %1").arg(i, 6, 10, QLatin1Char('0'))}};
                                  })
                                  .Build();
    // The top grid emptied (File > Close), then the inventory opened into it.
    PaneOfGrid(m, 1).Grid()->SetGridFocus();
    QApplication::processEvents();
    chooseFromMenu(m, "mnuFile", "mnuCloseDB");
    ASSERT_TRUE(SlotOfGrid(st, 1).Path().isEmpty());
    DataGrid* g = PaneOfGrid(m, 1).Grid();
    // The program's query watch, its box shown at once; while it is up the
    // window system runs, as the box's own loop lets it.
    QueryProgress progress(p.ui(), 0);
    QueryWatchInstall watch(&progress);
    p.ui().Box.OnStep = [](int) { QCoreApplication::processEvents(); };
    QAbstractItemModelTester model(g->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester shown(g->ShownRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    p.ui().OpenFileAnswers.push_back(inventory);
    chooseFromMenu(m, "mnuFile", "mnuOpenDB");
    ASSERT_EQ(SlotOfGrid(st, 1).Path(), inventory);
    ASSERT_EQ(g->Rows(), kRows);
    // To the end while the keyset may still be read, and back.
    g->SetGridFocus();
    press(Qt::Key_End, Qt::ControlModifier);
    g->grab();
    EXPECT_EQ(g->RowScrollBar()->value(), g->RowScrollBar()->maximum());
    EXPECT_EQ(g->Model()->data(g->Model()->index(kRows - 1, g->ColumnIndexOf("Name"))).toString(), "Card 100000");
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(g->Row(), 0);
}

namespace {

// The accessible objects under one, depth first.
void collect(QAccessibleInterface* a, QList<QAccessibleInterface*>& out, int depth = 0)
{
    if (!a || depth > 12)
        return;
    out.append(a);
    // A table's children are its cells: its own count is what matters.
    if (a->tableInterface())
        return;
    for (int i = 0; i < a->childCount(); ++i)
        collect(a->child(i), out, depth + 1);
}

} // namespace

// Each key a user presses in a grid whose Name, Qty, Buy and Sell are frozen
// tells a listening screen reader once, as the focus, of the cell it reaches,
// whichever pane shows it: its row in the whole set, its column's heading,
// its text. Nothing else is told as the focus, the table itself included.
TEST(GridAccessibility, EachKeyTellsTheFocusOnceOnTheCellItReaches)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row;  // 5: the line for a new row
        const char* field;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // From row 1, Qty (a frozen column), in turn.
    const Case keys[] = {
        {Qt::Key_Down, none, 2, "Qty"},       {Qt::Key_Up, none, 1, "Qty"},         {Qt::Key_Right, none, 1, "Buy"},
        {Qt::Key_Right, none, 1, "Sell"},     {Qt::Key_Right, none, 1, "Value"},    {Qt::Key_Down, none, 2, "Value"},
        {Qt::Key_Left, none, 2, "Sell"},      {Qt::Key_Tab, none, 2, "Value"},      {Qt::Key_Backtab, shift, 2, "Sell"},
        {Qt::Key_End, none, 2, "PrintFormat"}, {Qt::Key_Home, none, 2, "Name"},     {Qt::Key_End, ctrl, 5, "PrintFormat"},
        {Qt::Key_Home, ctrl, 0, "Name"},      {Qt::Key_PageDown, none, 5, "Name"},  {Qt::Key_Up, none, 4, "Name"},
    };
    Env env;
    Window w(env);
    DataGrid* g = showFrozenInventory(env, w);
    ASSERT_TRUE(g->View()->isColumnHidden(g->ColumnIndexOf("Sell")));
    ASSERT_FALSE(g->View()->isColumnHidden(g->ColumnIndexOf("Value")));
    w.focusCell(1, 1, "Qty");
    qvtest::AccessibilityListener heard;
    for (const Case& c : keys) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        heard.Clear();
        press(c.key, c.mods);
        const int column = g->ColumnIndexOf(c.field);
        ASSERT_EQ(g->Col(), column);
        const std::vector<qvtest::HeardEvent> focus = heard.Of(QAccessible::Focus);
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_EQ(focus[0].Role, QAccessible::Cell);
        EXPECT_EQ(focus[0].Row, c.row);
        EXPECT_EQ(focus[0].Heading, c.field);
        EXPECT_EQ(focus[0].Name, g->Model()->Text(c.row, column));
        EXPECT_EQ(QApplication::focusWidget(), g->View());
    }
}

// Shift+Down and Edit > Select All (Ctrl+A) tell a listening screen reader
// of the rows they select, as a table does: a selection event on a cell of
// the row, which is then selected; a click that drops the selection tells
// the row no longer selected.
TEST(GridAccessibility, SelectingRowsTellsTheSelection)
{
    Env env;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), cards(30));
    Window w(env);
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    w.focusCell(1, 3, "Name");
    qvtest::AccessibilityListener heard;

    press(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(g->SelBookmarkCount(), 2);
    std::vector<qvtest::HeardEvent> added = heard.Of(QAccessible::SelectionAdd);
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added.back().Role, QAccessible::Cell);
    EXPECT_EQ(added.back().Row, 4);
    EXPECT_TRUE(added.back().Selected);

    heard.Clear();
    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(g->SelBookmarkCount(), 30);
    added = heard.Of(QAccessible::SelectionAdd);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].Row, 0);
    EXPECT_TRUE(added[0].Selected);
    // The focus events of the moves name cells that still exist.
    for (const qvtest::HeardEvent& h : heard.Of(QAccessible::Focus)) {
        QAccessibleInterface* cell = QAccessible::accessibleInterface(h.Id);
        ASSERT_NE(cell, nullptr);
        EXPECT_TRUE(cell->isValid());
    }

    heard.Clear();
    clickCell(g, 7, g->ColumnIndexOf("Note"));
    EXPECT_EQ(g->SelBookmarkCount(), 0);
    const std::vector<qvtest::HeardEvent> removed = heard.Of(QAccessible::SelectionRemove);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].Role, QAccessible::Cell);
    EXPECT_FALSE(removed[0].Selected);
    w.main->close();
}

// What assistive technology reads of a grid with a frozen column: one table
// (not one for each pane) of the whole set (the shipped master's rows), the
// visible columns of both panes once each; its children in Qt's numbering
// (the corner, a row of column headings, then each row's heading and cells)
// over the rows in sight and the current row; every cell has its column
// heading, the current cell is the focused child, the selected rows are
// selected. A cell in sight stays the same valid object while every cell of
// the set is read, and the cells read are not all kept.
TEST(GridAccessibility, EachGridIsOneTableOfTheWholeSetWithColumnHeadings)
{
    qvtest::TestProgram p;
    AppState& st = p.state();
    Main& m = p.window();
    DataGrid* g = PaneOfGrid(m, 2).Grid();
    const int rows = stored(st.Slots.Master().Path(), "SELECT Count(*) FROM Cards").toInt();
    ASSERT_GT(rows, 600);
    ASSERT_EQ(g->Rows(), rows);
    g->SetSplitterPos(1);
    QApplication::processEvents();

    // One table per grid, for the grids of the window.
    QList<QAccessibleInterface*> all;
    collect(QAccessible::queryAccessibleInterface(&m), all);
    QList<QAccessibleInterface*> tables;
    for (QAccessibleInterface* a : all)
        if (a->tableInterface())
            tables.append(a);
    ASSERT_EQ(tables.size(), 2);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(g->View());
    EXPECT_TRUE(tables.contains(a));
    EXPECT_EQ(a->text(QAccessible::Name), "Bottom grid");
    QAccessibleTableInterface* t = a->tableInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), rows);

    // The columns: the master's visible ones, each once, the frozen Name first.
    QStringList headings;
    for (int c = 0; c < t->columnCount(); ++c) {
        QAccessibleInterface* head = a->child(1 + c);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->role(), QAccessible::ColumnHeader);
        headings << head->text(QAccessible::Name);
    }
    QStringList shown;
    for (int pos = 0; pos < g->Cols(); ++pos)
        if (g->Column(g->ColumnAtPosition(pos)).Visible())
            shown << g->Column(g->ColumnAtPosition(pos)).Caption();
    EXPECT_EQ(headings, shown);
    EXPECT_EQ(headings.value(0), "Name");
    EXPECT_EQ(headings.removeDuplicates(), 0);

    // The current cell far down the set, then scrolled out of sight: the
    // children are the rows in sight and the current row.
    const int edition = g->ColumnIndexOf("Edition");
    g->SetCurrentBookmark(g->RowBookmark(400));
    g->SetCol(edition);
    QApplication::processEvents();
    g->SetFirstRow(g->RowBookmark(300));
    QApplication::processEvents();
    const int first = g->ShownRows()->First();
    const int inSightRows = g->ShownRows()->rowCount();
    ASSERT_EQ(first, 300);
    ASSERT_GT(inSightRows, 2);
    ASSERT_LT(first + inSightRows, 400);
    const int across = t->columnCount() + 1;
    EXPECT_EQ(a->childCount(), (inSightRows + 2) * across);

    // Every cell of a row has its heading; the numbering is Qt's.
    for (int c = 0; c < t->columnCount(); ++c) {
        QAccessibleInterface* cell = t->cellAt(301, c);
        ASSERT_NE(cell, nullptr);
        const QList<QAccessibleInterface*> heads = cell->tableCellInterface()->columnHeaderCells();
        ASSERT_EQ(heads.size(), 1);
        EXPECT_EQ(heads[0]->text(QAccessible::Name), headings[c]);
        EXPECT_EQ(a->indexOfChild(cell), 2 * across + c + 1);
        EXPECT_EQ(a->child(2 * across + c + 1), cell);
    }
    EXPECT_EQ(a->child(2 * across)->role(), QAccessible::RowHeader);
    EXPECT_EQ(a->child(2 * across)->text(QAccessible::Name), g->Model()->headerData(301, Qt::Vertical).toString());
    // A row out of sight is read through the table, not as a child; the
    // current row, last, is a child.
    EXPECT_EQ(a->indexOfChild(t->cellAt(200, 0)), -1);
    EXPECT_EQ(t->cellAt(200, 0)->tableCellInterface()->rowIndex(), 200);
    EXPECT_EQ(a->child((inSightRows + 1) * across + 1)->tableCellInterface()->rowIndex(), 400);

    // The current cell and the selected rows.
    for (int r : {10, 500, rows - 1})
        g->SelBookmarkAdd(g->RowBookmark(r));
    QAccessibleInterface* current = a->focusChild();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->tableCellInterface()->rowIndex(), 400);
    EXPECT_EQ(t->columnDescription(current->tableCellInterface()->columnIndex()), "Edition");
    EXPECT_EQ(current->text(QAccessible::Name), g->Model()->Text(400, edition));
    EXPECT_GE(a->indexOfChild(current), 0);
    EXPECT_EQ(t->selectedRows(), QList<int>({10, 500, rows - 1}));
    EXPECT_TRUE(t->cellAt(500, 2)->state().selected);
    EXPECT_FALSE(t->cellAt(11, 2)->state().selected);

    // Every cell of the set read: a cell in sight is the same valid object
    // afterwards; of the cells read, no more than a few screens' worth stay.
    QAccessibleInterface* kept = t->cellAt(302, 0);
    const QAccessible::Id keptId = QAccessible::uniqueId(kept);
    const QString text = kept->text(QAccessible::Name);
    const QList<int> columns = g->ShownColumns();
    std::vector<QAccessible::Id> read;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < t->columnCount(); ++c) {
            QAccessibleInterface* other = t->cellAt(r, c);
            ASSERT_NE(other, nullptr);
            ASSERT_EQ(other->text(QAccessible::Name), g->Model()->Text(r, columns[c]));
            read.push_back(QAccessible::uniqueId(other));
        }
    ASSERT_GT(read.size(), 10000u);
    QApplication::processEvents();
    EXPECT_EQ(QAccessible::accessibleInterface(keptId), kept);
    EXPECT_TRUE(kept->isValid());
    EXPECT_EQ(t->cellAt(302, 0), kept);
    EXPECT_EQ(kept->text(QAccessible::Name), text);
    const auto stillThere = std::count_if(read.begin(), read.end(),
                                          [](QAccessible::Id id) { return QAccessible::accessibleInterface(id) != nullptr; });
    EXPECT_LE(stillThere, 8192);
    EXPECT_GT(stillThere, 0);
}

namespace {

// What a screen reader does as it starts (Orca): from the active window,
// depth first, the first object whose state says it has the keyboard
// focus. `visited` counts the objects it looked at.
QAccessibleInterface* firstFocused(QAccessibleInterface* a, int& visited)
{
    if (!a)
        return nullptr;
    ++visited;
    if (a->state().focused)
        return a;
    const int n = a->childCount();
    for (int i = 0; i < n; ++i)
        if (QAccessibleInterface* found = firstFocused(a->child(i), visited))
            return found;
    return nullptr;
}

} // namespace

// A screen reader started while the program shows the shipped master finds
// the focused cell at once, in whichever grid the focus is: the walk from
// the window to it passes only the rows in sight of either grid, never
// every cell of the master, and ends on the cell (not on the grid or its
// table). Every activation of the window tells that cell as the focus.
TEST(GridAccessibility, AScreenReaderFindsTheFocusedCellWithoutWalkingEveryCell)
{
    qvtest::TestProgram p;
    Main& m = p.window();
    const QString deck = makeDeck(p.state(), p.file("deck.mdb"), cards(40));
    LoadFileTold(p.state(), 1, deck);
    for (int n : {1, 2}) {
        SCOPED_TRACE(n == 1 ? "focus in the deck, the master walked first" : "focus in the master");
        DataGrid* g = PaneOfGrid(m, n).Grid();
        DataGrid* master = PaneOfGrid(m, 2).Grid();
        ASSERT_GT(master->Rows(), 600);
        const int row = n == 1 ? 30 : 500;
        g->SetCurrentBookmark(g->RowBookmark(row));
        g->SetCol(g->ColumnIndexOf("Name"));
        m.activateWindow();
        g->SetGridFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), g->View());

        int visited = 0;
        QAccessibleInterface* found = firstFocused(QAccessible::queryAccessibleInterface(&m), visited);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->role(), QAccessible::Cell);
        ASSERT_NE(found->tableCellInterface(), nullptr);
        EXPECT_EQ(found->tableCellInterface()->rowIndex(), row);
        EXPECT_EQ(found->text(QAccessible::Name), g->Model()->Text(row, g->ColumnIndexOf("Name")));
        const int across = int(master->ShownColumns().size()) + 1;
        EXPECT_LT(visited, 2 * (master->ShownRows()->rowCount() + 2) * across + 300) << visited;

        // Away to another window and back: the cell is told as the focus.
        qvtest::AccessibilityListener heard;
        QWidget other;
        other.show();
        other.activateWindow();
        QApplication::processEvents();
        heard.Clear();
        m.activateWindow();
        QApplication::processEvents();
        QApplication::processEvents();
        const std::vector<qvtest::HeardEvent> focus = heard.Of(QAccessible::Focus);
        ASSERT_FALSE(focus.empty());
        EXPECT_EQ(focus.back().Role, QAccessible::Cell);
        EXPECT_EQ(focus.back().Row, row);
    }
}

// What a key changes where the user does not look is told at once to a
// listening screen reader, as the new description of the focused control:
// the card the search box found (or that none was), the Qty a + stepped with
// the new count, and the cards F6 copied with the other grid's count.
TEST(GridAccessibility, TheFoundCardAndChangedCountsAreTold)
{
    Env env;
    Window w(env);
    w.load(1, makeDeck(env.st, env.file("deck.mdb"), cards(30)));
    w.load(2, makeInventory(env.st, env.file("inv.mdb"), {{"Card 900", "AB", 1, 0}}));
    w.main->ActivateGrid(PaneOfGrid(*w.main, 1));
    qvtest::AccessibilityListener heard;
    auto told = [&]() -> QString {
        const std::vector<qvtest::HeardEvent> d = heard.Of(QAccessible::DescriptionChanged);
        return d.empty() ? QString("(nothing)") : d.back().Description;
    };

    QLineEdit* search = PaneOfGrid(*w.main, 1).Search();
    w.main->activateWindow();
    search->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(search, "card 017");
    QApplication::processEvents();
    EXPECT_EQ(told(), "Card 017, row 17 of 30");
    heard.Clear();
    QTest::keyClicks(search, "x");
    EXPECT_EQ(told(), "No match");

    DataGrid* g = w.grid(1);
    search->clear();
    g->SelBookmarksClear();
    w.focusCell(1, 4, "Qty");
    heard.Clear();
    press('+');
    EXPECT_EQ(told().toStdString(), ("Qty 2, " + PaneOfGrid(*w.main, 1).CountBox()->text().trimmed()).toStdString());
    const std::vector<qvtest::HeardEvent> onCell = heard.Of(QAccessible::DescriptionChanged);
    ASSERT_FALSE(onCell.empty());
    EXPECT_EQ(onCell.back().Role, QAccessible::Cell);
    EXPECT_EQ(onCell.back().Row, 4);

    heard.Clear();
    press(Qt::Key_F6);
    EXPECT_TRUE(told().startsWith("2 cards copied to the bottom grid, ")) << told().toStdString();
    EXPECT_TRUE(told().endsWith(PaneOfGrid(*w.main, 2).CountBox()->text().trimmed())) << told().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), g->View());
    w.main->close();
}

// A cell's object follows its row when a row above it is deleted, and the
// deleted row's cells are no longer valid.
TEST(GridAccessibility, CellsFollowTheirRowsWhenRowsGo)
{
    Env env;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), cards(12));
    Window w(env);
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    QAccessibleTableInterface* t = QAccessible::queryAccessibleInterface(g->View())->tableInterface();
    ASSERT_NE(t, nullptr);
    const int name = g->ShownColumns().indexOf(g->ColumnIndexOf("Name"));
    QAccessibleInterface* gone = t->cellAt(2, name);
    const QAccessible::Id goneId = QAccessible::uniqueId(gone);
    QAccessibleInterface* kept = t->cellAt(8, name);
    ASSERT_EQ(kept->text(QAccessible::Name), "Card 009");
    env.ui.MessageAnswers.push_back(msgresult::Yes);
    g->SetCurrentBookmark(g->RowBookmark(2));
    g->SetAllowDelete(true);
    ASSERT_EQ(g->DeleteSelectedRows(), 1);
    EXPECT_EQ(QAccessible::accessibleInterface(goneId), nullptr);
    EXPECT_TRUE(kept->isValid());
    EXPECT_EQ(kept->tableCellInterface()->rowIndex(), 7);
    EXPECT_EQ(kept->text(QAccessible::Name), "Card 009");
    EXPECT_EQ(t->cellAt(7, name), kept);
    w.main->close();
}

// Every control of the main window has an accessible name: a screen reader
// can tell the grids, their row selectors and scroll bars, the search boxes,
// the toolbars and their buttons, the count labels and the menu bar apart.
TEST(GridAccessibility, EveryControlOfTheMainWindowHasAName)
{
    qvtest::TestProgram p;
    Main& m = p.window();
    PaneOfGrid(m, 2).Grid()->SetSplitterPos(1);
    QApplication::processEvents();
    const QList<QAccessible::Role> containers = {QAccessible::Client, QAccessible::Pane, QAccessible::Grouping,
                                                 QAccessible::Separator, QAccessible::Window, QAccessible::Border};
    int named = 0;
    for (QWidget* w : m.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&m))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || containers.contains(a->role()))
            continue;
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " role " << a->role();
        ++named;
    }
    EXPECT_GT(named, 30);
}

// The current cell is plainly marked, in the style's focus colours, on a
// white row, on a grey one (the settings' colours of odd rows) and on a
// selected (blue) one: a frame round the cell stands out from the row's
// background at least 3:1 on each of its four sides.
TEST(GridLook, TheCurrentCellIsPlainlyMarkedOnEveryRow)
{
    Env env;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), cards(5));
    Window w(env);
    w.load(1, deck);
    DataGrid* g = w.grid(1);
    const int note = g->ColumnIndexOf("Note");
    const struct {
        const char* what;
        int row;
        bool selected;
    } rows[] = {{"white row", 0, false}, {"grey row", 1, false}, {"selected row", 2, true}};
    for (const auto& [what, row, selected] : rows) {
        SCOPED_TRACE(what);
        g->SelBookmarksClear();
        if (selected)
            g->SelBookmarkAdd(g->RowBookmark(row));
        w.focusCell(1, row, "Note");
        const QRect r = g->ShowCell(row, note);
        ASSERT_FALSE(r.isEmpty());
        const QImage image = g->grab().toImage();
        const QColor back = image.pixelColor(r.center());
        // The lowest contrast along a line of the cell's edge (or one or two
        // pixels inside it), the best such line of a side.
        const auto side = [&](QPoint from, QPoint along, QPoint inward, int n) {
            double best = 0;
            for (int depth = 0; depth < 3; ++depth) {
                double lowest = 100;
                QPoint at = from + depth * inward;
                for (int i = 0; i < n; ++i, at += along)
                    lowest = std::min(lowest, qvtest::ContrastRatio(image.pixelColor(at), back));
                best = std::max(best, lowest);
            }
            return best;
        };
        EXPECT_GE(side({r.left(), r.top() + 3}, {0, 1}, {1, 0}, r.height() - 6), 3.0) << "left";
        EXPECT_GE(side({r.right(), r.top() + 3}, {0, 1}, {-1, 0}, r.height() - 6), 3.0) << "right";
        EXPECT_GE(side({r.left() + 3, r.top()}, {1, 0}, {0, 1}, r.width() - 6), 3.0) << "top";
        EXPECT_GE(side({r.left() + 3, r.bottom()}, {1, 0}, {0, -1}, r.width() - 6), 3.0) << "bottom";
    }
}
