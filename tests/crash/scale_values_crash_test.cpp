#include "crash/crash_state.h"
#include "transfer/value_tools.h"

#include <gtest/gtest.h>

namespace {

const int kCards = qvcrash::Scaled(12000);

// Every value of an inventory doubled (rows without a value left alone).
TEST(ScaleValuesCrash, KilledScalingLeavesTheValuesOldOrNew)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("inventory.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCardFile(dir + "/inventory.mdb", QStringLiteral("scale inventory"), DatabaseKind::Inventory, kCards, [](int i) {
            return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Edition", "4E"}, {"Rarity", "C"}, {"Qty", 1},
                                      {"Value", i % 10 ? QVariant(i / 100.0) : QVariant()}, {"PrintFormat", "NF"}};
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        ASSERT_EQ(ScaleValuesIn(c.State, NoQuestions(), dir + "/inventory.mdb", QStringLiteral("SELECT Value FROM Cards "), 2.0f).Rows,
                  kCards - kCards / 10);
    };
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
