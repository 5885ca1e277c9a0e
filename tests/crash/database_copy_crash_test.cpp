#include "crash/crash_state.h"
#include "maintenance/database_copy.h"

#include <gtest/gtest.h>

namespace {

const int kRows = qvcrash::Scaled(4000);

qvtest::CardValues DeckRow(int i, const char* edition)
{
    return {{"Name", CrashCardName(i)}, {"Edition", edition}, {"Qty", i % 4 + 1},      {"Value", i % 7},
            {"Mana", i % 6},            {"Text", "a card"},  {"PrintFormat", "NF"}};
}

// The same deck copied onto a new file (built beside it, then renamed into
// place) and appended to an existing deck (one transaction): each target is
// as it was or holds every row.
TEST(CopyDatabaseCrash, KilledCopyLeavesEachTargetAsItWasOrWhole)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("source.mdb"), QStringLiteral("copy.mdb"), QStringLiteral("existing.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCardFile(dir + "/source.mdb", QStringLiteral("database copy source"), DatabaseKind::Deck, kRows,
                      [](int i) { return DeckRow(i, "TE"); });
        PlaceCardFile(dir + "/existing.mdb", QStringLiteral("database copy target"), DatabaseKind::Deck, 3,
                      [](int i) { return DeckRow(i, "LE"); });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        ASSERT_EQ(CopyDatabaseRecords(c.State, dir + "/source.mdb", dir + "/copy.mdb").Rows, kRows);
        ASSERT_EQ(CopyDatabaseRecords(c.State, dir + "/source.mdb", dir + "/existing.mdb").Rows, kRows);
    };
    s.ignoredTables = {QStringLiteral("MSysObjects")}; // the new file's creation times
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
