#include "crash/crash_state.h"
#include "maintenance/combine_duplicates.h"

#include <gtest/gtest.h>

namespace {

const int kRows = qvcrash::Scaled(9000);

// A deck where every card has three rows (differing in case and notes):
// each run is summed into its first row and the other two are deleted.
TEST(CombineDuplicatesCrash, KilledCombineLeavesTheDeckOldOrNew)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("deck.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCardFile(dir + "/deck.mdb", QStringLiteral("combine deck"), DatabaseKind::Deck, kRows, [](int i) {
            const int card = (i - 1) / 3 + 1;
            const QString name = CrashCardName(card);
            return qvtest::CardValues{{"Name", i % 3 == 2 ? name.toUpper() : name}, {"Edition", "4E"},
                                      {"Rarity", "C"}, {"Lang", "EN"}, {"Qty", i % 4 + 1}, {"Sideboard", i % 2},
                                      {"Note", QStringLiteral("row %1").arg(i)}, {"Value", 0}, {"Mana", 0},
                                      {"PrintFormat", "NF"}};
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        const CombineResult r = CombineDuplicateRows(c.State, dir + "/deck.mdb", DatabaseKind::Deck);
        ASSERT_FALSE(r.Cancelled);
        ASSERT_EQ(r.Deleted, kRows / 3 * 2);
    };
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
