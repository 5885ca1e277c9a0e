#include "dao_test_util.h"

#include "platform/dao/position_map.h"
#include "support/test_support.h"

#include <random>
#include <sqlite3.h>
#include <unordered_map>

namespace {

// Rows whose names tie in groups, so only the later order terms separate them.
struct TiedNames : ::testing::Test {
    qvtest::TempDir dir;
    DatabasePtr db;
    QString name = QStringLiteral("m.mdb");
    int chunk = Recordset::KeysetChunk();

    void SetUp() override { Recordset::SetKeysetChunk(4); }
    void TearDown() override { Recordset::SetKeysetChunk(chunk); }

    // Without a primary key every other row has no Edition.
    void create(const TableDef& def)
    {
        bool primary = false;
        for (const IndexDef& i : def.Indexes)
            primary = primary || i.Primary;
        db = CreateDatabase(dir.file(name));
        db->AppendTableDef(def);
        db->BeginTrans();
        const char* colors[] = {"W", "U", nullptr, "B"};
        for (int i = 0; i < 60; ++i) {
            const QVariant color = colors[i % 4] ? QVariant(QString::fromLatin1(colors[i % 4])) : QVariant();
            db->Execute("INSERT INTO Cards (Name, Color, Edition, Rarity, Qty, PrintFormat) VALUES (?, ?, ?, ?, ?, 'NF')",
                        {QStringLiteral("Card %1").arg(i % 7), color,
                         !primary && i % 2 == 0 ? QVariant() : QVariant(QStringLiteral("E%1").arg((i * 13) % 17)),
                         QStringLiteral("R%1").arg(i % 3), 60 - i});
        }
        db->CommitTrans();
    }

    // The rowids of the set in order, read through the dynaset.
    static QList<qint64> rowids(Recordset& rs)
    {
        QList<qint64> out;
        rs.MoveLast();
        for (int p = 0; p < rs.RecordCount(); ++p)
            out << rs.BookmarkAt(p);
        return out;
    }

    // The same order straight from SQLite, rowid last so that any tie is
    // settled the same way every time.
    QList<qint64> raw(const QString& order) const
    {
        return daotest::sqliteRowids(dir.file(name), QStringLiteral("SELECT rowid FROM Cards ORDER BY %1, rowid").arg(order));
    }
};

// The terms after a unique key are dropped only when the key really separates
// every row: a primary key (no Null), not a unique index that allows Null.
// Every case must give the full order's rows in the full order's sequence.
TEST_F(TiedNames, OrderIsTheFullOrderWhateverIsCut)
{
    struct Case {
        const char* what;
        bool primary, unique;
        const char* select;
        const char* order;
        const char* rawOrder;  // what the order means in plain SQL
    };
    const Case cases[] = {
        {"primary key reached", true, false, "*", "[Name], [Color], [Edition], [Rarity], [Qty]",
         "Name, Color, Edition, Rarity, Qty"},
        {"descending terms", true, false, "*", "[Name] DESC, [Edition] DESC, [Qty]", "Name DESC, Edition DESC, Qty"},
        {"unique index with Null allowed", false, true, "*", "[Color], [Name], [Edition], [Qty], [Rarity]",
         "Color, Name, Edition, Qty, Rarity"},
        {"columns listed", true, false, "Name, Edition, Qty, Rarity, Color", "[Name], [Edition], [Qty]",
         "Name, Edition, Qty"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        name = QStringLiteral("m%1.mdb").arg(++n);
        TableDef def = daotest::cardsDef(c.primary, c.unique);
        create(def);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT %1 FROM Cards ORDER BY %2").arg(c.select, c.order),
                                    RecordsetType::Dynaset);
        EXPECT_EQ(rowids(*rs), raw(c.rawOrder));
        rs->Close();
        db->Close();
        db.reset();
    }
}

// Once the order ends at the primary key, an index on the terms up to it
// gives the keyset without a sort, and finds land on the first match in the
// set's order.
TEST_F(TiedNames, CutOrderIsServedByAnIndexAndFindsFollowIt)
{
    create(daotest::cardsDef());
    db->AppendIndex("Cards", {"GridOrder", "Name;Color;Edition", false, false});
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition], [Rarity], [Qty]",
                                RecordsetType::Dynaset);
    EXPECT_FALSE(rs->KeysetComplete());  // read in chunks: no sort before the first row
    rs->FindFirst("[Name] = 'Card 3'");
    ASSERT_FALSE(rs->NoMatch());
    const QList<qint64> order = raw("Name, Color, Edition, Rarity, Qty");
    const int first = int(order.indexOf(rs->GetBookmark()));
    rs->MoveLast();
    for (int p = 0; p < first; ++p) {
        rs->SetAbsolutePosition(p);
        EXPECT_NE(rs->Value("Name").toString(), "Card 3") << p;
    }
    EXPECT_EQ(rowids(*rs), order);
}

// A find whose criteria no index serves reads the table in stored order
// rather than row by row through the order's index, and still finds the
// first and next matches in the set's order.
TEST_F(TiedNames, UnservedFindScansInStoredOrderAndMapsToTheSetsOrder)
{
    create(daotest::cardsDef());
    db->AppendIndex("Cards", {"GridOrder", "Name;Color;Edition", false, false});
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition]", RecordsetType::Dynaset);
    const QList<qint64> order = raw("Name, Color, Edition");
    QList<qint64> want;
    for (qint64 id : order) {
        rs->SetBookmark(id);
        if (rs->Value("Rarity").toString() == "R2")
            want << id;
    }
    QList<qint64> got;
    rs->FindFirst("[Rarity] Like \"*2\"");
    while (!rs->NoMatch()) {
        got << rs->GetBookmark();
        rs->FindNext("[Rarity] Like \"*2\"");
    }
    EXPECT_EQ(got, want);
    EXPECT_FALSE(rs->LastFindPlan().contains("USING INDEX")) << rs->LastFindPlan().toStdString();
}

// The position map answers as a plain hash would, whether the rowids are
// dense (array) or scattered (hash), across removals and late additions; a
// large set's array (its pages made ready at once) included, entered in the
// set's order rather than the rowids' own and grown past its end.
TEST(PositionMap, AnswersLikeAHash)
{
    struct Case {
        const char* what;
        qint64 spread;  // rowids drawn from [1, spread * count]
        int count;
        bool inSetOrder = false;  // every rowid of [1, count], shuffled, the count expected
    };
    for (const Case c : {Case{"dense", 1, 5000}, Case{"scattered", 1000, 3000}, Case{"few", 1, 10},
                         Case{"large, in a set's order", 1, 300000, true}}) {
        SCOPED_TRACE(c.what);
        std::mt19937_64 rng(7);
        PositionMap map;
        std::unordered_map<qint64, int> want;
        std::vector<qint64> ids;
        for (int i = 0; i < c.count; ++i)
            ids.push_back(c.spread == 1 ? qint64(i) + 1 : qint64(rng() % quint64(c.spread * c.count)) + 1);
        if (c.inSetOrder) {
            std::shuffle(ids.begin(), ids.end(), rng);
            map.expect(size_t(c.count));
        }
        for (int i = 0; i < c.count; ++i) {
            map.add(ids[size_t(i)], i);
            want.emplace(ids[size_t(i)], i);
        }
        std::shuffle(ids.begin(), ids.end(), rng);
        for (size_t i = 0; i < ids.size() / 4; ++i) {
            map.remove(ids[i]);
            want.erase(ids[i]);
        }
        for (int i = 0; i < 100; ++i) {  // rows added later, past the end
            const qint64 id = qint64(c.spread * c.count) + 1 + i * 3;
            map.add(id, c.count + i);
            want.emplace(id, c.count + i);
        }
        EXPECT_EQ(map.size(), want.size());
        for (qint64 id = -2; id <= c.spread * c.count + 400; id += (c.spread == 1 ? 1 : 7))
            ASSERT_EQ(map.find(id), want.contains(id) ? want[id] : -1) << id;
        for (const auto& [id, p] : want)
            ASSERT_EQ(map.find(id), p) << id;
    }
}

// Every search-box keystroke is a find with a new criteria text. The set keeps
// a few of their statements at a time, so a long session of finds does not
// pile prepared statements up on the file's connection.
TEST_F(TiedNames, ManyDistinctFindsKeepMemoryBounded)
{
    create(daotest::cardsDef());
    db->AppendIndex("Cards", {"GridOrder", "Name;Color;Edition", false, false});
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY [Name], [Color], [Edition], [Rarity], [Qty]",
                                RecordsetType::Dynaset);
    auto finds = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            rs->FindFirst(QStringLiteral("[Name] >= 'Card %1'").arg(i));
    };
    finds(0, 300);
    ASSERT_FALSE(rs->LastFindPlan().isEmpty());
    const sqlite3_int64 settled = sqlite3_memory_used();
    finds(300, 2300);
    // 2,000 statements kept would hold several megabytes.
    EXPECT_LT(sqlite3_memory_used() - settled, 512 * 1024);
}

} // namespace
