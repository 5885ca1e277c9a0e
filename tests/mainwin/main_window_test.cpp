#include "support/pane_numbers.h"
#include "mainwin/mainwin_fixture.h"
#include "support/told_files.h"
#include "support/scaled_run.h"
#include "support/event_wait.h"
#include "support/x_server.h"

#include "db/database_kind.h"
#include "db/record_selection.h"
#include "app/ui/dialog_box_progress.h"
#include "platform/ui/qt_ui_services.h"
#include "platform/ui/query_progress.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QCompleter>
#include <QAbstractItemView>
#include <QPointer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace mwtest;

TEST(MainWindow, ControlsToolbarsAndMenus)
{
    Env env;
    Window w(env);
    Main& m = *w.main;
    EXPECT_EQ(m.windowTitle(), "Quorvane");
    for (const char* name : {"Grid1", "Grid2", "DBSearch1", "DBSearch2", "CardCountBox1", "CardCountBox2", "Toolbar1",
                             "Toolbar2", "BigElastic", "LowerElastic", "UpperElastic"})
        EXPECT_NE(m.findChild<QObject*>(name), nullptr) << name;
    // The data controls are the grids' slots' own.
    EXPECT_EQ(PaneOfGrid(m, 1).Slot().Records().objectName(), "CardData1");
    EXPECT_EQ(PaneOfGrid(m, 2).Slot().Records().objectName(), "CardData2");
    EXPECT_EQ(PaneOfGrid(m, 1).Grid()->Tag(), "Grid(1)");
    EXPECT_EQ(PaneOfGrid(m, 1).CountBox()->toolTip(), "# of Cards in Loaded Database");

    for (int i : {1, 2}) {
        QStringList keys;
        for (QAction* a : PaneOfGrid(m, i).Toolbar()->actions())
            if (!a->isSeparator())
                keys << a->data().toString();
        EXPECT_EQ(keys, QStringList({"Copy", "Move Up", "Move Down", "Filter", "Find", "FindNext", "Print",
                                     "Statistics", "Notes", "ManaCurve", "Lock"}));
        EXPECT_EQ(PaneOfGrid(m, i).Toolbar()->actions().size(), 17);
        EXPECT_TRUE(PaneOfGrid(m, i).Button("Lock")->isCheckable());
        EXPECT_TRUE(PaneOfGrid(m, i).Button("Find")->isCheckable());
        EXPECT_EQ(PaneOfGrid(m, i).Button("Lock")->toolTip(), "Lock Grid");
    }
    EXPECT_EQ(PaneOfGrid(m, 1).Button("Copy")->toolTip(), "Copy to Bottom Grid");
    EXPECT_EQ(PaneOfGrid(m, 2).Button("Copy")->toolTip(), "Copy to Upper Grid");

    for (const char* name :
         {"mnuFile", "mnuOpenDB", "mnuMaster", "mnuInventory", "mnuLanguage", "mnuPrintHTML", "mnuCreateDB1",
          "mnuCreateInv", "mnuSealedDeck", "mnuPrintIt", "mnuPrint", "mnuPrintRulings", "mnuPrintProxy",
          "mnuPrintTradeList", "mnuCloseDB", "mnuExit", "mnuRecent0", "mnuRecent5", "mnuEdit1", "mnuEditItem11",
          "mnuWindows", "mnuViewCard", "mnuArrangeCols", "mnuRefresh", "mnuQueries", "mnuSQL29", "mnuSQLEdit",
          "mnuToolsDatabase", "mnuRepair", "mnuCopyDB", "mnuImportExport", "mnuexport", "mnuimport4", "mnuValueConv",
          "mnuCopyPrices", "mnuCopyField", "mnuCombineDups", "mnuImportDB", "mnuimportfield", "mnudeck2inv",
          "mnuImportAppr", "mnuExportDB", "mnuexportfield", "mnuinv2deck", "mnuExportWizAppr", "mnuAddEditions2Inv",
          "mnuUtils", "mnuPlayTest", "mnuCalcProb", "mnuRulings", "mnuCardPrices", "mnuimportprices3", "mnuSetLang",
          "mnuSetup", "mnuhelp0", "mnuhelpitem1", "mnuhelpitem9", "mnuPopupItem8"})
        EXPECT_NE(m.MenuItem(name), nullptr) << name;
    EXPECT_EQ(m.MenuItem("mnuOpenDB")->text(), "&Open Database...");
    EXPECT_FALSE(m.MenuItem("mnuRecent1")->isVisible());
    EXPECT_FALSE(m.MenuItem("mnuPrintTradeList")->isEnabled());
    EXPECT_FALSE(m.MenuItem("mnuPlayTest")->isEnabled()); // comes with its window
    EXPECT_EQ(m.Popup()->title(), "Column Properties");
}

namespace {

// A menu as the user sees it: each item's name, caption and keys ("-" for a
// separator); a submenu's items follow it, indented.
QStringList MenuLines(const QMenu* menu, const QString& indent = QString())
{
    QStringList lines;
    for (const QAction* a : menu->actions()) {
        if (!a->isVisible())
            continue;
        lines << indent + a->objectName() + " | " + (a->isSeparator() ? QStringLiteral("-") : a->text()) + " | " +
                     a->shortcut().toString();
        if (a->menu())
            lines << MenuLines(a->menu(), indent + "  ");
    }
    return lines;
}

} // namespace

// The menus as they are laid out, item by item (the File menu with its Print
// submenu, the Convert submenu and Help, F1 given by the command wiring),
// before any file is opened.
TEST(MainWindow, MenusInTheirOrderWithCaptionsAndKeys)
{
    Env env;
    Window w(env);
    Main& m = *w.main;
    QStringList bar;
    for (const QAction* a : m.menuBar()->actions())
        bar << a->objectName() + " | " + a->text();
    EXPECT_EQ(bar, QStringList({"mnuFile | &File", "mnuEdit1 | &Edit", "mnuWindows | &View", "mnuQueries | &Query",
                                "mnuToolsDatabase | &Database", "mnuUtils | &Tools", "mnuhelp0 | &Help"}));
    // Captions spelled right; the items keep their names.
    EXPECT_EQ(m.MenuItem("mnuCalcProb")->text(), "&Draw Probability");

    EXPECT_EQ(MenuLines(m.MenuItem("mnuFile")->menu()),
              QStringList({"mnuOpenDB | &Open Database... | Ctrl+O",
                           "mnudummy2 | - | ",
                           "mnuMaster | Open &Master DB | ",
                           "mnuInventory | Open &Default Inventory DB | ",
                           "mnuLanguage | Open &Language DB | ",
                           "mnudummy10 | - | ",
                           "mnuPrintHTML | Save &As... | ",
                           "mnudummy1 | - | ",
                           "mnuCreateDB1 | Create &Deck | Ctrl+N",
                           "mnuCreateInv | Create &Inventory | ",
                           "mnuSealedDeck | &Generate Sealed Deck | ",
                           "mnuDummy00 | - | ",
                           "mnuPrintIt | &Print | ",
                           "  mnuPrint | &Card List | Ctrl+P",
                           "  mnuDummy1024 | - | ",
                           "  mnuPrintRulings | &Rulings | ",
                           "  mnuPrintProxy | Prox&y... | Ctrl+Y",
                           "  mnuDummy1025 | - | ",
                           "  mnuPrintTradeList | &Trade List | ",
                           "mnuCloseDB | &Close | ",
                           "mnuDummy0 | - | ",
                           "mnuExit | E&xit | "}));
    EXPECT_EQ(MenuLines(m.MenuItem("mnuImportExport")->menu()),
              QStringList({"mnuexport | Database -> &Text | ", "mnuDummy3 | - | ", "mnuimport1 | Text -> &Deck | ",
                           "mnuimport2 | Text -> &Inventory | ", "mnuimport3 | Text -> &Master DB | ",
                           "mnuimport4 | Text -> &Language DB | "}));
    EXPECT_EQ(MenuLines(m.MenuItem("mnuhelp0")->menu()),
              QStringList({"mnuhelpitem1 | &Contents | F1", "mnuhelpitem2 | &Search For Help On... | ",
                           "mnuhelpitem5 | - | ", "mnuhelpitem6 | &Quorvane Homepage | ",
                           "mnuhelpitem7 | &Additional Downloads | ", "mnuhelpitem8 | - | ",
                           "mnuhelpitem9 | &About... | "}));
    // Until a file is opened the Recent list and its separator stay hidden;
    // the first saved query's place is never shown.
    for (const char* name : {"mnuRecent0", "mnuRecent1", "mnuRecent5", "mnuSQL0", "mnuhelpitem4"})
        EXPECT_FALSE(m.MenuItem(name)->isVisible()) << name;
}

TEST(MainWindow, KeyTable)
{
    Env env;
    Window w(env);
    Main& m = *w.main;
    std::vector<int> copies;
    std::vector<int> finds;
    m.OnCopySelectedCards = [&](GridPane& pane) { copies.push_back(pane.IsTop() ? 1 : 2); };
    m.OnToggleFind = [&](GridSlot& slot) { finds.push_back(&slot == &m.Top().Slot() ? 1 : 2); };
    m.ActivateGrid(PaneOfGrid(m, 2));

    const struct {
        int key, shift;
        bool consumed;
    } cases[] = {
        {117, 0, false}, {117, 7, false}, // F6, with any modifiers: copies, key passes on
        {49, 2, true},   {112, 2, true},  // Ctrl+1, Ctrl+F1
        {50, 2, true},   {113, 2, true},  // Ctrl+2, Ctrl+F2
        {49, 3, false},  {49, 0, false},  // Ctrl+Shift+1, 1
        {70, 2, true},   {70, 3, true},   // Ctrl+F, Ctrl+Shift+F
        {70, 0, false},  {65, 2, false},
    };
    for (const auto& c : cases) {
        int key = c.key;
        m.Form_KeyDown(key, c.shift);
        EXPECT_EQ(key == 0, c.consumed) << c.key << " " << c.shift;
    }
    EXPECT_EQ(copies, std::vector<int>({2, 2}));
    EXPECT_EQ(finds, std::vector<int>({2, 2}));
    EXPECT_TRUE(PaneOfGrid(m, 2).Button("Find")->isChecked());

    // The window sees keys before the focused control.
    copies.clear();
    PaneOfGrid(m, 1).Grid()->SetGridFocus();
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QApplication::sendEvent(PaneOfGrid(m, 1).Grid()->View(), &f6);
    EXPECT_EQ(copies.size(), 1u);
    QKeyEvent ctrl2(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier);
    QApplication::sendEvent(PaneOfGrid(m, 1).Search(), &ctrl2);
    QApplication::processEvents();
    EXPECT_TRUE(PaneOfGrid(m, 2).Grid()->isAncestorOf(QApplication::focusWidget()));
}

TEST(MainWindow, ActivateGridColoursAndToolbarCommands)
{
    Env env;
    Window w(env);
    Main& m = *w.main;
    m.ActivateGrid(PaneOfGrid(m, 2));
    EXPECT_EQ(&m.ActivePane(), &PaneOfGrid(m, 2));
    EXPECT_EQ(PaneOfGrid(m, 2).Grid()->ForeColor(), 0xFF0000);
    EXPECT_EQ(PaneOfGrid(m, 1).Grid()->ForeColor(), 0);

    // Empty slots refuse.
    for (const char* key : {"Filter", "Notes", "ManaCurve", "Statistics", "Print"}) {
        env.ui.Messages.clear();
        m.Toolbar_ButtonClick(PaneOfGrid(m, 1), key);
        ASSERT_EQ(env.ui.Messages.size(), 1u) << key;
        EXPECT_EQ(env.ui.Messages[0].Prompt, "No card list defined");
        EXPECT_EQ(env.ui.Messages[0].Style, 48);
        EXPECT_EQ(&m.ActivePane(), &PaneOfGrid(m, 1));
    }

    // Statistics on a language file, then on a deck with no rows.
    const QString lang = env.file("lang.mdb");
    CreateLanguageDB(lang);
    w.load(2, lang);
    env.ui.Messages.clear();
    m.Toolbar_ButtonClick(PaneOfGrid(m, 2), "Statistics");
    ASSERT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_EQ(env.ui.Messages[0].Prompt, "No Stats available for language databases");
    const QString deck = makeDeck(env.st, env.file("empty.mdb"), {});
    w.load(2, deck);
    env.ui.Messages.clear();
    int stats = 0;
    int statsGrid = 0;
    m.OnShowStatistics = [&](GridSlot& slot) {
        ++stats;
        statsGrid = &slot == &m.Bottom().Slot() ? 2 : 1;
    };
    m.Toolbar_ButtonClick(PaneOfGrid(m, 2), "Statistics");
    ASSERT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_EQ(env.ui.Messages[0].Prompt, "No cards in database");
    m.Toolbar_ButtonClick(PaneOfGrid(m, 2), "ManaCurve");
    EXPECT_EQ(env.ui.Messages.back().Prompt, "No cards in this deck!");
    EXPECT_EQ(stats, 0);

    const QString full = makeDeck(env.st, env.file("full.mdb"), {{"A", "AB", 1, 0}});
    w.load(2, full);
    m.Toolbar_ButtonClick(PaneOfGrid(m, 2), "Statistics");
    EXPECT_EQ(stats, 1);
    EXPECT_EQ(statsGrid, 2);
}

TEST(MainWindow, LockButtonSwitchesMasterEdits)
{
    Env env;
    Window w(env);
    Main& m = *w.main;
    env.st.Settings.AllowEdits = 0;
    const QString master = makeMaster(env.st, env.file("m.mdb"), 3);
    w.load(2, master);
    QAction* lock = PaneOfGrid(m, 2).Button("Lock");
    ASSERT_TRUE(lock->isEnabled());
    ASSERT_TRUE(lock->isChecked());
    EXPECT_FALSE(PaneOfGrid(m, 2).Grid()->AllowUpdate());

    lock->trigger(); // comes up
    EXPECT_EQ(env.st.Settings.AllowEdits, -1);
    ASSERT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_EQ(env.ui.Messages[0].Prompt,
              "Warning: Be very careful when editing the Master Database\rChanges can be undone only while it stays open");
    EXPECT_EQ(env.ui.Messages[0].Style, 64);
    EXPECT_TRUE(PaneOfGrid(m, 2).Grid()->AllowUpdate());
    EXPECT_TRUE(PaneOfGrid(m, 2).Grid()->AllowDelete());

    lock->trigger(); // goes down
    EXPECT_EQ(env.st.Settings.AllowEdits, 0);
    EXPECT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_FALSE(PaneOfGrid(m, 2).Grid()->AllowUpdate());
    EXPECT_EQ(&m.ActivePane(), &PaneOfGrid(m, 2));
}

TEST(MainWindow, ColumnSetUpFromTheKindsLayout)
{
    Env env;
    Window w(env);
    Main& m = *w.main;
    // Qty moved to position 3 of the deck layout.
    ColumnLayout& L = env.st.ColumnSettings[KindIndex(DatabaseKind::Deck)];
    const int q = [&] {
        for (int i = 0; i < 18; ++i)
            if (L.Name[size_t(i)] == "Qty")
                return i;
        return -1;
    }();
    ASSERT_GE(q, 0);
    std::swap(L.Name[size_t(q)], L.Name[3]);
    std::swap(L.Width[size_t(q)], L.Width[3]);
    std::swap(L.Visible[size_t(q)], L.Visible[3]);
    env.st.Settings.UseCurrencyFormat = -1;
    // Rarity at a width the user stored, narrower than its caption.
    for (size_t i = 0; i < 18; ++i)
        if (L.Name[i] == "Rarity")
            L.Width[i] = 210;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"A", "AB", 1, 0}});
    w.load(1, deck);
    DataGrid* g = PaneOfGrid(m, 1).Grid();
    // The built-in width of Sideboard (372 twips) is widened to its
    // caption; the width the user stored stays.
    GridColumnRef sideboard = g->Column(g->ColumnIndexOf("Sideboard"));
    EXPECT_GT(sideboard.Width(), 372);
    EXPECT_GE(sideboard.Width(), sideboard.CaptionWidth());
    EXPECT_EQ(std::lround(g->Column(g->ColumnIndexOf("Rarity")).Width()), 210);
    EXPECT_EQ(PaneOfGrid(m, 1).QtyColumn(), 3);
    EXPECT_EQ(g->Column(3).DataField(), "Qty");
    EXPECT_EQ(g->Column(3).DataType(), ColumnType::Long);
    EXPECT_EQ(g->Column(3).Alignment(), ColumnAlignment::Left);
    const int value = g->ColumnIndexOf("Value");
    EXPECT_EQ(g->Column(value).DataType(), ColumnType::Currency);
    EXPECT_EQ(g->Column(value).Alignment(), ColumnAlignment::Right);
    for (int i = 0; i < g->Cols(); ++i)
        EXPECT_EQ(g->Column(i).Position(), i);

    const QString master = makeMaster(env.st, env.file("m.mdb"), 2);
    w.load(2, master);
    EXPECT_EQ(PaneOfGrid(m, 2).QtyColumn(), -1);
    const int pic = PaneOfGrid(m, 2).Grid()->ColumnIndexOf("Picture");
    EXPECT_EQ(PaneOfGrid(m, 2).Grid()->Column(pic).Style(), ColumnStyle::EditButton);
    const int seq = PaneOfGrid(m, 2).Grid()->ColumnIndexOf("Seq");
    EXPECT_EQ(PaneOfGrid(m, 2).Grid()->Column(seq).Alignment(), ColumnAlignment::Right);
    EXPECT_EQ(PaneOfGrid(m, 2).Grid()->SplitterPos(), env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Master)]);

    // The arrangement made in the grid is read back into the deck layout.
    const int name = g->ColumnIndexOf("Name");
    const int note = g->ColumnIndexOf("Note");
    g->Column(name).SetPosition(2);
    g->Column(note).SetVisible(false);
    PaneOfGrid(m, 1).SaveLayout();
    EXPECT_EQ(L.Name[2], "Name");
    const int notePos = g->Column(note).Position();
    EXPECT_EQ(L.Name[size_t(notePos)], "Note");
    EXPECT_EQ(L.Visible[size_t(notePos)], 0);
    EXPECT_EQ(L.Visible[2], -1);

    // The next load of a deck shows the same arrangement.
    const QString deck2 = makeDeck(env.st, env.file("deck2.mdb"), {{"B", "AB", 1, 0}});
    w.load(1, deck2);
    EXPECT_EQ(g->Column(g->ColumnAtPosition(2)).DataField(), "Name");
    EXPECT_FALSE(g->Column(g->ColumnIndexOf("Note")).Visible());

    // An empty grid is not saved.
    w.load(1, makeInventory(env.st, env.file("inv.mdb"), {{"A", "AB", 1, 0}}));
    const ColumnLayout before = env.st.ColumnSettings[KindIndex(DatabaseKind::Inventory)];
    SlotOfGrid(env.st, 1).Close();
    PaneOfGrid(m, 1).SaveLayout();
    EXPECT_EQ(env.st.ColumnSettings[KindIndex(DatabaseKind::Inventory)].Name, before.Name);
}

TEST(MainWindow, RecentFilesMenuLoadsTheFile)
{
    Env env;
    Window w(env);
    Main& m = *w.main;
    const QString a = makeDeck(env.st, env.file("a.mdb"), {{"A", "AB", 2, 0}});
    const QString b = makeInventory(env.st, env.file("b.mdb"), {{"B", "AB", 3, 0}});
    w.load(1, a);
    w.load(2, b);
    EXPECT_TRUE(m.MenuItem("mnuRecent0")->isVisible());
    EXPECT_EQ(m.MenuItem("mnuRecent1")->text(), "&1  " + b);
    EXPECT_EQ(m.MenuItem("mnuRecent2")->text(), "&2  " + a);
    EXPECT_FALSE(m.MenuItem("mnuRecent3")->isVisible());

    // Both grids hold files: the active one takes it.
    m.ActivateGrid(PaneOfGrid(m, 2));
    m.MenuItem("mnuRecent2")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(SlotOfGrid(env.st, 2).Path(), a);
    EXPECT_TRUE(PaneOfGrid(m, 2).Grid()->Caption().endsWith(a));
    EXPECT_EQ(w.label(2), " 2 Cards + 0 SB");
}

TEST(MainWindow, ResizeKeepsTheTopPane)
{
    Env env;
    Window w(env);
    Main& m = *w.main;
    m.resize(800, 600);
    QApplication::processEvents();
    const int total = m.BigElastic()->height();
    m.BigElastic()->setSizes({1, total - 1});
    m.KeepTopPane();
    const double tpp = m.TwipsPerPixelY();
    EXPECT_GE(m.BigElastic()->sizes()[0] * tpp, 100 - tpp);
}

TEST(MainWindow, AStoredFilterThatRunsForeverIsCancelledQuietlyAndTheFileStaysLoaded)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 0}, {"Bravo", "AB", 4, 0}});
    // It passes the read-only guard, and would never end.
    const QString endless = QStringLiteral(
        "WHERE Qty IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)");
    env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Deck)] = endless;
    env.st.Settings.SortDeckDBs = 1;  // a deck then opens through its filter
    QueryProgress progress(env.ui, 0);
    QueryWatchInstall install(&progress);
    QStringList shown;
    env.ui.Box.OnStep = [&](int) {
        if (env.ui.Box.IsLoaded() && env.ui.Box.ButtonCaption() == QLatin1String("Cancel")) {
            shown << env.ui.Box.Text();
            env.ui.Box.ButtonClicked();
        }
    };

    w.load(1, deck);

    EXPECT_TRUE(shown.contains(QueryProgress::Text()));
    EXPECT_FALSE(env.ui.Box.IsLoaded());
    // The user's own stop is no error: nothing is told.
    for (const auto& m : env.ui.Messages)
        ADD_FAILURE() << "told: " << m.Prompt.toStdString();
    // The file is shown without the filter, which stays stored.
    EXPECT_EQ(SlotOfGrid(env.st, 1).Path(), deck);
    EXPECT_EQ(w.grid(1)->Rows(), 2);
    EXPECT_EQ(env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Deck)], endless);
}

// The card-count label of a master list in the real window: counted with the
// grid's own rows right after they are selected, and from the file once the
// file changed under the grid, another selection was made or another file
// was loaded.
TEST(MainWindow, CardCountFollowsTheFileAndTheSelection)
{
    Env env;
    Window w(env);
    const QString master = makeMaster(env.st, env.file("master.mdb"), 30);
    w.load(2, master);
    ASSERT_EQ(w.grid(2)->Rows(), 30);
    EXPECT_EQ(SlotOfGrid(env.st, 2).Count(), 30);
    const QString thirty = w.label(2);

    // Rows deleted by another connection: the grid still shows its rows,
    // the count is the file's.
    {
        DatabasePtr db = OpenDatabase(master);
        db->Execute("DELETE FROM Cards WHERE [Seq] <= 10");
        db->Close();
    }
    EXPECT_TRUE(CountCards(env.st, SlotOfGrid(env.st, 2), QString()));
    EXPECT_EQ(w.grid(2)->Rows(), 30);
    EXPECT_EQ(SlotOfGrid(env.st, 2).Count(), 20);
    EXPECT_NE(w.label(2), thirty);
    EXPECT_TRUE(SelectRecordsTold(env.st, 2, QString()));
    EXPECT_TRUE(CountCards(env.st, SlotOfGrid(env.st, 2), QString()));
    EXPECT_EQ(w.grid(2)->Rows(), 20);
    EXPECT_EQ(SlotOfGrid(env.st, 2).Count(), 20);

    // A search condition, then the count of another one.
    EXPECT_TRUE(SelectRecordsTold(env.st, 2, "[Seq] > 25"));
    EXPECT_TRUE(CountCards(env.st, SlotOfGrid(env.st, 2), "[Seq] > 25"));
    EXPECT_EQ(w.grid(2)->Rows(), 5);
    EXPECT_EQ(SlotOfGrid(env.st, 2).Count(), 5);
    EXPECT_TRUE(CountCards(env.st, SlotOfGrid(env.st, 2), "[Seq] > 20"));
    EXPECT_EQ(SlotOfGrid(env.st, 2).Count(), 10);

    // Another master list loaded into the grid.
    w.load(2, makeMaster(env.st, env.file("other.mdb"), 7));
    EXPECT_EQ(SlotOfGrid(env.st, 2).Count(), 7);
    EXPECT_TRUE(env.ui.Messages.empty());
}

// A large master list in the top grid with none, one or two columns
// frozen: the rows dragged far down, a click on the first cell of a row
// shown (in the frozen pane while columns are frozen) takes that row, and
// a right click on a row selector takes its row through the window's own
// mouse handler and hit test.
TEST(MainWindow, ClicksFarDownInALargeMasterGridTakeTheirRows)
{
    Env env;
    const QString master = makeMaster(env.st, env.file("master.mdb"), 3000);
    for (int fixed : {0, 1, 2}) {
        SCOPED_TRACE(fixed);
        Window w(env);
        env.st.Settings.FixedColumns[KindIndex(DatabaseKind::Master)] = int16_t(fixed);
        w.load(1, master);
        DataGrid* g = w.grid(1);
        ASSERT_EQ(g->Rows(), 3000);
        ASSERT_EQ(g->SplitterPos(), fixed);
        const int first = g->ColumnAtPosition(0);
        QTableView* pane = fixed > 0 ? g->FrozenView() : g->View();
        ASSERT_EQ(g->View()->isColumnHidden(first), fixed > 0);

        g->RowScrollBar()->setValue(2500);  // the scroll bar dragged
        QApplication::processEvents();
        ASSERT_EQ(g->FirstRow(), g->RowBookmark(2500));
        ASSERT_GE(g->VisibleRows(), 3);
        const QPoint at = pane->viewport()->mapFrom(g, g->ShowCell(2502, first).center());
        ASSERT_EQ(g->FirstRow(), g->RowBookmark(2500));
        EXPECT_EQ(pane->indexAt(at).data().toString(), g->Model()->Text(2502, first));
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
        EXPECT_EQ(g->Row(), 2502);
        EXPECT_EQ(g->Col(), first);
        EXPECT_EQ(PaneOfGrid(*w.main, 1).Slot().Records().Recordset()->Value("Name").toString(), "Card 02503");

        QHeaderView* selectors = g->RowSelectors();
        QTest::mouseClick(selectors->viewport(), Qt::RightButton, {}, QPoint(4, g->RowTop(2500) + 3));
        QApplication::processEvents();
        EXPECT_EQ(g->Row(), 2500);
        EXPECT_EQ(PaneOfGrid(*w.main, 1).Slot().Records().Recordset()->Value("Name").toString(), "Card 02501");
    }
}

namespace {
// A key pressed and let go, handed to a window as the window system hands
// it (QTest's keys for a window run the event loop after each).
void windowKey(QWindow* window, Qt::Key key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &release);
}

// File > Open with the real chooser (Ctrl+O), the file's name typed into
// its file box and Return while the box's completer has its list up: the
// main window is the active window afterwards, the keyboard focus is in the
// grid that shows the file, and Ctrl+1 or Ctrl+2 reaches the window at once.
// The keys are handed to the chooser's window as the window system hands a
// user's, so that once the completer's list is up it takes them and hands
// them on; the list closes only with the chooser, after its exec returned.
// Qt ignores a change of the active window while a list like it is up: an
// event loop run in that gap (a processEvents after exec) takes the window
// manager's focus change there and leaves no window active. On an X server
// the test makes that change certain to be waiting: as the chooser finishes,
// it waits until the window manager has given the main window the focus.
void openATypedPathInTheRealChooser()
{
    mwtest::Env env;
    auto* box = new DialogBoxProgress();
    QtUiServices qtUi{std::unique_ptr<ProgressBox>(box)};
    env.st.Ui = &qtUi;
    mwtest::Window w(env);
    qtUi.SetOwner(w.main.get());
    box->SetOwner(w.main.get());
    const QString deck = mwtest::makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 1, 0}, {"Bravo", "AB", 2, 0}});
    const QString folder = QFileInfo(deck).absolutePath();
    const QString fileName = QFileInfo(deck).fileName();
    w.main->activateWindow();
    PaneOfGrid(*w.main, 1).Grid()->SetGridFocus();
    ASSERT_TRUE(qvtest::waitUntil([&] { return QApplication::activeWindow() == w.main.get(); }));

    bool typed = false;
    bool focusMoved = !qvtest::OnXServer();
    QTimer::singleShot(0, [&] {
        QPointer<QFileDialog> chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* files = chooser->findChild<QFileSystemModel*>();
        ASSERT_TRUE(name && name->completer() && files);
        chooser->setDirectory(folder);
        // The user types once the chooser has the focus and lists the folder.
        const auto listed = [&] {
            const QModelIndex dir = files->index(folder);
            for (int r = 0; r < files->rowCount(dir); ++r)
                if (files->index(r, 0, dir).data().toString() == fileName)
                    return true;
            return false;
        };
        ASSERT_TRUE(qvtest::waitUntil([&] { return chooser && QApplication::activeWindow() == chooser && listed(); }));
        for (const QChar c : fileName)
            windowKey(chooser->windowHandle(), QTest::asciiToKey(c.toLatin1()), QString(c));
        typed = name->text() == fileName;
        ASSERT_TRUE(qvtest::waitUntil([&] { return chooser && name->completer()->popup()->isVisible(); }));
        if (qvtest::OnXServer())
            QObject::connect(chooser, &QDialog::finished, [&] { focusMoved = qvtest::waitForXFocusOn(*w.main); });
        windowKey(chooser->windowHandle(), Qt::Key_Return, QStringLiteral("\r"));
        if (chooser && chooser->isVisible()) {
            ADD_FAILURE() << "Return left the chooser open";
            chooser->reject();
        }
    });
    QTest::keyClick(w.main.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(typed);
    ASSERT_TRUE(focusMoved);
    // Until the window system has given the main window the focus and the
    // completer's list is gone.
    ASSERT_TRUE(qvtest::waitUntil([&] {
        return QGuiApplication::focusWindow() == w.main->windowHandle() && !QApplication::activePopupWidget();
    }));

    const int shown = SlotOfGrid(env.st, 1).Path() == deck ? 1 : 2;
    ASSERT_EQ(SlotOfGrid(env.st, shown).Path(), deck);
    EXPECT_EQ(QApplication::activeWindow(), w.main.get());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && PaneOfGrid(*w.main, shown).Grid()->isAncestorOf(focus))
        << (focus ? focus->metaObject()->className() : "no focus widget");
    // Ctrl+1 and Ctrl+2 take the focus to the other grid at once.
    const int other = 3 - shown;
    QTest::keyClick(w.main->windowHandle(), other == 1 ? Qt::Key_1 : Qt::Key_2, Qt::ControlModifier);
    focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && PaneOfGrid(*w.main, other).Grid()->isAncestorOf(focus));
    w.main->close();
}
} // namespace

TEST(MainWindow, OpeningATypedPathInTheRealChooserLeavesTheFocusInTheGrid)
{
    if (qvtest::UnderThreadSanitizer())
        GTEST_SKIP() << "the real chooser lists the folder on Qt's own threads";
    // Also where a window manager activates windows, later, by events of
    // its own.
    qvtest::AlsoRunOnDesktops({{1, 1280, 1024, QMargins(1, 20, 1, 5), 24}});
    openATypedPathInTheRealChooser();
}

// The same on a real X server with a window manager: Qt's own platform,
// whose focus changes come as the window manager makes them.
TEST(MainWindow, OpeningATypedPathOnAnXServerLeavesTheMainWindowActive)
{
    if (qvtest::UnderThreadSanitizer())
        GTEST_SKIP() << "the real chooser lists the folder on Qt's own threads";
    if (!qvtest::OnXServer()) {
        if (!qvtest::XServerAtHand())
            GTEST_SKIP() << "Xvfb and openbox are not installed";
        qvtest::RunOnXServer();
        return;
    }
    openATypedPathInTheRealChooser();
}
