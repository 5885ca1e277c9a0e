#include "dao_test_util.h"

#include "platform/dao/rowid_list.h"
#include "platform/dao/workspace.h"
#include "support/test_support.h"

#include <QFile>
#include <QThread>

using daotest::errorOf;

namespace {

// 20 cards, stored in an order unlike the set's (Qty descending), read
// through a dynaset ordered by Qty (an index gives that order without a
// sort) in chunks of 4 rows.
struct LazyKeyset : ::testing::Test {
    static constexpr int kRows = 20;
    static constexpr const char* kSource = "SELECT * FROM Cards ORDER BY [Qty]";
    qvtest::TempDir dir;
    DatabasePtr db;

    int chunk = Recordset::KeysetChunk();

    void SetUp() override
    {
        Recordset::SetKeysetChunk(4);
        db = CreateDatabase(dir.file("m.mdb"));
        db->AppendTableDef(daotest::cardsDef(false));
        db->AppendIndex("Cards", {"Qty", "Qty", false, false});
        db->BeginTrans();
        for (int i = kRows; i >= 1; --i)
            db->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES (?, 'LEA', ?, 'N')",
                        {QStringLiteral("Card %1").arg(i), i});
        db->CommitTrans();
    }
    void TearDown() override { Recordset::SetKeysetChunk(chunk); }

    RecordsetPtr open() { return db->OpenRecordset(kSource, RecordsetType::Dynaset); }

    static QList<int> qtys(Recordset& rs)
    {
        QList<int> out;
        rs.MoveFirst();
        while (!rs.Eof()) {
            out << rs.Value("Qty").toInt();
            rs.MoveNext();
        }
        return out;
    }
    static QList<int> range(int from, int to)
    {
        QList<int> out;
        for (int i = from; i <= to; ++i)
            out << i;
        return out;
    }
};

TEST_F(LazyKeyset, OpensOnTheFirstChunkAndReadsFurtherOnDemand)
{
    auto rs = open();
    EXPECT_EQ(rs->KeysetRowsRead(), 4);
    EXPECT_EQ(rs->RecordCount(), kRows);  // known before the keyset is read
    EXPECT_EQ(rs->Value("Qty").toInt(), 1);

    // A position beyond the first chunk.
    rs->SetAbsolutePosition(13);
    EXPECT_EQ(rs->Value("Qty").toInt(), 14);
    EXPECT_LT(rs->KeysetRowsRead(), kRows);
    EXPECT_EQ(rs->RowAt(15).value(8).toInt(), 16);
    const Bookmark b = rs->BookmarkAt(16);
    EXPECT_EQ(rs->PositionOf(b), 16);
    EXPECT_EQ(rs->BookmarkAt(kRows), NoBookmark);

    rs->MoveLast();
    EXPECT_EQ(rs->KeysetRowsRead(), kRows);
    EXPECT_EQ(rs->Value("Qty").toInt(), kRows);
    EXPECT_EQ(rs->RecordCount(), kRows);
    EXPECT_EQ(rs->AbsolutePosition(), kRows - 1);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(qtys(*rs), range(1, kRows));

    // Requery starts over from the file as it is now.
    db->Execute("DELETE FROM Cards WHERE Qty > 10");
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 10);
    EXPECT_EQ(qtys(*rs), range(1, 10));
}

TEST_F(LazyKeyset, SmallOrFullySortedSetsAreReadAtOpen)
{
    // Sorting every row comes before the first one: the keyset is read then.
    auto sorted = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name] DESC", RecordsetType::Dynaset);
    EXPECT_TRUE(sorted->KeysetComplete());
    EXPECT_EQ(sorted->KeysetRowsRead(), kRows);
    EXPECT_EQ(sorted->Value("Name").toString(), "Card 9");
    // No more rows than a chunk.
    auto small = db->OpenRecordset("SELECT * FROM Cards WHERE [Qty] <= 4 ORDER BY [Qty]", RecordsetType::Dynaset);
    EXPECT_TRUE(small->KeysetComplete());
    EXPECT_EQ(qtys(*small), range(1, 4));
    EXPECT_FALSE(open()->KeysetComplete());
}

TEST_F(LazyKeyset, WalkingForwardAndBackwardCrossesChunks)
{
    auto rs = open();
    QList<int> seen;
    while (!rs->Eof()) {
        seen << rs->Value("Qty").toInt();
        rs->MoveNext();
    }
    EXPECT_EQ(seen, range(1, kRows));
    auto back = open();
    back->Move(9);
    EXPECT_EQ(back->Value("Qty").toInt(), 10);
    back->MovePrevious();
    EXPECT_EQ(back->Value("Qty").toInt(), 9);
    back->Move(7);
    EXPECT_EQ(back->Value("Qty").toInt(), 16);
}

TEST_F(LazyKeyset, AddedRowsJoinAtTheEndBeforeTheKeysetIsRead)
{
    auto rs = open();
    daotest::addCard(*rs, "Early", "LEA", 0);  // sorts first, but joins at the end
    daotest::addCard(*rs, "Late", "LEA", 0);
    EXPECT_LT(rs->KeysetRowsRead(), kRows);
    EXPECT_EQ(rs->RecordCount(), kRows + 2);
    const Bookmark late = rs->LastModified();
    EXPECT_EQ(rs->PositionOf(late), kRows + 1);
    EXPECT_EQ(rs->BookmarkAt(kRows + 1), late);
    EXPECT_EQ(rs->RowAt(kRows).value(0).toString(), "Early");
    EXPECT_LT(rs->KeysetRowsRead(), kRows + 2);  // the added rows are known without reading the rest

    // Deleting an added row and a row of the first chunk before the rest is read.
    rs->SetBookmark(late);
    rs->Delete();
    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(rs->RecordCount(), kRows);
    rs->MoveNext();
    EXPECT_EQ(rs->Value("Qty").toInt(), 2);

    rs->MoveLast();
    EXPECT_EQ(rs->Value("Name").toString(), "Early");
    EXPECT_EQ(rs->AbsolutePosition(), kRows - 1);
    EXPECT_EQ(qtys(*rs), range(2, kRows) + QList<int>{0});
}

TEST_F(LazyKeyset, FindsReachRowsPastTheReadPart)
{
    auto rs = open();
    rs->FindFirst("[Qty] = 17");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->AbsolutePosition(), 16);
    EXPECT_EQ(rs->Value("Name").toString(), "Card 17");

    auto other = open();
    other->FindFirst("[Name] = ?", {QStringLiteral("Card 19")});
    ASSERT_FALSE(other->NoMatch());
    EXPECT_EQ(other->Value("Qty").toInt(), 19);
    other->MoveFirst();
    other->FindNext("[Qty] > 14");
    EXPECT_EQ(other->Value("Qty").toInt(), 15);

    auto last = open();
    last->FindLast("[Qty] < 19");
    ASSERT_FALSE(last->NoMatch());
    EXPECT_EQ(last->Value("Qty").toInt(), 18);
    last->FindPrevious("[Qty] < 3");
    EXPECT_EQ(last->Value("Qty").toInt(), 2);
    last->FindFirst("[Qty] = 99");
    EXPECT_TRUE(last->NoMatch());
    EXPECT_EQ(last->Value("Qty").toInt(), 2);

    // A changed file: the find looks at every match, still within the set.
    auto changed = open();
    daotest::addCard(*changed, "Added", "LEA", 30);
    changed->MoveFirst();
    changed->FindFirst("[Qty] >= 20");
    EXPECT_EQ(changed->Value("Name").toString(), "Card 20");
    changed->FindNext("[Qty] >= 20");
    EXPECT_EQ(changed->Value("Name").toString(), "Added");
}

TEST_F(LazyKeyset, MembershipIsTheFileAsOpened)
{
    auto rs = open();
    // Changed after open (through the set, on the same connection and by
    // another handle): each row keeps its place, with its new values.
    rs->SetAbsolutePosition(2);
    rs->Edit();
    rs->SetValue("Qty", 50);
    rs->Update();
    db->Execute("UPDATE Cards SET Qty = -1 WHERE Name = 'Card 18'");
    {
        DatabasePtr other = OpenDatabase(dir.file("m.mdb"));
        other->Execute("UPDATE Cards SET Qty = 99 WHERE Name = 'Card 9'");
        // Rows added or deleted elsewhere do not join or leave the set.
        other->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES ('Other', 'LEA', 5, 'N')");
        other->Close();
    }
    db->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES ('Mine', 'LEA', 6, 'N')");
    EXPECT_EQ(rs->RecordCount(), kRows);
    QList<int> expected = range(1, kRows);
    expected[2] = 50;
    expected[8] = 99;
    expected[17] = -1;
    EXPECT_EQ(qtys(*rs), expected);
    EXPECT_EQ(rs->RecordCount(), kRows);
    rs->FindFirst("[Name] = 'Other' Or [Name] = 'Mine'");
    EXPECT_TRUE(rs->NoMatch());
}

TEST_F(LazyKeyset, InsideATransactionTheSetSeesItsOwnChanges)
{
    db->BeginTrans();
    db->Execute("DELETE FROM Cards WHERE Qty > 5");
    auto rs = open();
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(qtys(*rs), range(1, 5));
    db->Rollback();
}

TEST_F(LazyKeyset, RowidsOutsideThirtyTwoBitsKeepTheirPlaces)
{
    // The keyset holds rowids in 4 bytes while they fit; these come after a
    // row deleted through the set, so the list changes form with a deleted
    // place in it.
    db->Execute("INSERT INTO Cards (rowid, Name, Edition, Qty, PrintFormat) VALUES (4294967295, 'Edge', 'LEA', 21, 'N')");
    db->Execute("INSERT INTO Cards (rowid, Name, Edition, Qty, PrintFormat) VALUES (5000000000, 'Far', 'LEA', 22, 'N')");
    db->Execute("INSERT INTO Cards (rowid, Name, Edition, Qty, PrintFormat) VALUES (-7, 'Below', 'LEA', 23, 'N')");
    auto rs = open();
    ASSERT_FALSE(rs->KeysetComplete());
    rs->SetAbsolutePosition(2);
    EXPECT_EQ(rs->GetBookmark(), 18);  // Qty 3
    rs->Delete();
    // The rest is read with the deleted place still in the list.
    rs->MoveLast();
    EXPECT_EQ(rs->Value("Name").toString(), "Below");
    rs->MovePrevious();
    EXPECT_EQ(rs->Value("Name").toString(), "Far");
    rs->MovePrevious();
    EXPECT_EQ(rs->Value("Name").toString(), "Edge");
    QList<Bookmark> want;
    for (qint64 id = 20; id >= 1; --id)
        if (id != 18)
            want << id;
    want << 4294967295LL << 5000000000LL << -7;
    QList<Bookmark> got;
    for (int p = 0; p < rs->RecordCount(); ++p)
        got << rs->BookmarkAt(p);
    EXPECT_EQ(got, want);
    for (int p = 0; p < want.size(); ++p)
        EXPECT_EQ(rs->PositionOf(want[p]), p);
    EXPECT_EQ(rs->PositionOf(18), -1);
}

TEST(RowidListAppend, PartsOfEveryFormGoIntoEveryForm)
{
    // Rows handed over from the reader's blocks, narrow (4 bytes) or wide,
    // into a keyset of either form: the values and the deleted mark survive.
    const std::vector<qint64> narrow = {7, RowidList::Deleted, 1, 4294967295LL};
    const std::vector<qint64> wide = {5000000000LL, 3, -7, 0};
    for (const auto& into : {narrow, wide}) {
        for (const auto& from : {narrow, wide}) {
            RowidList dst, src;
            dst.append(into.data(), into.data() + into.size());
            src.append(from.data(), from.data() + from.size());
            dst.append(src, 1, 2);
            std::vector<qint64> got;
            for (size_t i = 0; i < dst.size(); ++i)
                got.push_back(dst[i]);
            std::vector<qint64> want = into;
            want.insert(want.end(), from.begin() + 1, from.begin() + 3);
            EXPECT_EQ(got, want);
        }
    }
}

TEST_F(LazyKeyset, TheReaderThreadsLastRowsAreNeverLost)
{
    // A grid takes rows without waiting while the reader thread reads the
    // rest: taken as the reader ends, its last rows must still come, each
    // in its place.
    for (int round = 0; round < 1000; ++round) {
        auto rs = open();
        while (!rs->KeysetComplete())
            rs->ReadKeyset(1);
        ASSERT_EQ(rs->KeysetRowsRead(), kRows) << "round " << round;
        // Every row where it stands, as mapped while the rows were taken.
        for (int p = 0; p < kRows; ++p)
            ASSERT_EQ(rs->PositionOf(rs->BookmarkAt(p)), p) << "round " << round;
        ASSERT_EQ(qtys(*rs), range(1, kRows)) << "round " << round;
    }
}

TEST_F(LazyKeyset, ClosingTheDatabaseEndsTheReader)
{
    const QString path = dir.file("m.mdb");
    auto rs = open();
    ASSERT_LT(rs->KeysetRowsRead(), kRows);
    db->Close();
    EXPECT_EQ(errorOf([&] { rs->MoveLast(); }), vberr::ObjectInvalid);
    // The last handle folded its log back in: no reader held it open.
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    // Open again, exclusively: nothing of the closed set holds the file.
    DatabasePtr again = OpenDatabase(path, true);
    EXPECT_EQ(again->OpenRecordset(kSource, RecordsetType::Dynaset)->RecordCount(), kRows);
}

TEST_F(LazyKeyset, FiltersParametersAliasesAndLimits)
{
    struct Case {
        QString source;
        QVariantList params;
        QString field;
        QList<int> qtys;
    };
    const QList<Case> cases = {
        {"SELECT * FROM Cards WHERE Qty > ? ORDER BY Qty DESC", {12}, "Qty", {20, 19, 18, 17, 16, 15, 14, 13}},
        {"SELECT TOP 6 * FROM Cards ORDER BY Qty", {}, "Qty", range(1, 6)},
        {"SELECT Name, Qty AS Q FROM Cards WHERE Q <= 9 ORDER BY Q", {}, "Q", range(1, 9)},
        // Stored order (Qty descending as inserted).
        {"SELECT * FROM Cards WHERE Name Like \"Card 1*\"", {}, "Qty", {19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 1}},
        {"Cards", {}, "Qty", {20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        auto rs = db->OpenRecordset(c.source, RecordsetType::Dynaset, 0, c.params);
        EXPECT_EQ(rs->RecordCount(), c.qtys.size());
        QList<int> got;
        for (int i = 0; i < rs->RecordCount(); ++i)
            got << rs->RowAt(i).value(rs->FieldIndex(c.field)).toInt();
        EXPECT_EQ(got, c.qtys);
        rs->MoveLast();
        EXPECT_EQ(rs->RecordCount(), c.qtys.size());
    }
}

TEST_F(LazyKeyset, AQueryThatFailsPastTheFirstChunkFailsAtOpen)
{
    // Only the row with Qty 15 makes CInt fail; it lies beyond the first chunk.
    EXPECT_NE(errorOf([&] {
                  db->OpenRecordset("SELECT * FROM Cards WHERE CInt(IIf([Qty] = 15, 'x', [Qty])) > 0 ORDER BY [Qty]",
                                    RecordsetType::Dynaset);
              }),
              0);
    // The file stays usable.
    EXPECT_EQ(open()->RecordCount(), kRows);
}

// A master list in the grid's order (Name, Color, Edition: unique, served by
// an index), stored in another order, some colours Null: a find whose match
// lies beyond the keyset read so far places the match, and the rows a grid
// shows around it, where the whole keyset puts them, without reading the
// keyset that far; the keyset read later agrees with them.
struct FarMatch : ::testing::Test {
    static constexpr int kRows = 600;
    qvtest::TempDir dir;
    DatabasePtr db;
    int chunk = Recordset::KeysetChunk();

    void SetUp() override
    {
        Recordset::SetKeysetChunk(4);
        db = CreateDatabase(dir.file("far.mdb"));
        db->AppendTableDef(daotest::cardsDef(true));
        db->AppendIndex("Cards", {"NameColorEdition", "Name;Color;Edition", false, false});
        db->BeginTrans();
        const char* colors[] = {"W", nullptr, "U", "B", nullptr};
        for (int i = 0; i < kRows; ++i) {
            const int n = (i * 7919) % kRows;  // stored out of the set's order
            const QVariant color = colors[n % 5] ? QVariant(QString::fromLatin1(colors[n % 5])) : QVariant();
            db->Execute("INSERT INTO Cards (Name, Color, Edition, Qty, PrintFormat) VALUES (?, ?, ?, ?, 'NF')",
                        {QStringLiteral("Card %1").arg(n / 3, 3, 10, QLatin1Char('0')), color, QStringLiteral("E%1").arg(n % 3), n});
        }
        db->CommitTrans();
    }
    void TearDown() override { Recordset::SetKeysetChunk(chunk); }

    RecordsetPtr open()
    {
        return db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition], [Qty]", RecordsetType::Dynaset);
    }

    // The set's order straight from SQLite (Null colours first).
    QList<qint64> order() const
    {
        return daotest::sqliteRowids(dir.file("far.mdb"), QStringLiteral("SELECT rowid FROM Cards ORDER BY Name, Color, Edition"));
    }
};

TEST_F(FarMatch, AFindPlacesAMatchTheKeysetHasNotReachedWhereTheKeysetPutsIt)
{
    const QList<qint64> all = order();
    ASSERT_EQ(all.size(), kRows);
    // The first row of "Card 150" (a Null colour, as it sorts first) and the
    // first of "Card 151" ("B"), three quarters down the order.
    for (const char* prefix : {"Card 150", "Card 151"}) {
        SCOPED_TRACE(prefix);
        auto rs = open();
        ASSERT_FALSE(rs->KeysetComplete());
        rs->FindFirst(QStringLiteral("[Name] Like \"%1*\"").arg(QLatin1String(prefix)));
        ASSERT_FALSE(rs->NoMatch());
        const QString name = rs->Value("Name").toString();
        EXPECT_EQ(name, QLatin1String(prefix));
        const int at = int(all.indexOf(rs->GetBookmark()));
        EXPECT_TRUE(at == 450 || at == 453) << at;
        EXPECT_EQ(rs->AbsolutePosition(), at);
        EXPECT_EQ(rs->PositionOf(rs->GetBookmark()), at);
        // Not read that far: the match was placed, not waited for.
        EXPECT_LT(rs->KeysetRowsRead(), at);
        // The rows a grid shows from the match's page on.
        for (int p = at / 64 * 64; p < at + 40; ++p)
            EXPECT_EQ(rs->BookmarkAt(p), all[p]) << p;
        // FindNext goes on from there.
        rs->FindNext(QStringLiteral("[Name] Like \"Card 1*\""));
        EXPECT_EQ(rs->AbsolutePosition(), at + 1);
        // The whole keyset, read afterwards through the rows placed, agrees.
        for (int p = 0; p < kRows; ++p)
            ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
        EXPECT_EQ(rs->PositionOf(all[at]), at);
        rs->MoveLast();
        EXPECT_EQ(rs->AbsolutePosition(), kRows - 1);
    }
    // Once the file changed after the set was opened, the match is found by
    // reading the keyset (the rows counted would be the file's new rows).
    auto rs = open();
    db->Execute("INSERT INTO Cards (Name, Edition, PrintFormat) VALUES ('Card 000', 'E9', 'NF')");
    rs->FindFirst("[Name] Like \"Card 150*\"");
    EXPECT_EQ(rs->AbsolutePosition(), 450);
    EXPECT_GE(rs->KeysetRowsRead(), 450);
}

TEST_F(FarMatch, AFindTakesAMatchTheReaderHasReadFromTheRowsReadSoFar)
{
    // The first "Card 050" a quarter down the order: the rows after it are
    // too many to count, so before the reader thread has read it the find
    // reads the keyset as far as it. Once the reader (started as a grid
    // starts it) has read it, the set places it from the rows read, and
    // takes none of them.
    const QList<qint64> all = order();
    ASSERT_EQ(all.size(), kRows);
    bool placed = false;
    for (int attempt = 1; attempt <= 40 && !placed; ++attempt) {
        SCOPED_TRACE(attempt);
        auto rs = open();
        rs->ReadKeyset(1);
        QThread::msleep(unsigned(5 * attempt));
        const int taken = rs->KeysetRowsRead();
        rs->FindFirst("[Name] Like \"Card 050*\"");
        ASSERT_FALSE(rs->NoMatch());
        ASSERT_EQ(rs->GetBookmark(), all[150]);
        EXPECT_EQ(rs->AbsolutePosition(), 150);
        EXPECT_EQ(rs->PositionOf(rs->GetBookmark()), 150);
        placed = rs->KeysetRowsRead() == taken;
        // The rows a grid shows from the match's page on, and before it.
        for (int p = 150 - 64; p < 150 + 40; ++p)
            ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
        rs->FindNext("[Name] Like \"Card 05*\"");
        EXPECT_EQ(rs->AbsolutePosition(), 151);
        // The whole keyset, taken afterwards through the rows placed, agrees.
        while (!rs->KeysetComplete())
            rs->ReadKeyset(7);
        for (int p = 0; p < kRows; ++p)
            ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
        EXPECT_EQ(rs->PositionOf(all[151]), 151);
    }
    EXPECT_TRUE(placed) << "the match was never placed from the rows the reader had read";
}

} // namespace
