#include "crash/crash_state.h"
#include "transfer/database_text_commands.h"

#include <gtest/gtest.h>

namespace {

const int kRows = qvcrash::Scaled(4000);

// A whole-database text file of an inventory, loaded into an inventory that
// does not exist yet.
TEST(DatabaseTextImportCrash, KilledImportLeavesNoInventoryOrTheWholeOne)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("inventory.mdb")};
    s.prepare = [](const QString& dir) {
        qvcrash::PlaceFile(dir + "/cards.txt", QStringLiteral("inventory text"), [&](const QString& path) {
            const QString source = path + QStringLiteral(".mdb");
            PlaceCardFile(source, QStringLiteral("text source"), DatabaseKind::Inventory, kRows, [](int i) {
                return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Edition", "4E"}, {"Qty", i % 7 + 1},
                                          {"Rarity", "C"}, {"Value", i / 100.0}, {"Note", "from the text file"},
                                          {"PrintFormat", "NF"}};
            });
            CrashState c(dir);
            ASSERT_EQ(WriteDatabaseText(c.State, source, DatabaseKind::Inventory, QStringLiteral("SELECT * FROM Cards "), path).Rows, kRows);
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        ASSERT_EQ(ImportTextFile(c.State, NoQuestions(), DatabaseKind::Inventory, dir + "/cards.txt", dir + "/inventory.mdb").Rows, kRows);
    };
    s.ignoredTables = {QStringLiteral("MSysObjects")}; // the new file's creation times
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
