#include "dao_test_util.h"

#include "platform/dao/keyset_cursor.h"
#include "platform/dao/rowid_list.h"
#include "platform/dao/workspace.h"
#include "support/test_support.h"

#include <QFile>
#include <QScopeGuard>
#include <QDeadlineTimer>
#include <QThread>
#include <sqlite3.h>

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
    int mapRowsMost = Recordset::KeysetMapRowsMost();

    void SetUp() override
    {
        Recordset::SetKeysetChunk(4);
        make("m.mdb");
    }
    void make(const char* file)
    {
        db = CreateDatabase(dir.file(file));
        db->AppendTableDef(daotest::cardsDef(false));
        db->AppendIndex("Cards", {"Qty", "Qty", false, false});
        db->BeginTrans();
        for (int i = kRows; i >= 1; --i)
            db->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES (?, 'LEA', ?, 'N')",
                        {QStringLiteral("Card %1").arg(i), i});
        db->CommitTrans();
    }
    void TearDown() override
    {
        Recordset::SetKeysetChunk(chunk);
        Recordset::SetKeysetMapRowsMost(mapRowsMost);
    }

    RecordsetPtr open() { return db->OpenRecordset(kSource, RecordsetType::Dynaset); }

    // Runs a case twice, each time on a file as SetUp makes it: with the
    // set's rows mapped to their places, and with the places found by
    // looking through the keyset (as a set of millions of rows finds them);
    // both give the same places.
    template <typename Case>
    void withBothLookups(const Case& check)
    {
        const int most = Recordset::KeysetMapRowsMost();
        for (const int mapped : {most, 3}) {
            SCOPED_TRACE(mapped == most ? "places mapped" : "places looked up");
            if (mapped != most) {
                db->Close();
                make("looked up.mdb");
            }
            Recordset::SetKeysetMapRowsMost(mapped);
            check();
        }
        Recordset::SetKeysetMapRowsMost(most);
    }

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
    withBothLookups([&] {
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
        EXPECT_EQ(qtys(*rs), range(2, kRows) + QList<int>{0});    });
}

TEST_F(LazyKeyset, FindsReachRowsPastTheReadPart)
{
    withBothLookups([&] {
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

        // A criteria no index serves, backwards: every match is looked at.
        auto scanned = open();
        scanned->FindLast("[Name] Like \"*1*\"");
        ASSERT_FALSE(scanned->NoMatch());
        EXPECT_EQ(scanned->Value("Qty").toInt(), 19);
        scanned->FindPrevious("[Name] Like \"*1*\"");
        EXPECT_EQ(scanned->Value("Qty").toInt(), 18);
        scanned->MoveFirst();
        scanned->FindNext("[Name] Like \"*7*\"");
        EXPECT_EQ(scanned->Value("Qty").toInt(), 7);

        // A changed file: the find looks at every match, still within the set.
        auto changed = open();
        daotest::addCard(*changed, "Added", "LEA", 30);
        changed->MoveFirst();
        changed->FindFirst("[Qty] >= 20");
        EXPECT_EQ(changed->Value("Name").toString(), "Card 20");
        changed->FindNext("[Qty] >= 20");
        EXPECT_EQ(changed->Value("Name").toString(), "Added");
    });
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

// A set shown in a grid marks places over itself as it counts its rows
// (here 16 rows apart): a find of a row its reader has not reached counts
// from the nearest mark, not from the set's ends, and lands where the keyset
// puts the row, at every place (first terms of three rows, Null colours
// first), for a file read as trusted and as untrusted.
TEST_F(FarMatch, AFindCountsFromTheNearestPlaceMarked)
{
    const auto restore = qScopeGuard([] { Recordset::SetPlaceMarkStride(8192); });
    const QList<qint64> all = order();
    ASSERT_EQ(all.size(), kRows);
    Recordset::SetPlaceMarkStride(16);
    for (const int untrusted : {0, RecordsetOption::Untrusted}) {
        SCOPED_TRACE(untrusted);
        for (int first = 0; first < kRows; first += 61) {
            auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition], [Qty]", RecordsetType::Dynaset,
                                        RecordsetOption::MarkPlaces | untrusted);
            ASSERT_TRUE(rs->PlacesMarked());
            EXPECT_EQ(rs->RecordCount(), kRows);
            // Every third row from `first` on: each find goes on from the
            // last one's rows placed ahead.
            for (int at = first; at < std::min(kRows, first + 61); at += 20) {
                const int groupStart = at / 3 * 3;
                rs->FindFirst(QStringLiteral("[Name] = \"Card %1\"").arg(at / 3, 3, 10, QLatin1Char('0')));
                ASSERT_FALSE(rs->NoMatch()) << at;
                EXPECT_EQ(rs->AbsolutePosition(), groupStart) << at;
                EXPECT_EQ(rs->GetBookmark(), all[groupStart]) << at;
                if (rs->LastFindCountedRows() >= 0) {
                    EXPECT_LE(rs->LastFindCountedRows(), 16) << at;
                }
            }
            EXPECT_LT(rs->KeysetRowsRead(), first + 64);
            // The keyset read afterwards agrees with the rows placed.
            for (int p = 0; p < kRows; p += 7)
                ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
        }
    }
    // A set opened without the option, or of fewer rows than a stride,
    // marks nothing and counts as the engine counts.
    auto plain = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition], [Qty]", RecordsetType::Dynaset);
    EXPECT_FALSE(plain->PlacesMarked());
    Recordset::SetPlaceMarkStride(kRows + 1);
    auto small = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition], [Qty]", RecordsetType::Dynaset,
                                   RecordsetOption::MarkPlaces);
    EXPECT_FALSE(small->PlacesMarked());
    EXPECT_EQ(small->RecordCount(), kRows);
}

// A whole table shown in a grid whose rows may be many, its places marked:
// the count is the table's, and a find counts from the nearest mark to where
// the keyset puts the match. Strides from a mark at every row to none at all
// (a set of fewer rows than a stride), first terms of three rows, ascending
// and descending, for a file read as trusted and as untrusted.
TEST_F(FarMatch, AFindInAWholeTableLandsWhereTheKeysetPutsItAtEveryStride)
{
    const auto restore = qScopeGuard([] { Recordset::SetPlaceMarkStride(8192); });
    for (const int untrusted : {0, RecordsetOption::Untrusted}) {
        for (const bool desc : {false, true}) {
            const QString order = desc ? QStringLiteral("[Name] DESC, [Color] DESC, [Edition] DESC")
                                       : QStringLiteral("[Name], [Color], [Edition]");
            const QList<qint64> all = daotest::sqliteRowids(
                dir.file("far.mdb"), QStringLiteral("SELECT rowid FROM Cards ORDER BY ") + QString(order).remove('[').remove(']'));
            ASSERT_EQ(all.size(), kRows);
            for (const int stride : {1, 2, 3, 5, 16, 299, 300, 301, 599, 600, 1000}) {
                SCOPED_TRACE(testing::Message() << "untrusted " << untrusted << ", desc " << desc << ", stride " << stride);
                Recordset::SetPlaceMarkStride(stride);
                auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards ORDER BY ") + order, RecordsetType::Dynaset,
                                            RecordsetOption::MarkPlaces | untrusted);
                EXPECT_EQ(rs->RecordCount(), kRows);
                EXPECT_EQ(rs->PlacesMarked(), stride <= kRows);
                for (int at = 1; at < kRows; at += 97) {
                    const int groupStart = at / 3 * 3;
                    const QString name = QStringLiteral("Card %1").arg((desc ? kRows - 1 - at : at) / 3, 3, 10, QLatin1Char('0'));
                    // (Marked before the find: it counts from a mark.)
                    const bool marked = rs->PlacesMarked();
                    rs->FindFirst(QStringLiteral("[Name] = \"%1\"").arg(name));
                    ASSERT_FALSE(rs->NoMatch()) << at;
                    EXPECT_EQ(rs->AbsolutePosition(), groupStart) << at;
                    EXPECT_EQ(rs->GetBookmark(), all[groupStart]) << at;
                    if (marked && rs->LastFindCountedRows() >= 0) {
                        EXPECT_LE(rs->LastFindCountedRows(), stride) << at;
                    }
                }
                for (int p = 0; p < kRows; ++p)
                    ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
            }
        }
    }
    // Some of its rows: the engine counts them (by their condition's index,
    // where it has one), nothing is marked.
    Recordset::SetPlaceMarkStride(16);
    auto some = db->OpenRecordset("SELECT * FROM Cards WHERE [Qty] >= 30 ORDER BY [Name], [Color], [Edition]",
                                  RecordsetType::Dynaset, RecordsetOption::MarkPlaces);
    EXPECT_FALSE(some->PlacesMarked());
    EXPECT_EQ(some->RecordCount(), kRows - 30);
}

// A first term held by more rows than a walk lists (4,096) ends the marks
// where it begins: the rows from the last mark on are counted, so the set
// counts every row, and a find past that term still lands where the keyset
// puts it. Where the first rows are of that term no place is marked and the
// engine counts the set.
TEST_F(FarMatch, AFirstTermOfManyRowsEndsTheMarksAndTheCountStaysWhole)
{
    const auto restore = qScopeGuard([] { Recordset::SetPlaceMarkStride(8192); });
    for (const char* big : {"Card 100", "Card 000"}) {
        SCOPED_TRACE(big);
        db->BeginTrans();
        db->Execute("DELETE FROM Cards WHERE [Qty] >= 900");
        for (int i = 0; i < 4200; ++i)
            db->Execute("INSERT INTO Cards (Name, Color, Edition, Qty, PrintFormat) VALUES (?, 'G', ?, ?, 'NF')",
                        {QString::fromLatin1(big), QStringLiteral("X%1").arg(i), 900 + i});
        db->CommitTrans();
        const QList<qint64> all = daotest::sqliteRowids(dir.file("far.mdb"), QStringLiteral("SELECT rowid FROM Cards ORDER BY Name, Color, Edition"));
        ASSERT_EQ(all.size(), kRows + 4200);
        Recordset::SetPlaceMarkStride(16);
        auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition]", RecordsetType::Dynaset,
                                    RecordsetOption::MarkPlaces);
        EXPECT_EQ(rs->RecordCount(), kRows + 4200);
        EXPECT_EQ(rs->PlacesMarked(), QLatin1String(big) != QLatin1String("Card 000"));
        rs->FindFirst("[Name] = \"Card 150\"");
        ASSERT_FALSE(rs->NoMatch());
        EXPECT_EQ(rs->GetBookmark(), all[all.size() - 150]);
        EXPECT_EQ(rs->AbsolutePosition(), all.size() - 150);
        for (int p = 0; p < int(all.size()); p += 11)
            ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
        rs->Close();
    }
}

// A damaged page of the order's index, in the middle of the set: the walk
// that counts the set stops at it, which is not the set's end. The set
// counts as the engine counts it, or fails to open; it never opens short of
// rows.
TEST_F(FarMatch, AWalkStoppedByADamagedPageCountsNoRowsShort)
{
    const auto restore = qScopeGuard([] { Recordset::SetPlaceMarkStride(8192); });
    db->Close();
    const QString path = dir.file("far.mdb");
    QList<qint64> leaves;
    int pageSize = 0;
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open_v2(qPrintable(path), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat WHERE name = "
                           "(SELECT name FROM sqlite_schema WHERE type = 'index' AND sql LIKE '%Name%Color%Edition%') "
                           "AND pagetype = 'leaf' ORDER BY path",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            leaves << sqlite3_column_int64(st, 0);
            pageSize = sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    ASSERT_GE(leaves.size(), 3);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((leaves[leaves.size() / 2] - 1) * pageSize));
        ASSERT_EQ(f.write(QByteArray(pageSize, char(0xff))), pageSize);
    }
    db = OpenDatabase(path, false, false);
    for (const int stride : {1, 16}) {
        SCOPED_TRACE(stride);
        Recordset::SetPlaceMarkStride(stride);
        int count = -1;
        const int error = errorOf([&] {
            count = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition]", RecordsetType::Dynaset,
                                      RecordsetOption::MarkPlaces)
                        ->RecordCount();
        });
        EXPECT_TRUE(error != 0 || count == kRows) << error << ", " << count;
    }
}

// Sets closed with their places marked, and the database closed under one,
// leave no handle of the file open.
TEST_F(FarMatch, ClosingSetsWithTheirPlacesMarked)
{
    Recordset::SetPlaceMarkStride(2);
    const auto restore = qScopeGuard([] { Recordset::SetPlaceMarkStride(8192); });
    for (int i = 0; i < 20; ++i) {
        auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition], [Qty]", RecordsetType::Dynaset,
                                    RecordsetOption::MarkPlaces);
        if (i % 2)
            rs->FindFirst("[Name] = \"Card 150\"");
        rs->Close();
    }
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition], [Qty]", RecordsetType::Dynaset,
                                RecordsetOption::MarkPlaces);
    db->Close();
    // No handle of the file is left open: the last one folded the log in.
    EXPECT_FALSE(QFile::exists(dir.file("far.mdb-wal")));
    EXPECT_THROW(rs->FindFirst("[Name] = \"Card 150\""), VbError);
    rs.reset();
}

TEST_F(FarMatch, AFindTakesAMatchTheReaderHasReadFromTheRowsReadSoFar)
{
    // The first "Card 050" a quarter down the order: the rows after it are
    // too many to count. Once the reader (started as a grid starts it) has
    // read it, the set places it from the rows read, and takes none of them.
    const QList<qint64> all = order();
    ASSERT_EQ(all.size(), kRows);
    auto rs = open();
    rs->ReadKeyset(1);
    const int taken = rs->KeysetRowsRead();
    // The reader has read past the match (its rows are waiting to be taken).
    const QDeadlineTimer guard(30000);
    while (taken + rs->KeysetRowsWaiting() <= 151 && !guard.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_GT(taken + rs->KeysetRowsWaiting(), 151);
    rs->FindFirst("[Name] Like \"Card 050*\"");
    ASSERT_FALSE(rs->NoMatch());
    ASSERT_EQ(rs->GetBookmark(), all[150]);
    EXPECT_EQ(rs->AbsolutePosition(), 150);
    EXPECT_EQ(rs->PositionOf(rs->GetBookmark()), 150);
    EXPECT_EQ(rs->KeysetRowsRead(), taken) << "the match was not placed from the rows the reader had read";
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

// A set read by its reader thread: 8,700 rows, named in the order of their
// place ("Card 00000" ...), the first 3,000 with no colour (so the colour
// ties rows). Under the condition kSlow (a long text built from Qty) the rows
// from place 330 to 331 and from 8,300 to 8,301 are slow to read: once a
// holder takes rows as they come (which starts the reader's thread), the
// reader, having handed over its first block (to place 319), stalls there a
// while.
struct ReaderThread : ::testing::Test {
    static constexpr int kRows = 8700;
    static constexpr int kFrontSlowFrom = 330;
    static constexpr int kSlowFrom = 8300;
    static constexpr int kSlowRows = 2;
    static constexpr const char* kSlow = "WHERE Length(Hex(ZeroBlob([Qty] * 30))) > 0 ";
    qvtest::TempDir dir;
    DatabasePtr db;

    void SetUp() override
    {
        db = CreateDatabase(dir.file("ends.mdb"));
        db->AppendTableDef(daotest::cardsDef(true));
        db->AppendIndex("Cards", {"ColorNameEdition", "Color;Name;Edition", false, false});
        db->BeginTrans();
        for (int i = 0; i < kRows; ++i) {
            const int n = int((qint64(i) * 7919) % kRows);  // stored out of the set's order
            const QVariant color = n < 3000 ? QVariant() : QVariant(QStringLiteral("U"));
            const bool slow = (n >= kFrontSlowFrom && n < kFrontSlowFrom + kSlowRows) || (n >= kSlowFrom && n < kSlowFrom + kSlowRows);
            const int qty = slow ? 30000 : 1;
            db->Execute("INSERT INTO Cards (Name, Color, Edition, Qty, PrintFormat) VALUES (?, ?, 'E1', ?, 'NF')",
                        {name(n), color, qty});
        }
        db->CommitTrans();
    }
    static QString name(int n) { return QStringLiteral("Card %1").arg(n, 5, 10, QLatin1Char('0')); }
    QList<qint64> order(const QString& where, const QString& terms) const
    {
        return daotest::sqliteRowids(dir.file("ends.mdb"), QStringLiteral("SELECT rowid FROM Cards %1ORDER BY %2").arg(where, terms));
    }
    RecordsetPtr open(const QString& where, const QString& terms, int options = RecordsetOption::None)
    {
        return db->OpenRecordset(QStringLiteral("SELECT * FROM Cards %1ORDER BY %2").arg(where, terms), RecordsetType::Dynaset, options);
    }
};

TEST_F(ReaderThread, TheRowsTakenAsTheyComeAreTheSetsRowsInOrder)
{
    const struct {
        const char* terms;
        int options;
    } orders[] = {
        {"[Name], [Edition]", RecordsetOption::None},
        {"[Name], [Edition]", RecordsetOption::Untrusted},  // a user's query (as a grid's)
        {"[Name] DESC, [Edition] DESC", RecordsetOption::None},
        {"[Color]", RecordsetOption::None},
        {"[Color], [Name]", RecordsetOption::None},  // Null colours: may tie for all the order knows
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.terms);
        SCOPED_TRACE(o.options);
        const QList<qint64> all = order({}, QLatin1String(o.terms));
        ASSERT_EQ(all.size(), kRows);
        // Taken as a grid takes them (the reader on its thread), and as a
        // walk reads them (on the set's thread).
        for (const bool grid : {true, false}) {
            SCOPED_TRACE(grid);
            auto rs = open({}, QLatin1String(o.terms), o.options);
            ASSERT_FALSE(rs->KeysetComplete());
            if (grid)
                while (!rs->KeysetComplete())
                    rs->ReadKeyset(100);
            for (int p = 0; p < kRows; ++p)
                ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
            EXPECT_TRUE(rs->KeysetComplete());
            EXPECT_EQ(rs->KeysetRowsRead(), kRows);
            for (int p : {0, 4000, kRows - 1})
                EXPECT_EQ(rs->PositionOf(all[p]), p);
        }
    }
}

// Runs sql on a handle of its own of the file at path (what it left
// unfinished rolled back); its result code.
int writeOnOwnHandle(const QString& path, const char* sql)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(qPrintable(path), &h, SQLITE_OPEN_READWRITE, nullptr);
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(h))
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return rc;
}

// Another handle commits while the set's reader reads (a row near the end
// deleted, one added there): the set's rows are the file as it was when the
// set was opened. Another handle holding the write lock as the set opens
// keeps nothing from it.
TEST_F(ReaderThread, TheReaderReadsTheFileAsItWasWhenTheSetWasOpened)
{
    const QString terms = QStringLiteral("[Name], [Edition]");
    const QList<qint64> all = order({}, terms);
    auto rs = open({}, terms);
    rs->ReadKeyset(1);
    ASSERT_EQ(writeOnOwnHandle(dir.file("ends.mdb"), "DELETE FROM Cards WHERE Name = 'Card 08200'; "
                                                      "INSERT INTO Cards (Name, Edition, PrintFormat) VALUES ('Card 08600a', 'E1', 'NF')"),
              SQLITE_OK);
    while (!rs->KeysetComplete())
        rs->ReadKeyset(100);
    ASSERT_EQ(rs->RecordCount(), kRows);
    for (int p = 0; p < kRows; ++p)
        ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
    rs.reset();

    const QList<qint64> now = order({}, terms);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(qPrintable(dir.file("ends.mdb")), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM Cards WHERE Name = 'Card 08300'", nullptr, nullptr, nullptr), SQLITE_OK);
    rs = open({}, terms);
    rs->ReadKeyset(1);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    for (int p = 0; p < kRows; ++p)
        ASSERT_EQ(rs->BookmarkAt(p), now[p]) << p;
}

// A user's set looks at its first rows before its cursor starts, and the
// cursor goes on from them only while nothing was committed to the file in
// between. A commit there makes the cursor read from the start, so its rows
// are the file as it then is, counted alike.
TEST_F(ReaderThread, TheFirstRowsLookedAtAreKeptOnlyWhileTheFileIsUnchanged)
{
    const QString terms = QStringLiteral("[Name], [Edition]");
    const QList<qint64> before = order({}, terms);
    const auto readAll = [&](Recordset& rs) {
        while (!rs.KeysetComplete())
            rs.ReadKeyset(100);
        QList<qint64> rows;
        for (int p = 0; p < rs.RecordCount(); ++p)
            rows << rs.BookmarkAt(p);
        return rows;
    };
    {
        SCOPED_TRACE("unchanged");
        auto rs = open({}, terms, RecordsetOption::Untrusted);
        EXPECT_EQ(readAll(*rs), before);
    }
    static QString path;
    static int wrote;
    path = dir.file("ends.mdb");
    wrote = -1;
    // A row that sorts first comes, one of the first rows looked at goes.
    KeysetCursor::beforeTakingOver = [] {
        wrote = writeOnOwnHandle(path, "DELETE FROM Cards WHERE Name = 'Card 00010'; "
                                       "INSERT INTO Cards (Name, Edition, PrintFormat) VALUES ('Card 0000', 'E1', 'NF')");
    };
    auto rs = open({}, terms, RecordsetOption::Untrusted);
    KeysetCursor::beforeTakingOver = nullptr;
    ASSERT_EQ(wrote, SQLITE_OK);
    const QList<qint64> after = order({}, terms);
    ASSERT_EQ(after.size(), kRows);
    ASSERT_NE(after, before);
    {
        SCOPED_TRACE("another handle wrote");
        EXPECT_EQ(readAll(*rs), after);
    }
}

// A find of a row far past the rows the set has taken: placed without
// taking the rows up to it (counted from the nearer of the reader's last row
// and the set's end, or found among the rows the reader has read), where
// the order's first term holds no Null; else found by reading up to it.
TEST_F(ReaderThread, AFindPlacesAMatchPastTheRowsTaken)
{
    const QString where = QLatin1String(kSlow);
    const struct {
        const char* terms;
        int at;
        bool placed;
    } cases[] = {
        {"[Color], [Name], [Edition]", 8600, false},
        {"[Name], [Edition]", 8600, true},
        {"[Name], [Edition]", 6000, true},
        {"[Name], [Edition]", 3000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        SCOPED_TRACE(c.terms);
        const QList<qint64> all = order(where, QLatin1String(c.terms));
        ASSERT_EQ(all.size(), kRows);
        auto rs = open(where, QLatin1String(c.terms));
        rs->ReadKeyset(1);
        const int taken = rs->KeysetRowsRead();
        ASSERT_LT(taken, c.at);
        rs->FindFirst(QStringLiteral("[Name] = \"%1\"").arg(name(c.at)));
        ASSERT_FALSE(rs->NoMatch());
        EXPECT_EQ(rs->Value("Name").toString(), name(c.at));
        ASSERT_EQ(rs->GetBookmark(), all[c.at]);
        EXPECT_EQ(rs->AbsolutePosition(), c.at);
        EXPECT_EQ(rs->PositionOf(all[c.at]), c.at);
        if (c.placed) {
            EXPECT_EQ(rs->KeysetRowsRead(), taken) << "placed, not read up to";
        }
        // The rows a grid shows from the match's page on.
        for (int p = c.at / 64 * 64; p < c.at + 40; ++p)
            ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
        rs->FindNext(QStringLiteral("[Name] >= \"%1\"").arg(name(c.at)));
        EXPECT_EQ(rs->AbsolutePosition(), c.at + 1);
        // The whole keyset, read afterwards through the rows placed, agrees.
        for (int p = 0; p < kRows; ++p)
            ASSERT_EQ(rs->BookmarkAt(p), all[p]) << p;
        EXPECT_EQ(rs->PositionOf(all[c.at]), c.at);
        EXPECT_TRUE(rs->KeysetComplete());
    }
}

TEST_F(ReaderThread, ClosingWhileTheReaderReads)
{
    const QString path = dir.file("ends.mdb");
    const QString where = QLatin1String(kSlow);
    const QString terms = QStringLiteral("[Name], [Edition]");
    // Dropped while the reader reads on its thread: nothing holds the
    // file's state afterwards (the log can be folded back in whole).
    {
        auto rs = open(where, terms);
        rs->ReadKeyset(1);
    }
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(qPrintable(path), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    int logged = -1, folded = -1;
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logged, &folded), SQLITE_OK);
    sqlite3_close(h);
    // The file closed while it reads.
    auto rs = open(where, terms);
    rs->ReadKeyset(1);
    db->Close();
    EXPECT_EQ(errorOf([&] { rs->MoveLast(); }), vberr::ObjectInvalid);
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    DatabasePtr again = OpenDatabase(path, true);
    EXPECT_EQ(again->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Edition]", RecordsetType::Dynaset)->RecordCount(), kRows);
}

} // namespace
