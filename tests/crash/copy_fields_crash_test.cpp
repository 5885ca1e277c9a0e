#include "crash/crash_state.h"
#include "maintenance/database_copy.h"

#include <gtest/gtest.h>

namespace {

const int kRows = qvcrash::Scaled(6000);

// Two fields of every row of a deck copied from another deck holding the
// same cards in the other order: one transaction, so the target has all old
// values or all new ones.
TEST(CopyFieldsCrash, KilledCopyLeavesAllOldOrAllNewValues)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("source.mdb"), QStringLiteral("target.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCardFile(dir + "/source.mdb", QStringLiteral("fields source"), DatabaseKind::Deck, kRows, [](int i) {
            return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Edition", "TE"},   {"Qty", 1},
                                      {"Value", i % 50 + 0.25},  {"Mana", 0},         {"Note", "from the source"},
                                      {"PrintFormat", "NF"}};
        });
        PlaceCardFile(dir + "/target.mdb", QStringLiteral("fields target"), DatabaseKind::Deck, kRows, [](int i) {
            return qvtest::CardValues{{"Name", CrashCardName(kRows + 1 - i)}, {"Edition", "te"}, {"Qty", 1},
                                      {"Value", 0}, {"Mana", 0}, {"Note", "old"}, {"PrintFormat", "NF"}};
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        const CopyFieldsResult r = CopyFieldValues(c.State, dir + "/source.mdb", dir + "/target.mdb",
                                                   {QStringLiteral("Value"), QStringLiteral("Note")});
        ASSERT_EQ(r.Updated, kRows);
        ASSERT_FALSE(r.Cancelled);
    };
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
