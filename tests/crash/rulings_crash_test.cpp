#include "crash/crash_state.h"
#include "db/reference_databases.h"
#include "maintenance/rulings_import.h"
#include "support/scripted_questions.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const int kCards = qvcrash::Scaled(5000);

// Update Rulings from a rulings text with an entry for every card of the
// master list: the new "Rulings.Dat" is built under a temporary name and
// renamed over the old one only when complete, so a kill leaves the old
// rulings or every new one.
TEST(UpdateRulingsCrash, KilledUpdateLeavesTheOldRulingsOrAllNewOnes)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("data/Rulings.Dat")};
    s.prepare = [](const QString& dir) {
        PlaceCrashMaster(dir + "/master.mdb", kCards);
        QDir().mkpath(dir + "/data");
        qvcrash::PlaceFile(dir + "/data/Rulings.Dat", QStringLiteral("old rulings"), [](const QString& path) {
            AppState st;
            CreateRulingsDB(path);
            DatabasePtr db = OpenDatabase(path);
            db->Execute(QStringLiteral("INSERT INTO Rulings (Name, Rulings) VALUES ('Old Card', 'an old ruling')"));
            db->Close();
        });
        qvcrash::PlaceFile(dir + "/rulings.txt", QStringLiteral("rulings text"), [](const QString& path) {
            QByteArray text = "Rulings of every card\n=====\n";
            for (int i = 1; i <= kCards; ++i)
                text += CrashCardName(i).toUtf8() +
                        ":\n  A first ruling of this card.\n    It goes on here.\n  A second ruling.\n\n";
            qvtest::writeFile(path, text);
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        OpenMasterSlot(c.State, dir + "/master.mdb");
        ScriptedQuestions q;
        q.Files = {FileChoice{dir + "/rulings.txt", Outcome::Finished()}};
        const Outcome end = UpdateRulings(c.State, q);
        CloseRulingsDB(c.State);
        ASSERT_TRUE(end.Reason.startsWith(QStringLiteral("Update complete\r%1 cards").arg(kCards)))
            << end.Reason.toStdString();
    };
    s.ignoredTables = {QStringLiteral("MSysObjects")}; // the new file's creation times
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
