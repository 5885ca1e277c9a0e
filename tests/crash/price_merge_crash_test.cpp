#include "crash/crash_state.h"
#include "transfer/price_list.h"
#include "transfer/price_merge.h"

#include "support/scripted_questions.h"

#include <gtest/gtest.h>

namespace {

const int kCards = qvcrash::Scaled(4000);

// A generic price list naming every card of an inventory (and a few cards it
// lacks, which go to the log), merged into the inventory's values.
TEST(PriceMergeCrash, KilledMergeLeavesTheValuesOldOrNew)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("inventory.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCardFile(dir + "/inventory.mdb", QStringLiteral("price inventory"), DatabaseKind::Inventory, kCards, [](int i) {
            return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Edition", "4E"}, {"Rarity", "C"},
                                      {"Qty", 1}, {"Value", 0.05}, {"PrintFormat", "NF"}};
        });
        QByteArray list;
        for (int i = 1; i <= kCards + 10; ++i)
            list += QStringLiteral("%1  %2.%3\r\n").arg(CrashCardName(i)).arg(i % 50 + 1).arg(i % 100, 2, 10, QLatin1Char('0')).toUtf8();
        qvtest::writeFile(dir + "/prices.txt", list);
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        c.State.Settings.CardValueFactor = 1.0f;
        ScriptedQuestions questions;
        const PriceMergeResult r = MergePriceListFile(c.State, questions, GenericList, dir + "/prices.txt",
                                                      dir + "/inventory.mdb", QStringLiteral("SELECT * FROM Cards "));
        ASSERT_EQ(r.Updated, kCards);
        ASSERT_EQ(r.NotFound, 10);
    };
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
