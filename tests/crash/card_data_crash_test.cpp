#include "crash/crash_state.h"
#include "db/card_database.h"
#include "db/reference_databases.h"
#include "maintenance/file_switch.h"
#include "support/scripted_questions.h"
#include "transfer/card_data_import.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const int kCards = qvcrash::Scaled(6000);

// Import Card Data of a set of made-up cards holding every card of the crash
// master list with a rulings and a foreign name: the new master list,
// rulings and language files are built aside and take their names only when
// all three are whole, and a kill while they take them is finished by the
// next start from the import's journal: the three files are the old ones or
// the new ones, together.
TEST(ImportCardDataCrash, KilledImportLeavesTheOldFilesOrTheNewOnes)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("master.mdb"), QStringLiteral("data/Rulings.Dat"), QStringLiteral("data/Language.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCrashMaster(dir + "/master.mdb", kCards);
        QDir().mkpath(dir + "/data");
        qvcrash::PlaceFile(dir + "/data/Rulings.Dat", QStringLiteral("old rulings"), [](const QString& path) {
            CreateRulingsDB(path);
            DatabasePtr db = OpenDatabase(path);
            db->Execute(QStringLiteral("INSERT INTO Rulings (Name, Rulings) VALUES ('Old Card', 'an old ruling')"));
            db->Close();
        });
        qvcrash::PlaceFile(dir + "/data/Language.mdb", QStringLiteral("old language"), [](const QString& path) {
            CreateLanguageDB(path);
            DatabasePtr db = OpenDatabase(path);
            db->Execute(QStringLiteral("INSERT INTO Cards (Name, German) VALUES ('Old Card', 'Alte Karte')"));
            db->Close();
        });
        qvcrash::PlaceFile(dir + "/cards.json", QStringLiteral("card data"), [](const QString& path) {
            QByteArray text = "{\"meta\": {\"version\": \"5.2.2\"}, \"data\": {\"QVK\": {\"code\": \"QVK\", \"name\": "
                              "\"Quorvane Kill Set\", \"cards\": [\n";
            for (int i = 1; i <= kCards; ++i)
                text += (i > 1 ? ",\n" : "") + QStringLiteral("{\"name\": \"%1\", \"number\": \"%2\", \"type\": \"Instant\", "
                                                             "\"manaCost\": \"{1}{R}\", \"colors\": [\"R\"], \"rarity\": \"common\", "
                                                             "\"text\": \"Deal 2 damage.\", \"rulings\": [{\"date\": \"2024-01-01\", "
                                                             "\"text\": \"A ruling.\"}], \"foreignData\": [{\"language\": \"German\", "
                                                             "\"name\": \"Karte %2\"}]}")
                                                      .arg(CrashCardName(i))
                                                      .arg(i)
                                                      .toUtf8();
            text += "]}}}\n";
            qvtest::writeFile(path, text);
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        OpenMasterSlot(c.State, dir + "/master.mdb");
        (void)OpenRulingsDB(c.State);
        (void)OpenLanguageDB(c.State);
        ScriptedQuestions q;
        const CardDataImportResult r = ImportCardData(c.State, q, CardDataRequest{dir + "/cards.json", false});
        CloseRulingsDB(c.State);
        CloseLanguageDB(c.State);
        c.State.Slots.Master().Close();
        ASSERT_TRUE(r.End.Done()) << r.End.Reason.toStdString();
        ASSERT_EQ(r.Counts.Added, kCards);
    };
    s.restart = [](const QString& dir) {
        CrashState c(dir);
        const Outcome finished = FinishFileSwitch(c.State);
        ASSERT_TRUE(finished.Done()) << finished.Reason.toStdString();
    };
    s.together = true;
    s.ignoredTables = {QStringLiteral("MSysObjects")}; // the new files' creation times
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
