#include "crash/crash_state.h"
#include "maintenance/database_copy.h"

#include <gtest/gtest.h>

namespace {

const int kRows = qvcrash::Scaled(12000);

// Compact & Repair of an inventory with free pages: the compacted copy is
// made under a temporary name and put in place in one step, so after a kill
// the file opens, passes the check and holds every row.
TEST(CompactRepairCrash, KilledCompactionLeavesTheFileWhole)
{
    qvcrash::KillScenario s;
    // Compaction leaves the rows as they were.
    s.files = {QStringLiteral("inventory.mdb")};
    s.keepsContents = true;
    s.prepare = [](const QString& dir) {
        qvcrash::PlaceFile(dir + "/inventory.mdb", QStringLiteral("compact inventory"), [](const QString& path) {
            qvtest::CardFileBuilder(path)
                .Create([](const QString& p) {
                    AppState st;
                    CreateInventoryDB(p);
                })
                .Rows(kRows,
                      [](int i) {
                          return qvtest::CardValues{{"Name", CrashCardName(i)}, {"Edition", "TE"},
                                                    {"Qty", i % 9},             {"Value", i % 13},
                                                    {"Note", "kept"},           {"PrintFormat", "NF"}};
                      })
                .Build();
            DatabasePtr db = OpenDatabase(path);
            db->Execute(QStringLiteral("DELETE FROM Cards WHERE Qty = 3")); // free pages to drop
            db->Close();
        });
    };
    s.write = [](const QString& dir) {
        CompactRepairFile(dir + "/inventory.mdb");
    };
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
