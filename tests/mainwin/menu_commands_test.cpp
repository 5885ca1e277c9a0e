#include "mainwin/menus_fixture.h"

#include "app/services.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/schema_check.h"
#include "support/planted_schema.h"
#include "support/test_support.h"
#include "db/database_kind.h"
#include "db/record_selection.h"
#include "mainwin/ui/menu_commands.h"
#include "mainwin/ui/move_row.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace mwtest;

using Fixture = MenuFixture;

TEST(MoveRow, EndsOnlyBeepAndNullsTravelWithTheirCard)
{
    Fixture f;
    AppState& st = f.env.st;
    st.Settings.Sound = -1;
    const QString deck =
        makeDeck(st, f.env.file("deck.mdb"), {{"First", "AB", 1, 0}, {"Second", "AB", 2, 0}, {"Third", "AB", 3, 1}});
    // The first card has no Value and no PrintFormat; the others have both.
    insertRows(deck, "UPDATE Cards SET [Value] = NULL, PrintFormat = NULL, Note = NULL WHERE Name = 'First'", {{}});
    insertRows(deck, "UPDATE Cards SET Note = '' WHERE Name = 'Second'", {{}});
    f.w.load(1, deck);
    DataGrid* g = f.w.grid(1);

    // Move Up on the first row and Move Down on the last only beep.
    f.w.current(1, 0, "Name");
    g->SelBookmarksClear();
    MoveRow(*f.w.main, 1, -1);
    EXPECT_EQ(f.env.ui.BeepCount, 1);
    f.w.current(1, 2, "Name");
    g->SelBookmarksClear();
    MoveRow(*f.w.main, 1, +1);
    EXPECT_EQ(f.env.ui.BeepCount, 2);
    EXPECT_EQ(column(deck, "Name"), (QStringList{"First", "Second", "Third"}));
    EXPECT_TRUE(f.env.ui.Messages.empty());

    // Down twice: the card goes to the bottom, its Nulls with it.
    f.w.current(1, 0, "Name");
    g->SelBookmarksClear();
    MoveRow(*f.w.main, 1, +1);
    EXPECT_EQ(column(deck, "Name"), (QStringList{"Second", "First", "Third"}));
    EXPECT_EQ(g->SelBookmarkCount(), 1);
    EXPECT_EQ(g->SelBookmark(0), g->RowBookmark(1));
    EXPECT_EQ(g->Row(), 1);
    MoveRow(*f.w.main, 1, +1);
    EXPECT_EQ(column(deck, "Name"), (QStringList{"Second", "Third", "First"}));
    EXPECT_EQ(column(deck, "Value"), (QStringList{"0", "0", "<null>"}));
    EXPECT_EQ(column(deck, "PrintFormat"), (QStringList{"NF", "NF", "<null>"}));
    EXPECT_EQ(column(deck, "Qty"), (QStringList{"2", "3", "1"}));
    EXPECT_EQ(column(deck, "Sideboard"), (QStringList{"0", "1", "0"}));
    // A Null in a text field that takes empty texts comes back empty.
    EXPECT_EQ(column(deck, "Note"), (QStringList{"", "", ""}));

    // Two selected rows are refused.
    select(g, {0, 1});
    MoveRow(*f.w.main, 1, -1);
    EXPECT_EQ(f.env.prompts().back(), "Can only move 1 row at a time");
}

TEST(MoveRow, AFailedWriteLeavesBothRows)
{
    Fixture f;
    AppState& st = f.env.st;
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {{"First", "AB", 1, 0}, {"Second", "AB", 2, 0}});
    f.w.load(2, deck);
    DataGrid* g = f.w.grid(2);
    // A Qty cell showing a number the field cannot hold makes the first write fail.
    f.w.current(2, 0, "Qty");
    g->SelBookmarksClear();
    st.Slots.QtyColumn[2] = g->ColumnIndexOf("Name"); // the "quantity" read is then 0
    insertRows(deck, "UPDATE Cards SET Name = '99999' WHERE Name = 'First'", {{}});
    g->Refresh();
    st.Slots.QtyColumn[2] = g->ColumnIndexOf("Name");
    MoveRow(*f.w.main, 2, +1);
    EXPECT_EQ(column(deck, "Name"), (QStringList{"99999", "Second"}));
    EXPECT_EQ(column(deck, "Qty"), (QStringList{"1", "2"}));
    ASSERT_FALSE(f.env.ui.Messages.empty());
    EXPECT_TRUE(f.env.prompts().back().startsWith("The row could not be moved"));

    // Empty slot and empty file.
    st.Slots.DBName[1].clear();
    MoveRow(*f.w.main, 1, -1);
    EXPECT_EQ(f.env.prompts().back(), "No card list defined");
    f.w.load(1, makeDeck(st, f.env.file("empty.mdb"), {}));
    MoveRow(*f.w.main, 1, -1);
    EXPECT_EQ(f.env.prompts().back(), "Database contains no records");
}

TEST(EditMenu, DeleteRowAndSelectAll)
{
    Fixture f;
    AppState& st = f.env.st;
    std::vector<Row> rows;
    for (int i = 0; i < 12; ++i)
        rows.push_back({QStringLiteral("Card %1").arg(i, 2, 10, QLatin1Char('0')), "AB", 1, 0});
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), rows);
    f.w.load(1, deck);
    DataGrid* g = f.w.grid(1);
    g->SetAllowDelete(true);
    g->SetDeleteConfirmation({});
    g->SetGridFocus();
    QApplication::processEvents();
    st.ActiveGrid = 1;

    // One selected row: that row goes, even with the current row elsewhere.
    select(g, {3});
    f.w.current(1, 7, "Name");
    EditMenuItem(*f.w.main, 5);
    QStringList names = column(deck, "Name");
    EXPECT_EQ(names.size(), 11);
    EXPECT_FALSE(names.contains("Card 03"));
    EXPECT_TRUE(names.contains("Card 07"));
    // No selection: the current row.
    g->SelBookmarksClear();
    f.w.current(1, 0, "Name");
    EditMenuItem(*f.w.main, 5);
    EXPECT_FALSE(column(deck, "Name").contains("Card 00"));
    // Three selected rows: all three.
    select(g, {0, 2, 4});
    EditMenuItem(*f.w.main, 5);
    EXPECT_EQ(column(deck, "Name").size(), 7);

    // Select All takes every row and leaves the last one current.
    f.w.load(1, deck);
    g->SetGridFocus();
    QApplication::processEvents();
    EditMenuItem(*f.w.main, 7);
    EXPECT_EQ(g->SelBookmarkCount(), 7);
    EXPECT_EQ(g->Row(), 6);
}

TEST(EditMenu, ClipboardCommandsInASearchBox)
{
    Fixture f;
    QLineEdit* box = f.w.main->DBSearch(1);
    box->setFocus();
    QApplication::processEvents();
    if (QApplication::focusWidget() != box)
        GTEST_SKIP() << "no focus on this platform";
    box->setText("Shockwave");
    box->setSelection(0, 5);
    EditMenuItem(*f.w.main, 3);
    EXPECT_EQ(QApplication::clipboard()->text(), "Shock");
    box->setSelection(5, 4);
    EditMenuItem(*f.w.main, 2);
    EXPECT_EQ(box->text(), "Shock");
    EXPECT_EQ(QApplication::clipboard()->text(), "wave");
    box->setCursorPosition(0);
    EditMenuItem(*f.w.main, 4);
    EXPECT_EQ(box->text(), "waveShock");
    // Delete Row and Select All do nothing outside a grid.
    EditMenuItem(*f.w.main, 7);
    EXPECT_EQ(box->text(), "waveShock");
}

TEST(FileMenu, OpenAndRecentChooseTheTargetGrid)
{
    Fixture f;
    AppState& st = f.env.st;
    const QString a = makeDeck(st, f.env.file("a deck.mdb"), {{"A", "AB", 1, 0}});
    const QString b = makeDeck(st, f.env.file("b.mdb"), {{"B", "AB", 1, 0}});
    const QString c = makeDeck(st, f.env.file("c.mdb"), {{"C", "AB", 1, 0}});
    st.ActiveGrid = 2;
    // Only the bottom grid loaded: the top grid.
    f.w.load(2, a);
    f.env.ui.OpenFileAnswers.push_back(b);
    f.w.main->MenuItem("mnuOpenDB")->trigger();
    EXPECT_EQ(st.Slots.DBName[1], b);
    // Both loaded: the active grid.
    st.ActiveGrid = 2;
    f.env.ui.OpenFileAnswers.push_back(c);
    f.w.main->MenuItem("mnuOpenDB")->trigger();
    EXPECT_EQ(st.Slots.DBName[2], c);
    EXPECT_EQ(st.Slots.DBName[1], b);
    // A recent file whose path has blanks, with the top grid empty: the top grid.
    CloseDatabaseCommand(*f.w.main); // active grid 2
    st.ActiveGrid = 1;
    CloseDatabaseCommand(*f.w.main);
    f.w.load(2, c);
    f.w.main->UpdateRecentMenu();
    int item = 0;
    for (int n = 1; n <= 5; ++n)
        if (f.w.main->MenuItem(QStringLiteral("mnuRecent%1").arg(n))->text().mid(4) == a)
            item = n;
    ASSERT_NE(item, 0);
    st.ActiveGrid = 2;
    f.w.main->MenuItem(QStringLiteral("mnuRecent%1").arg(item))->trigger();
    EXPECT_EQ(st.Slots.DBName[1], a);
    EXPECT_EQ(st.Slots.DBName[2], c);
}

// Files File > Open refuses: each is told in one message that names why
// (the layer's reason, the kind test's, the engine's) and is left exactly as
// it was, without a journal or log beside it.
TEST(FileMenu, ARefusedFileIsToldOnceAndLeftAsItWas)
{
    struct Case {
        const char* what;
        std::function<void(AppState& st, const QString& path)> make;
        QString (*told)(const QString& path);
    };
    const Case cases[] = {
        {"another program's database",
         [](AppState&, const QString& p) { qvtest::Plant(p, "CREATE TABLE Scores (a, b); INSERT INTO Scores VALUES (1, 2)"); },
         [](const QString& p) { return "Can't open Database \"" + p + "\""; }},
        {"a Cards table of no known layout",
         [](AppState&, const QString& p) {
             qvtest::Plant(p, "CREATE TABLE Cards (Qty SMALLINT, Sell SMALLINT); INSERT INTO Cards VALUES (1, 2)");
         },
         [](const QString& p) { return "Can't open Database \"" + p + "\"\rDatabase, " + p + ", is not a Quorvane database"; }},
        {"a view named like a table",
         [](AppState& st, const QString& p) {
             makeDeck(st, p, {{"A", "AB", 1, 0}});
             qvtest::Plant(p, "CREATE TABLE Hidden AS SELECT * FROM Info; DROP TABLE Info; CREATE VIEW Info AS SELECT * FROM Hidden");
         },
         [](const QString& p) { return "Can't open Database \"" + p + "\"\r" + dao::ReadInPlaceMessage(p, {"view \"Info\""}); }},
        {"a damaged header",
         [](AppState& st, const QString& p) {
             makeDeck(st, p, {{"A", "AB", 1, 0}});
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("not a database!!");
         },
         [](const QString& p) { return "Can't open Database \"" + p + "\"\rUnrecognized database format '" + p + "'."; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        AppState& st = f.env.st;
        // As the program tells the notices of the layer.
        dao::SetOpenNotice([&st](const QString& why) { ShowMessage(st, why, msgstyle::Exclamation); });
        const QString deck = makeDeck(st, f.env.file("deck.mdb"), {{"A", "AB", 1, 0}});
        f.w.load(1, deck);
        const QString path = f.env.file("refused.mdb");
        c.make(st, path);
        const QByteArray before = qvtest::readFile(path);
        f.env.ui.Messages.clear();
        f.env.ui.OpenFileAnswers.push_back(path);
        f.w.main->MenuItem("mnuOpenDB")->trigger();
        dao::SetOpenNotice({});
        EXPECT_EQ(f.env.prompts(), std::vector<QString>{c.told(path)});
        EXPECT_EQ(qvtest::readFile(path), before);
        EXPECT_EQ(QDir(f.env.file("")).entryList({"refused.mdb*"}, QDir::Files | QDir::Hidden), QStringList{"refused.mdb"});
        EXPECT_EQ(st.Slots.DBName[1], deck);
        EXPECT_TRUE(st.Slots.DBName[2].isEmpty());
    }
}

TEST(FileMenu, CloseLeavesNoDatabase)
{
    Fixture f;
    AppState& st = f.env.st;
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {{"A", "AB", 3, 0}});
    f.w.load(1, deck);
    st.ActiveGrid = 1;
    bool cleared = false;
    f.w.main->IsManaCurveOpen = [] { return true; };
    f.w.main->OnRedrawManaCurve = [&](bool clear) { cleared = clear; };
    f.w.main->MenuItem("mnuCloseDB")->trigger();
    EXPECT_EQ(st.Slots.DBName[1], "");
    EXPECT_EQ(f.w.grid(1)->Caption(), "(no database)");
    EXPECT_EQ(f.w.grid(1)->Rows(), 0);
    EXPECT_EQ(f.w.grid(1)->Mode(), DataGrid::DataMode::Unbound);
    EXPECT_EQ(f.w.label(1), " No Cards");
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(st.Slots.DBHandle[1]);
    // Again: nothing happens.
    cleared = false;
    f.w.main->MenuItem("mnuCloseDB")->trigger();
    EXPECT_FALSE(cleared);
    // The file can be replaced now that nothing holds it.
    EXPECT_TRUE(QFile::remove(deck));
}

TEST(FileMenu, CreateDeckNewOverADeckAndOverAnInventory)
{
    Fixture f;
    AppState& st = f.env.st;
    st.ActiveGrid = 1;
    st.Paths.SortOrder[1] = "[Name]";
    st.Paths.SelectFilter[1] = "[Qty] > 0";

    // A new deck.
    const QString fresh = f.env.file("fresh.mdb");
    f.env.ui.SaveFileAnswers.push_back(fresh);
    f.w.main->MenuItem("mnuCreateDB1")->trigger();
    EXPECT_EQ(f.env.ui.LastSaveRequest.Title, "Choose a Deck to create");
    EXPECT_EQ(GetDBKind(st, fresh), Deck);
    EXPECT_EQ(st.Slots.DBName[1], fresh);
    EXPECT_EQ(st.RecentFiles[1], fresh);
    EXPECT_EQ(st.Paths.SortOrder[1], "");
    EXPECT_EQ(st.Paths.SelectFilter[1], "");
    EXPECT_EQ(f.w.label(1), " No Cards + 0 SB");

    // Over an existing deck that the bottom grid shows: nothing is created,
    // the rows stay, and the bottom grid keeps showing it.
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {{"A", "AB", 3, 0}, {"B", "AB", 2, 0}});
    f.w.load(2, deck);
    f.env.ui.SaveFileAnswers.push_back(deck);
    st.ActiveGrid = 1;
    f.w.main->MenuItem("mnuCreateDB1")->trigger();
    EXPECT_EQ(st.Slots.DBName[1], deck);
    EXPECT_EQ(st.Slots.DBName[2], deck);
    EXPECT_EQ(f.w.grid(1)->Rows(), 2);
    EXPECT_EQ(f.w.grid(2)->Rows(), 2);
    EXPECT_EQ(st.Slots.GridCardCount[1], 5);

    // Over an existing inventory: loaded as the inventory it is.
    const QString inv = makeInventory(st, f.env.file("inv.mdb"), {{"C", "AB", 4, 0}});
    f.env.ui.SaveFileAnswers.push_back(inv);
    f.w.main->MenuItem("mnuCreateDB1")->trigger();
    EXPECT_EQ(st.Slots.DBName[1], inv);
    EXPECT_EQ(st.Slots.DBKind[1], Inventory);
    EXPECT_EQ(f.w.grid(1)->Rows(), 1);
    EXPECT_EQ(column(inv, "Qty"), QStringList{"4"});

    // Over a file that is no card database: refused, nothing loaded.
    const QString junk = f.env.file("junk.mdb");
    qvtest::writeFile(junk, "not a database");
    f.env.ui.SaveFileAnswers.push_back(junk);
    f.w.main->MenuItem("mnuCreateDB1")->trigger();
    EXPECT_EQ(st.Slots.DBName[1], inv);
    EXPECT_EQ(qvtest::readFile(junk), QByteArray("not a database"));
    EXPECT_TRUE(f.env.prompts().back().contains("is not a Quorvane database"));
    // A database whose Cards table is of no known layout: the message once.
    const QString other = f.env.file("other.mdb");
    {
        DatabasePtr db = CreateDatabase(other);
        db->Execute("CREATE TABLE Cards (Foo TEXT, Bar TEXT)");
        db->Close();
    }
    for (const char* item : {"mnuCreateDB1", "mnuCreateInv"}) {
        f.env.ui.Messages.clear();
        f.env.ui.SaveFileAnswers.push_back(other);
        f.w.main->MenuItem(item)->trigger();
        EXPECT_EQ(f.env.prompts(), std::vector<QString>{"Database, " + other + ", is not a Quorvane database"}) << item;
        EXPECT_EQ(st.Slots.DBName[1], inv) << item;
    }

    // A cancelled chooser does nothing.
    f.w.main->MenuItem("mnuCreateInv")->trigger();
    EXPECT_EQ(f.env.ui.LastSaveRequest.Title, "Choose an Inventory List to create or append to");
    EXPECT_EQ(st.Slots.DBName[1], inv);
}
