/*
 * Checks how recordsets opened on one small card table move, find, seek, edit and keep their
 * members, for table, dynaset and computed sets. Each test starts from a fresh database holding
 * the same six rows, and Qty runs from 1 to 6 in stored order, so a Qty value tells which row a
 * set stands on. Most expectations are lists of Qty collected by a helper that walks a set from
 * first row to last. Expected failures are caught as error numbers through errorOf.
 */
#include "dao_test_util.h"

#include "platform/dao/jet_sql.h"
#include "support/test_support.h"

using daotest::errorOf;

namespace {

// Key order by Name, then Edition, gives the Qty values 6, 2, 5, 3, 1, 4. The expected numbers in
// the tests rest on these rows, so a change to one of them shifts results throughout.
struct CardsFixture : ::testing::Test {
    qvtest::TempDir dir;
    DatabasePtr db;
    void SetUp() override
    {
        db = CreateDatabase(dir.file("m.mdb"));
        // A non-unique index, so equal keys can exist (as in an inventory).
        db->AppendTableDef(daotest::cardsDef(false));
        // The index is called PrimaryKey but accepts equal keys: Giant Growth LEA is stored twice,
        // as Qty 2 and Qty 5.
        db->AppendIndex("Cards", {"PrimaryKey", "Name;Edition", false, false});
        auto rs = db->OpenRecordset("Cards", RecordsetType::Table);
        // Stored order differs from key order; two rows share a key.
        daotest::addCard(*rs, "Serra Angel", "LEB", 1);
        daotest::addCard(*rs, "Giant Growth", "LEA", 2);
        daotest::addCard(*rs, "Serra Angel", "LEA", 3);
        daotest::addCard(*rs, "Shivan Dragon", "LEA", 4);
        daotest::addCard(*rs, "Giant Growth", "LEA", 5);
        daotest::addCard(*rs, "Ankh of Mishra", "LEA", 6);
    }
};

// Lists Qty in the set's own order. It moves the current row and leaves a set that has rows at
// Eof, so a caller must reposition before it reads a value. An empty set, where Bof and Eof are
// both true, returns an empty list without any move.
QList<int> qtys(Recordset& rs)
{
    QList<int> out;
    if (rs.Bof() && rs.Eof())
        return out;
    rs.MoveFirst();
    while (!rs.Eof()) {
        out << rs.Value("Qty").toInt();
        rs.MoveNext();
    }
    return out;
}

TEST_F(CardsFixture, TableOrderIsStoredOrderUntilAnIndexIsSet)
{
    auto rs = db->OpenRecordset("Cards", RecordsetType::Table);
    EXPECT_EQ(rs->Value("Qty").toInt(), 1);  // opened on the first stored row
    EXPECT_EQ(qtys(*rs), QList<int>({1, 2, 3, 4, 5, 6}));
    // The walk above ended at Eof, so the next read also shows that setting an index puts the set
    // on the first row of the new order.
    rs->SetIndex("PrimaryKey");
    EXPECT_EQ(rs->Value("Qty").toInt(), 6);  // first in key order
    EXPECT_EQ(qtys(*rs), QList<int>({6, 2, 5, 3, 1, 4}));
    // An unknown index name raises an error, and the set can still be counted afterwards.
    EXPECT_EQ(errorOf([&] { rs->SetIndex("Nothing"); }), vberr::IndexNotFound);
    EXPECT_EQ(rs->RecordCount(), 6);
}

TEST_F(CardsFixture, SeekForms)
{
    auto rs = db->OpenRecordset("Cards", RecordsetType::Table, RecordsetOption::ReadOnly);
    EXPECT_EQ(errorOf([&] { rs->Seek("=", "x"); }), 3019);  // no index yet
    rs->SetIndex("PrimaryKey");
    // Each case seeks afresh, so its result does not depend on the row the case before it left. A
    // key with fewer values than the index has fields is compared on the leading fields alone: ">"
    // with just Serra Angel passes both of its editions and lands on Shivan Dragon, Qty 4. A text
    // value must match whole, so "Serra" finds nothing with "=".
    struct Case { const char* op; QVariantList keys; int wantQty; };  // 0 = NoMatch
    const Case cases[] = {
        {"=", {"Serra Angel", "LEA"}, 3},
        {"=", {"serra angel", "lea"}, 3},      // case-insensitive keys
        {"=", {"Giant Growth", "LEA"}, 2},     // first of equal keys (stored order)
        {"=", {"Serra Angel"}, 3},             // partial key: first edition in key order
        {"=", {"Serra Angel", "ARN"}, 0},
        {"=", {"Serra"}, 0},
        {">=", {"Serra Angel", "ARN"}, 3},     // the next key
        {">=", {"SERRA"}, 3},
        {">=", {"Serra Angel", "LEC"}, 4},
        {">=", {"Zzz"}, 0},
        {">", {"Serra Angel"}, 4},
        {"<=", {"Giant Growth", "LEA"}, 5},    // last of equal keys
        {"<=", {"Giant Growth", "ZZZ"}, 5},
        {"<", {"Giant Growth"}, 6},
        {"<", {"Aardvark"}, 0},
    };
    for (const Case& c : cases) {
        rs->Seek(c.op, c.keys);
        const QString what = QString("%1 %2").arg(c.op, c.keys.first().toString());
        if (c.wantQty == 0) {
            EXPECT_TRUE(rs->NoMatch()) << what.toStdString();
            // A failed seek leaves no current record, so reading a field raises an error instead
            // of returning the earlier row's value.
            EXPECT_EQ(errorOf([&] { rs->Value("Qty"); }), vberr::NoCurrentRecord) << what.toStdString();
        } else {
            ASSERT_FALSE(rs->NoMatch()) << what.toStdString();
            EXPECT_EQ(rs->Value("Qty").toInt(), c.wantQty) << what.toStdString();
        }
    }
    // Moves go on from the found row in index order.
    rs->Seek("=", QVariantList{"Giant Growth", "LEA"});
    // From Qty 2 the next row is its equal key, Qty 5, and then Serra Angel LEA, Qty 3.
    rs->MoveNext();
    EXPECT_EQ(rs->Value("Qty").toInt(), 5);
    rs->MoveNext();
    EXPECT_EQ(rs->Value("Qty").toInt(), 3);
    // Three values are one more than the index has fields, which is an error and not a plain
    // NoMatch.
    EXPECT_EQ(errorOf([&] { rs->Seek("=", QVariantList{"a", "b", "c"}); }), 3001);
    auto dyn = db->OpenRecordset("SELECT * FROM Cards");
    EXPECT_EQ(errorOf([&] { dyn->Seek("=", "x"); }), vberr::NotSupported);
}

TEST_F(CardsFixture, DynasetKeepsItsMembersAndTakesRowsAddedThroughIt)
{
    auto rs = db->OpenRecordset("SELECT * FROM Cards WHERE Qty > 2 ORDER BY Name, Edition", RecordsetType::Dynaset);
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(qtys(*rs), QList<int>({6, 5, 3, 4}));
    // A row changed so it no longer meets the criteria stays in the set.
    rs->MoveFirst();
    rs->Edit();
    rs->SetValue("Qty", 0);
    rs->Update();
    EXPECT_EQ(rs->Value("Qty").toInt(), 0);
    // A row added by someone else does not join; one added through the set does, at the end.
    db->Execute("INSERT INTO Cards (Name, Edition, Qty) VALUES ('Aether Storm', 'HML', 9)");
    // Zombie has Qty 1 and fails Qty > 2 as well, yet it joins because it was added through this
    // set. The count goes from 4 to 5, with Aether Storm left out.
    daotest::addCard(*rs, "Zombie", "LEA", 1);
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(qtys(*rs), QList<int>({0, 5, 3, 4, 1}));
    // A row deleted through it leaves.
    rs->MoveFirst();
    rs->Delete();
    // The deleted row was at position 0. One move reaches the row that followed it, which has now
    // taken position 0.
    rs->MoveNext();
    EXPECT_EQ(rs->Value("Qty").toInt(), 5);
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    // Running the query again applies the criteria and order afresh: Aether Storm (9) comes in at
    // the top by name, and Zombie (1) drops out.
    rs->Requery();
    EXPECT_EQ(qtys(*rs), QList<int>({9, 5, 3, 4}));
}

TEST_F(CardsFixture, DeletingWalksOnToTheNextRow)
{
    auto rs = db->OpenRecordset("Cards", RecordsetType::Table);
    rs->Delete();  // the row current at open
    rs->MoveNext();
    EXPECT_EQ(rs->Value("Qty").toInt(), 2);
    // A single MoveNext after a delete reaches the next row, so the loop moves once per pass
    // whether it deleted or not. Starting at Qty 2 it removes 2, 4 and 6 and leaves 3 and 5.
    while (!rs->Eof()) {
        if (rs->Value("Qty").toInt() % 2 == 0)
            rs->Delete();
        rs->MoveNext();
    }
    EXPECT_EQ(qtys(*rs), QList<int>({3, 5}));
    EXPECT_EQ(rs->RecordCount(), 2);
}

TEST_F(CardsFixture, WithoutOrderByADynasetListsStoredOrder)
{
    auto rs = db->OpenRecordset("SELECT Name, Qty FROM Cards");
    EXPECT_EQ(qtys(*rs), QList<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rs->FieldCount(), 2);
    EXPECT_EQ(rs->FieldName(1), "Qty");
    EXPECT_EQ(rs->FieldInfo(0).Type, FieldType::Text);
    EXPECT_TRUE(rs->Updatable());
}

TEST_F(CardsFixture, AMoveAbandonsAPendingAddNew)
{
    for (RecordsetType type : {RecordsetType::Table, RecordsetType::Dynaset}) {
        auto rs = db->OpenRecordset(type == RecordsetType::Table ? "Cards" : "SELECT * FROM Cards", type);
        const int before = rs->RecordCount();
        rs->AddNew();
        rs->SetValue("Name", "Never Stored");
        EXPECT_EQ(rs->EditMode(), EditMode::Add);
        rs->MoveNext();
        EXPECT_EQ(rs->EditMode(), EditMode::None);
        // The move has already dropped the new row, so there is nothing left for Update to store.
        EXPECT_EQ(errorOf([&] { rs->Update(); }), vberr::UpdateWithoutEdit);
        EXPECT_EQ(rs->RecordCount(), before);
        // An edit is abandoned the same way.
        rs->MoveFirst();
        rs->Edit();
        rs->SetValue("Qty", 99);
        // Moving away and back makes the last check read the stored row, where Qty is still 1 and
        // not the pending 99.
        rs->MoveLast();
        rs->MoveFirst();
        EXPECT_EQ(rs->Value("Qty").toInt(), 1);
    }
    // A separate query counts in the table itself, which would show a stored row even if the set's
    // own count had missed it.
    EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Cards WHERE Name = 'Never Stored'")->Value(0).toInt(), 0);
}

TEST_F(CardsFixture, MovesPositionsAndBookmarks)
{
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Qty DESC");
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    // Positions 0 to 5 hold Qty 6 down to 1, so three steps from the first row reach Qty 3.
    rs->Move(3);
    EXPECT_EQ(rs->Value("Qty").toInt(), 3);
    const Bookmark b = rs->GetBookmark();
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    // Moving past the last row is allowed once and gives Eof; a further move from there is an
    // error.
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), vberr::NoCurrentRecord);
    // A bookmark brings the set back to its row even from Eof, where there is no current row.
    rs->SetBookmark(b);
    EXPECT_EQ(rs->Value("Qty").toInt(), 3);
    rs->SetAbsolutePosition(1);
    EXPECT_EQ(rs->Value("Qty").toInt(), 5);
    // From position 1 the first step reaches position 0 and the second goes before it, which sets
    // Bof without an error.
    rs->MovePrevious();
    rs->MovePrevious();
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(errorOf([&] { rs->SetBookmark(123456); }), vberr::InvalidBookmark);

    // Paged access does not move the current row.
    rs->MoveFirst();
    EXPECT_EQ(rs->RowAt(2).value(8).toInt(), 4);
    // Ten rows are asked for from position 4, but only positions 4 and 5 exist, so the page holds
    // two.
    const auto page = rs->FetchRows(4, 10);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[1].value(8).toInt(), 1);
    EXPECT_EQ(rs->PositionOf(rs->BookmarkAt(5)), 5);
    // Position 6 is one past the last row and yields NoBookmark rather than an error.
    EXPECT_EQ(rs->BookmarkAt(6), NoBookmark);
    EXPECT_EQ(rs->Value("Qty").toInt(), 6);
}

TEST_F(CardsFixture, FindsWalkTheSetInItsOwnOrder)
{
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Qty");
    rs->FindFirst("[Name] Like \"s*\"");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Value("Qty").toInt(), 1);
    // The search goes on after the current row. In Qty order the names starting with S, in either
    // case, are at 1, 3 and 4.
    rs->FindNext("[Name] Like \"s*\"");
    EXPECT_EQ(rs->Value("Qty").toInt(), 3);
    rs->FindNext("[Name] Like \"s*\"");
    EXPECT_EQ(rs->Value("Qty").toInt(), 4);
    rs->FindNext("[Name] Like \"s*\"");
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(rs->Value("Qty").toInt(), 4);  // the current row stays
    rs->FindLast("[Name] = \"giant growth\"");
    EXPECT_EQ(rs->Value("Qty").toInt(), 5);
    rs->FindPrevious("[Name] = 'Giant Growth'");
    EXPECT_EQ(rs->Value("Qty").toInt(), 2);
    rs->FindPrevious("[Name] = 'Giant Growth'");
    EXPECT_TRUE(rs->NoMatch());
    rs->FindFirst("[Name] = ? And [Edition] = ?", {"Serra Angel", "LEB"});
    EXPECT_EQ(rs->Value("Qty").toInt(), 1);
    // The criteria may join fields: Shivan Dragon and LEA run together make the text compared.
    rs->FindFirst("[Name] & [Edition] = \"Shivan DragonLEA\"");
    EXPECT_EQ(rs->Value("Qty").toInt(), 4);
    EXPECT_EQ(errorOf([&] { rs->FindFirst("[Nope] = 1"); }), vberr::UnknownName);
    auto table = db->OpenRecordset("Cards", RecordsetType::Table);
    EXPECT_EQ(errorOf([&] { table->FindFirst("Qty = 1"); }), vberr::NotSupported);
}

TEST_F(CardsFixture, FindsStayRightAfterTheSetChanged)
{
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name");
    // The first row (Ankh) renamed: it keeps its place at the top of the set.
    rs->Edit();
    rs->SetValue("Name", "Zed");
    rs->Update();
    daotest::addCard(*rs, "Aaa", "X", 7);  // joins at the end
    // By name Zed would now sort last, but the find must answer with the row's place in the set,
    // position 0.
    rs->FindFirst("[Name] Like \"Z*\"");
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    // Ankh of Mishra no longer carries its old name, so the only match is the row added at the
    // end, Qty 7.
    rs->FindFirst("[Name] Like \"A*\"");
    EXPECT_EQ(rs->Value("Qty").toInt(), 7);
    // A change by another handle is seen too.
    auto other = OpenDatabase(db->Name());
    other->Execute("UPDATE Cards SET Name = 'Zz' WHERE Qty = 4");  // Shivan Dragon, the last but one
    auto rs2 = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name");
    // This change comes after rs2 was opened, so the row keeps its place among the Giant Growths,
    // ahead of Zed and Zz. It is therefore the first match although Zy sorts after Zed.
    other->Execute("UPDATE Cards SET Name = 'Zy' WHERE Qty = 2");
    rs2->FindFirst("[Name] Like \"Z*\"");
    EXPECT_EQ(rs2->Value("Qty").toInt(), 2);
}

TEST_F(CardsFixture, FindsInATransactionFollowTheSetsOwnEdits)
{
    // Names in order: Ankh, Giant, Giant, Serra, Serra, Shivan.
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name");
    db->BeginTrans();
    // A field outside the order changed row by row, a find between the edits.
    for (int p = 0; p < 6; ++p) {
        // The new values 0, 10, 20 and so on never equal a Qty still to be edited, so each find by
        // Qty has exactly one match. The find by name must keep giving position 3, the first Serra
        // Angel, whichever rows have been edited.
        rs->SetAbsolutePosition(p);
        rs->Edit();
        rs->SetValue("Qty", 10 * p);
        rs->Update();
        rs->FindFirst("[Qty] = ?", {10 * p});
        EXPECT_EQ(rs->AbsolutePosition(), p);
        rs->FindFirst("[Name] >= ? AND [Name] < ?", {"Serra", "Serrb"});
        EXPECT_EQ(rs->AbsolutePosition(), 3) << "after the edit of row " << p;
    }
    QList<int> found;
    for (rs->FindFirst("[Qty] >= 20"); !rs->NoMatch(); rs->FindNext("[Qty] >= 20"))
        found << rs->AbsolutePosition();
    EXPECT_EQ(found, QList<int>({2, 3, 4, 5}));
    // A renamed row keeps its place: the first name from "S" on is now the
    // set's first row, not where the file's order puts it.
    rs->MoveFirst();
    rs->Edit();
    rs->SetValue("Name", "Zed");
    rs->Update();
    rs->FindFirst("[Name] >= \"S\"");
    EXPECT_EQ(rs->AbsolutePosition(), 0);
    // Position 0 was the renamed row; the next name from "S" on is the first Serra Angel, at
    // position 3.
    rs->FindNext("[Name] >= \"S\"");
    EXPECT_EQ(rs->AbsolutePosition(), 3);
    rs->Close();
    db->Rollback();
    // After the rollback the original names and quantities are back. Ties are ordered by Qty here,
    // so Serra Angel gives 1 before 3.
    EXPECT_EQ(qtys(*db->OpenRecordset("SELECT * FROM Cards ORDER BY Name, Qty")), QList<int>({6, 2, 5, 1, 3, 4}));
}

TEST_F(CardsFixture, FindsThatAnIndexCanServeUseIt)
{
    // The set is ordered by Qty, which the index on Name and Edition does not cover, so an index
    // in the plan comes from the criteria and not from the order.
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Qty");
    for (const char* crit : {"[Name] Like \"Ser*\"", "[Name] = \"Serra Angel\"",
                             "[Name] = \"Serra Angel\" And [Edition] = \"LEA\""}) {
        rs->FindFirst(crit);
        EXPECT_FALSE(rs->NoMatch()) << crit;
        EXPECT_TRUE(rs->LastFindPlan().contains("INDEX")) << crit << ": " << rs->LastFindPlan().toStdString();
        // A full scan can also run over an index and name it in its plan, so the word INDEX alone
        // would not prove a search.
        EXPECT_FALSE(rs->LastFindPlan().startsWith("SCAN")) << crit;
    }
    // A value with pattern characters, escaped, is matched literally.
    db->Execute("INSERT INTO Cards (Name, Edition, Qty) VALUES ('Ser*ra', 'X', 7)");
    // The row was inserted past the set, so it joins only when the query runs again.
    rs->Requery();
    // Only "Ser*" is escaped; the last star stays a wildcard. Unescaped, the pattern would match
    // Serra Angel first, Qty 1, instead of Qty 7.
    rs->FindFirst("[Name] Like " + JetQuote(EscapeJetPattern("Ser*") + "*"));
    EXPECT_EQ(rs->Value("Qty").toInt(), 7);
}

TEST_F(CardsFixture, BoundValuesNeverActAsSql)
{
    // Pasted between quotes in the SQL, this text would make the condition true for every row.
    // Bound as a value, it is just a name no card has, so the query finds 0 rows and the UPDATE
    // below changes 0.
    const QString evil = "x' OR 1=1 OR Name = '";
    EXPECT_EQ(db->OpenRecordset("SELECT * FROM Cards WHERE Name = ?", RecordsetType::Dynaset, 0, {evil})->RecordCount(), 0);
    auto rs = db->OpenRecordset("SELECT * FROM Cards WHERE Name = ? ORDER BY Qty", RecordsetType::Dynaset, 0, {"giant growth"});
    EXPECT_EQ(qtys(*rs), QList<int>({2, 5}));
    auto grouped = db->OpenRecordset("SELECT Edition, Count(*) AS n FROM Cards WHERE Qty < ? GROUP BY Edition ORDER BY Edition",
                                     RecordsetType::Snapshot, 0, {4});
    EXPECT_EQ(grouped->RecordCount(), 2);  // LEA 2 rows, LEB 1
    // Finds with bound values also work on a computed column, which has no field in the table
    // behind it.
    grouped->FindFirst("[n] = ?", {1});
    ASSERT_FALSE(grouped->NoMatch());
    EXPECT_EQ(grouped->Value("Edition").toString(), "LEB");
    grouped->FindFirst("[n] = ?", {3});
    EXPECT_TRUE(grouped->NoMatch());
    EXPECT_EQ(db->Execute("UPDATE Cards SET Qty = 0 WHERE Name = ?", {evil}), 0);
}

TEST_F(CardsFixture, ComputedSetsAreReadOnlySnapshots)
{
    // The sums are Ankh 6, Giant Growth 7, Serra Angel 4 and Shivan Dragon 4, so HAVING keeps all
    // four groups.
    auto rs = db->OpenRecordset("SELECT Name, Sum(Qty) AS Total FROM Cards GROUP BY Name HAVING Sum(Qty) > 2 ORDER BY Name");
    EXPECT_FALSE(rs->Updatable());
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(rs->Value("Name").toString(), "Ankh of Mishra");
    rs->FindFirst("[Total] = 7");
    EXPECT_EQ(rs->Value("Name").toString(), "Giant Growth");
    EXPECT_EQ(errorOf([&] { rs->Edit(); }), vberr::ReadOnlyObject);
    const Bookmark b = rs->GetBookmark();
    rs->MoveLast();
    // Bookmarks work in a grouped set too, although its rows stand for no single stored row.
    rs->SetBookmark(b);
    EXPECT_EQ(rs->Value("Total").toInt(), 7);
}

TEST_F(CardsFixture, AClosedDatabaseInvalidatesItsRecordsets)
{
    auto rs = db->OpenRecordset("SELECT * FROM Cards");
    db->Close();
    EXPECT_EQ(errorOf([&] { rs->MoveNext(); }), vberr::ObjectInvalid);
    // Closing a set whose database is gone, and closing it again, must not throw; an exception
    // here would fail the test.
    rs->Close();
    rs->Close();
}

} // namespace
