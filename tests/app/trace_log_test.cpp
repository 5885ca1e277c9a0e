/*
 * Runs a trace log against a temporary folder and compares the bytes of Debug.Log with the
 * expected lines. A run goes through Start, the writes and Stop; Start's second argument decides
 * whether a file is made at all. Failures caught elsewhere reach the same file through
 * TraceCaught, which is given no log and so depends on one being open.
 */
#include "app/trace_log.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"
#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// Heads the block of a run; the comparisons are byte for byte, so the count of 53 matters.
const QByteArray kDashes(53, '-');
}

TEST(TraceLog, OffCreatesNothing)
{
    qvtest::TempDir dir;
    TraceLog log;
    log.Start(dir.path() + "/", false);
    log.Write("Card View Menu Option selected");
    log.WriteError(3021, "No current record.");
    log.Stop();
    EXPECT_FALSE(QFile::exists(dir.file("Debug.Log")));
}

TEST(TraceLog, EachRunAppendsItsBlock)
{
    qvtest::TempDir dir;
    // Text already in the file must survive both runs, which shows that Start appends and does not
    // truncate.
    qvtest::writeFile(dir.file("Debug.Log"), "earlier\r\n");
    for (int run = 1; run <= 2; ++run) {
        TraceLog log;
        log.Start(dir.path() + "/", true);
        EXPECT_TRUE(log.IsOpen());
        log.Write("Row Double-clicked for card view!");
        // Gives 10 in the first run and 20 in the second, so the two blocks can be told apart.
        log.WriteValue("NumEditions", run * 10);
        log.WriteError(3021, "No current record.");
        log.Stop();
        EXPECT_FALSE(log.IsOpen());
    }
    const QByteArray block1 = kDashes + "\r\nStarting\r\nRow Double-clicked for card view!\r\nNumEditions=10\r\n"
                                        "Error 3021: No current record.\r\nShutting Down\r\n";
    const QByteArray block2 = kDashes + "\r\nStarting\r\nRow Double-clicked for card view!\r\nNumEditions=20\r\n"
                                        "Error 3021: No current record.\r\nShutting Down\r\n";
    EXPECT_EQ(qvtest::readFile(dir.file("Debug.Log")), "earlier\r\n" + block1 + block2);
}

TEST(TraceLog, LinesReachTheFileAtOnce)
{
    qvtest::TempDir dir;
    TraceLog log;
    log.Start(dir.path(), true); // a folder without its trailing "/" works as well
    log.Write("stage");
    // Read before any Stop: the lines must already be on disk, and no "Shutting Down" follows
    // them.
    EXPECT_EQ(qvtest::readFile(dir.file("Debug.Log")), kDashes + "\r\nStarting\r\nstage\r\n");
}

TEST(TraceLog, AnUnwritableFolderIsIgnored)
{
    qvtest::TempDir dir;
    TraceLog log;
    log.Start(dir.file("missing/folder/"), true);
    EXPECT_FALSE(log.IsOpen());
    log.Write("nothing happens");
    log.Stop();
    SUCCEED();
}

TEST(TraceLog, CaughtFailuresGoToTheOpenTraceFile)
{
    qvtest::TempDir dir;
    auto fail = [](const char* where) {
        try {
            throw VbError(3021, "No current record.");
        } catch (...) {
            // Must be called inside the handler: it receives only the place's name, so the error's
            // text has to come from the exception being handled.
            TraceCaught(where);
        }
    };
    {
        TraceLog log;
        // The log exists here but is not started, so this failure must leave no line.
        fail("before the start");
        log.Start(dir.path() + "/", true);
        fail("closing the grid's set");
        try {
            throw std::runtime_error("disk gone");
        } catch (...) {
            TraceCaught("saving the notes");
        }
        log.Stop();
        fail("after the stop");
    }
    fail("after the log went away"); // no sink left: nothing happens
    const QByteArray text = qvtest::readFile(dir.file("Debug.Log"));
    EXPECT_TRUE(text.contains("closing the grid's set failed: Error 3021: No current record.\r\n"));
    EXPECT_TRUE(text.contains("saving the notes failed: disk gone\r\n"));
    EXPECT_FALSE(text.contains("before the start"));
    EXPECT_FALSE(text.contains("after the stop"));
}
