// A user's query whose rows each take long (a long value built for every
// row) is watched by time however few engine steps it takes, and its
// temporary room (sorts that do not fit in memory) is bounded.
#include "dao_test_util.h"

#include "platform/dao/jet_sql.h"
#include "platform/dao/temp_room.h"
#include "support/test_support.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

using daotest::errorOf;

namespace {

// 24 cards of 8 fields; a query builds a value of 8 MB or more from each.
struct HeavyRows : ::testing::Test {
    qvtest::TempDir dir;
    DatabasePtr db;
    dao::QueryWatch* before = dao::CurrentQueryWatch();
    // Rows the query has reached, counted by the function counted() on
    // whichever thread steps the query (the watch reads it on its own).
    static inline std::atomic<int> rowsReached{0};

    void SetUp() override
    {
        db = CreateDatabase(dir.file("cards.mdb"));
        db->AppendTableDef(daotest::cardsDef(false));
        db->BeginTrans();
        for (int i = 0; i < 24; ++i)
            db->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES (?, 'LEA', ?, 'NF')",
                        {QStringLiteral("Card %1").arg(i, 2, 10, QLatin1Char('0')), i});
        db->CommitTrans();
        rowsReached = 0;
        // counted(x) is x, and counts the rows it is asked for.
        sqlite3_create_function(
            db->connection()->db(), "counted", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context* c, int, sqlite3_value** v) {
                ++rowsReached;
                sqlite3_result_value(c, v[0]);
            },
            nullptr, nullptr);
    }
    void TearDown() override
    {
        dao::SetQueryWatch(before);
        dao::SetKeysetRowLimit(0);
    }
    int run(const QString& sql, int options = RecordsetOption::Untrusted)
    {
        return errorOf([&] {
            RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Dynaset, options);
            rs->MoveLast();
            rs->Value(0);
        });
    }
};

// Stops the run at its first look, and notes how far the query had come.
struct StopAtFirstLook : dao::QueryWatch {
    int looks = 0;
    int rowsAtFirstLook = -1;
    bool Continue() override
    {
        if (looks++ == 0)
            rowsAtFirstLook = HeavyRows::rowsReached;
        return false;
    }
};

// Each row builds a 16 MB text (the hex of 8 MB): some ten engine steps a
// row, so a watch asked every so many thousand steps is never asked before
// the end. By time, it is asked within the first few rows, and stops there.
TEST_F(HeavyRows, TheWatchIsAskedWithinTheFirstRowsOfAHeavyQuery)
{
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"filter", "SELECT * FROM Cards WHERE counted(hex(zeroblob(8000000 + Qty))) <> Name"},
        {"sort", "SELECT * FROM Cards ORDER BY counted(hex(zeroblob(8000000 + Qty))) & Name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StopAtFirstLook watch;
        dao::SetQueryWatch(&watch);
        rowsReached = 0;
        EXPECT_EQ(run(c.sql), dao::QueryCanceled);
        EXPECT_GE(watch.rowsAtFirstLook, 0);
        EXPECT_LE(watch.rowsAtFirstLook, 8);
        EXPECT_LT(rowsReached, 24);
    }
}

// The watch needs nothing from the engine: while one engine step of a
// user's query runs (stall() returns only once the watch has been asked, or
// after ten seconds), the watch is asked all the same, and its stop ends the
// query (3059). For a filtered set and a grouped one.
TEST_F(HeavyRows, TheWatchIsAskedWhileOneEngineStepRuns)
{
    static std::atomic<int> asked{0};
    static std::atomic<bool> askedDuringStep{false};
    sqlite3_create_function(
        db->connection()->db(), "stall", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context* c, int, sqlite3_value** v) {
            for (int waited = 0; waited < 10000 && asked.load() == 0; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (asked.load() > 0)
                askedDuringStep = true;
            sqlite3_result_value(c, v[0]);
        },
        nullptr, nullptr);
    struct Stop : dao::QueryWatch {
        bool Continue() override
        {
            ++asked;
            return false;
        }
    } watch;
    dao::SetQueryWatch(&watch);
    for (const char* sql : {"SELECT * FROM Cards WHERE stall(Qty) <> -1", "SELECT stall(Qty) AS q, count(*) FROM Cards GROUP BY 1"}) {
        SCOPED_TRACE(sql);
        asked = 0;
        askedDuringStep = false;
        EXPECT_EQ(run(sql), dao::QueryCanceled);
        EXPECT_TRUE(askedDuringStep);
    }
}

// A sort that needs more temporary room than a user's query may take stops
// with a message that names the room; its files are given back. The room
// follows the query row limit: 100,000 rows give about 10 MB, and 24 rows
// of 4 MB sort keys need some 100 MB. The program's own sort is not bounded.
TEST_F(HeavyRows, ASortPastTheTemporaryRoomStopsWithAMessage)
{
    dao::SetKeysetRowLimit(100'000);
    EXPECT_LT(dao::TempRoomLimit(), 12LL * 1024 * 1024);
    const QString sql = QStringLiteral("SELECT * FROM Cards ORDER BY hex(zeroblob(2000000 + Qty)) & Name");
    QString message;
    try {
        RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted);
        rs->MoveLast();
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), dao::ResourceExceeded);
        message = e.description();
    }
    EXPECT_TRUE(message.contains(QLatin1String("room"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("Query Row Limit"))) << message.toStdString();
    EXPECT_EQ(dao::TempRoomInUse(), 0);

    RecordsetPtr own = db->OpenRecordset(sql, RecordsetType::Dynaset);
    own->MoveLast();
    EXPECT_EQ(own->RecordCount(), 24);
    // Longer runs of "0" come first: the last row is the one of the shortest.
    EXPECT_EQ(own->Value("Name").toString(), "Card 00");
}

} // namespace
