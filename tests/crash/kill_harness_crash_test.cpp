#include "crash/crash_state.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// A write that commits row by row, as a tool without a transaction would:
// a kill in the middle leaves some rows written, and the harness must say so.
qvcrash::KillScenario RowByRowWrite()
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("deck.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCardFile(dir + "/deck.mdb", QStringLiteral("harness deck"), DatabaseKind::Deck, 1, [](int i) {
            return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Qty", 1}, {"PrintFormat", "NF"}};
        });
    };
    s.write = [](const QString& dir) {
        DatabasePtr db = OpenDatabase(dir + "/deck.mdb");
        for (int i = 0; i < 60; ++i)
            db->Execute(QStringLiteral("INSERT INTO Cards (Name, Qty) VALUES (?, ?)"), {CrashCardName(i), i});
        db->Close();
    };
    s.kills = 5;
    return s;
}

TEST(KillHarness, FindsAWriteThatIsNotOneTransaction)
{
    EXPECT_NONFATAL_FAILURE(qvcrash::RunKillRounds(RowByRowWrite()),
                            "is neither as it was nor as the write leaves it");
}

TEST(KillHarness, FileStateShowsTypesAndAbsence)
{
    qvtest::TempDir dir;
    EXPECT_EQ(qvcrash::FileState(dir.file("none.mdb")), QStringLiteral("absent"));
    const QString deck = dir.file("deck.mdb");
    PlaceCardFile(deck, QStringLiteral("harness typed deck"), DatabaseKind::Deck, 1, [](int) {
        return qvtest::CardValues{{"Name", "Shock"}, {"Qty", 4}, {"Value", 0.25}, {"PrintFormat", "NF"}};
    });
    const QString state = qvcrash::FileState(deck, {QStringLiteral("MSysObjects")});
    EXPECT_TRUE(state.contains(QStringLiteral("int:4|text:Shock|"))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("real:0.25"))) << state.toStdString();
    EXPECT_FALSE(state.contains(QStringLiteral("table MSysObjects")));
    EXPECT_TRUE(state.contains(QStringLiteral("table MSysIndexes")));

    // A file that is no database does not open and is reported.
    qvtest::writeFile(dir.file("junk.mdb"), QByteArray(4096, 'x'));
    EXPECT_NONFATAL_FAILURE(qvcrash::FileState(dir.file("junk.mdb")), "does not open");
}

} // namespace
