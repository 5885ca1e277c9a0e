#include "crash/crash_state.h"
#include "transfer/inventory_transfer.h"

#include <gtest/gtest.h>

namespace {

const int kCards = qvcrash::Scaled(3000);

// "Deck into Inventory" with missing cards added from the master list: the
// inventory holds every other card of the deck, so the pass both adds to rows
// and adds rows. The deck and the master list are only read.
TEST(InventoryTransferCrash, KilledTransferLeavesTheInventoryOldOrNew)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("inventory.mdb"), QStringLiteral("deck.mdb"), QStringLiteral("master.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCrashMaster(dir + "/master.mdb", kCards);
        PlaceCardFile(dir + "/deck.mdb", QStringLiteral("transfer deck"), DatabaseKind::Deck, kCards, [](int i) {
            return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Edition", i % 3 ? "4E" : "TE"},
                                      {"Rarity", "C"}, {"Qty", i % 4 + 1}, {"PrintFormat", "NF"}};
        });
        PlaceCardFile(dir + "/inventory.mdb", QStringLiteral("transfer inventory"), DatabaseKind::Inventory, kCards / 2, [](int i) {
            const int card = 2 * i;
            return qvtest::CardValues{{"Name", CrashCardName(card)}, {"Edition", card % 3 ? "4E" : "TE"},
                                      {"Rarity", "C"}, {"Qty", 1}, {"Buy", 2}, {"PrintFormat", "NF"}};
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        OpenMasterSlot(c.State, dir + "/master.mdb");
        const TransferOutcome out = FinalImportAnalysis(c.State, NoQuestions(), dir + "/deck.mdb", dir + "/inventory.mdb", true);
        ASSERT_TRUE(out.Done()) << out.Status.toStdString();
        ASSERT_EQ(out.RowsChanged, kCards);
    };
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
