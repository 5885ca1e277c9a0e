#include "analysis/sealed_save.h"
#include "db/master_list.h"
#include "crash/crash_state.h"

#include <gtest/gtest.h>

namespace {

const int kCards = qvcrash::Scaled(2500);

// The sealed pool saved as a new deck and then onto an existing inventory:
// the deck appears only complete, the inventory gets every row or none.
TEST(SealedSaveCrash, KilledSaveLeavesNoHalfMadeDeckOrInventory)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("master.mdb"), QStringLiteral("sealed.mdb"), QStringLiteral("pool.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCrashMaster(dir + "/master.mdb", kCards);
        PlaceCardFile(dir + "/pool.mdb", QStringLiteral("sealed inventory"), DatabaseKind::Inventory, 2, [](int i) {
            return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Edition", "4E"}, {"Qty", 5}, {"Value", 0},
                                      {"PrintFormat", "NF"}};
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        c.State.Settings.DefaultLanguage = QStringLiteral("English");
        (void)c.State.Slots.Master().Open(c.State, dir + "/master.mdb", NoQuestions());
        QStringList lines;
        for (int i = 1; i <= kCards; ++i)
            lines << QStringLiteral("R\t%1\tC\t%2").arg(CrashCardName(i), i % 3 ? "4E" : "TE");
        ASSERT_EQ(SaveSealedPoolTo(c.State, NoQuestions(), lines, DatabaseKind::Deck, dir + "/sealed.mdb").Rows, kCards);
        ASSERT_EQ(SaveSealedPoolTo(c.State, NoQuestions(), lines, DatabaseKind::Inventory, dir + "/pool.mdb").Rows, kCards);
    };
    s.ignoredTables = {QStringLiteral("MSysObjects")}; // the new file's creation times
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
