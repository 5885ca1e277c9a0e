/*
 * Runs the import of a card rulings text into the rulings database on real files, with scripted
 * answers standing in for the user. The fixture builds a master list and a rulings file holding
 * one old row, then leaves that file open in the shared State. An import runs on that State, and
 * the tests compare its Outcome, the stored rows and the file list of the data folder. A finished
 * import must replace the old row; a text without a header end, or a cancel, must leave it.
 */
#include "db/reference_databases.h"
#include "maintenance/maintenance_fixture.h"
#include "maintenance/rulings_import.h"
#include "support/scripted_questions.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const char* kRulings =
    "Header line\n"
    "=====\n"
    "Shock:\n"
    "  First ruling.\n"
    "    continued here.\n"
    "  Second ruling.\r\n"
    "\n"
    "Nowhere Card:\n"
    "  missing.\n"
    "\n"
    "Radiant's Judgement:\n"
    "  ruling R.\n"
    "\n"
    "Pain (Pain/Suffering):\n"
    "  pain ruling.\n"
    "\n"
    "Suffering (Pain/Suffering):\n"
    "  suffering ruling.\n"
    "\n"
    "Forest:\n"
    "just a note line not indented\n"
    "\n"
    "Zzzz Card:\n"
    "  after every master name.\n";

struct RulingsEnv : MaintEnv {
    QString dataDir;
    QString rulingsDat;
    RulingsEnv()
    {
        dataDir = Dir.path() + "/data";
        QDir().mkpath(dataDir);
        rulingsDat = dataDir + "/Rulings.Dat";
        CreateRulingsDB(rulingsDat);
        DatabasePtr db = OpenDatabase(rulingsDat);
        db->Execute("INSERT INTO Rulings (Name, Rulings) VALUES ('Old Card', 'old ruling')");
        // Has to be closed before OpenRulingsDB below takes the file exclusively.
        db->Close();
        // Some names differ from the text on purpose: "Radiant's Judgment" must still match
        // "Radiant's Judgement", while "Nowhere" must not be accepted for "Nowhere Card".
        for (const char* name : {"Shock", "Radiant's Judgment", "Pain/Suffering", "Forest (2)", "Nowhere"})
            addMaster(QString::fromLatin1(name), "TE");
        openMaster();
        (void)OpenRulingsDB(State);
    }
    QString textFile(const QByteArray& bytes)
    {
        const QString path = file("rulings.txt");
        qvtest::writeFile(path, bytes);
        return path;
    }
    // The program holds the rulings file exclusively: let go of it while reading.
    QStringList names()
    {
        CloseRulingsDB(State);
        QStringList out;
        for (const auto& r : TransferEnv::rows(rulingsDat, "Rulings"))
            out << r.at("Name").toString();
        (void)OpenRulingsDB(State);
        return out;
    }
    // Closes and reopens the rulings as names() does, so State is ready for the next check or
    // import.
    QString rulingsOf(const QString& name)
    {
        CloseRulingsDB(State);
        const QString out = MaintEnv::value(rulingsDat, "SELECT Rulings FROM Rulings WHERE Name = '" + name + "'").toString();
        (void)OpenRulingsDB(State);
        return out;
    }
    // The files of the data folder, without the journal files of an open database.
    QStringList dataFiles() const
    {
        QStringList out;
        for (const QString& f : QDir(dataDir).entryList(QDir::Files, QDir::Name))
            if (!f.endsWith("-wal") && !f.endsWith("-shm"))
                out << f;
        return out;
    }
};

} // namespace

// The new rulings replace the old file whole; entries that are not stored
// (card missing, no ruling items, a second entry of the same card) are
// listed in the one completion message with their line numbers.
TEST(UpdateRulings, RebuildsTheRulingsFile)
{
    RulingsEnv env;
    ScriptedQuestions q;
    // Answers the question ImportRulingsCommand asks first; the tests that call UpdateRulings
    // directly script no such answer.
    q.Answers.push_back(msgresult::Yes);
    q.Files.push_back({env.textFile(kRulings), Outcome::Finished()});
    const Outcome end = ImportRulingsCommand(env.State, q);

    ASSERT_EQ(q.Asks.size(), 1u);
    EXPECT_EQ(q.Asks[0].Prompt, "Update Card Rulings From Brenvolo's Card Ruling List?");
    EXPECT_EQ(q.Asks[0].Style, msgstyle::YesNo | msgstyle::Question);
    EXPECT_TRUE(end.Done());
    // Of the seven entries three are stored and four listed. Suffering resolves to the card Pain
    // already stored, so it counts as the duplicate.
    EXPECT_EQ(end.Reason, "Update complete\r3 cards were added or updated\r\r"
                          "4 entries were not stored:\r"
                          "Line 8: Card Not Found in Master Database: Nowhere Card\r"
                          "Line 17: Duplicate Key Error when updating: Pain/Suffering\r"
                          "Line 20: No rulings for: Forest\r"
                          "Line 23: Card Not Found in Master Database: Zzzz Card");
    EXPECT_EQ(end.Style, msgstyle::Information);
    EXPECT_TRUE(env.Ui.Messages.empty());
    // Open again for the card view, with the new rows.
    ASSERT_TRUE(env.State.Slots.RulingsTable);
    env.State.Slots.RulingsTable->Seek("=", QVariant("Shock"));
    EXPECT_FALSE(env.State.Slots.RulingsTable->NoMatch());
    // Rows come in the order of the text, under the master list's spelling.
    EXPECT_EQ(env.names(), (QStringList{"Shock", "Radiant's Judgment", "Pain/Suffering"}));
    // The continuation joins its ruling with one space; separate rulings get an empty line between
    // them.
    EXPECT_EQ(env.rulingsOf("Shock"), "First ruling. continued here.\r\n\r\nSecond ruling.");
    EXPECT_EQ(env.dataFiles(), QStringList{"Rulings.Dat"});
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
}

// A file whose header never ends would give an empty rulings file: it is
// refused before anything changes.
TEST(UpdateRulings, FileWithoutHeaderSeparatorIsRefused)
{
    RulingsEnv env;
    ScriptedQuestions q;
    q.Files.push_back({env.textFile("Shock:\n  a ruling\n  another\n"), Outcome::Finished()});
    Outcome end = UpdateRulings(env.State, q);
    EXPECT_TRUE(end.End == Outcome::Ending::Refused);
    EXPECT_TRUE(end.Reason.endsWith("\rUpdate aborted"));
    EXPECT_EQ(end.Style, msgstyle::Critical);
    // Checked before names(), which reopens the rulings itself and would hide an import that left
    // them closed.
    EXPECT_TRUE(env.State.Slots.RulingsTable);
    EXPECT_EQ(env.names(), QStringList{"Old Card"});
    EXPECT_EQ(env.dataFiles(), QStringList{"Rulings.Dat"});

    // This file is never written, so the chooser succeeds but reading fails: Failed, not Refused.
    q.Files.push_back({env.file("missing.txt"), Outcome::Finished()});
    end = UpdateRulings(env.State, q);
    EXPECT_TRUE(end.End == Outcome::Ending::Failed);
    EXPECT_EQ(end.Reason, "Brenvolo Rulings file is unreadable\rUpdate aborted");
    EXPECT_EQ(end.Style, msgstyle::Critical);
}

// Cancel keeps the old file and leaves no temporary file; a temporary file of
// an earlier run neither stops a run nor is touched.
TEST(UpdateRulings, CancelAndStaleTemporaryFile)
{
    RulingsEnv env;
    qvtest::writeFile(env.dataDir + "/Rulings.tmp", "left by an earlier run");
    // Step 1 is the box's own, so Cancel is pressed at the step after it.
    env.cancelAt(2);
    ScriptedQuestions q;
    q.Files.push_back({env.textFile(kRulings), Outcome::Finished()});
    const Outcome end = UpdateRulings(env.State, q);
    EXPECT_TRUE(end.Cancelled());
    // A cancelled run has nothing to report to the user.
    EXPECT_FALSE(end.ToTell());
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_TRUE(env.State.Slots.RulingsTable);
    EXPECT_EQ(env.names(), QStringList{"Old Card"});
    EXPECT_EQ(env.dataFiles(), (QStringList{"Rulings.Dat", "Rulings.tmp"}));

    // Without this the Cancel hook would stay in place for the second run.
    env.Ui.Box.OnStep = nullptr;
    q.Files.push_back({env.textFile(kRulings), Outcome::Finished()});
    EXPECT_TRUE(UpdateRulings(env.State, q).Done());
    EXPECT_EQ(env.names().size(), 3);
    EXPECT_EQ(qvtest::readFile(env.dataDir + "/Rulings.tmp"), QByteArray("left by an earlier run"));
    EXPECT_EQ(env.dataFiles(), (QStringList{"Rulings.Dat", "Rulings.tmp"}));
}

TEST(UpdateRulings, NeedsTheMasterList)
{
    MaintEnv env;
    ScriptedQuestions q;
    const Outcome end = UpdateRulings(env.State, q);
    EXPECT_TRUE(end.End == Outcome::Ending::Refused);
    EXPECT_EQ(end.Reason, "There is no Master Database defined.\rYou must load a Master Database first.");
    EXPECT_EQ(end.Style, msgstyle::Information);
    // The refusal comes before the user is asked for a file.
    EXPECT_TRUE(q.Choosers.empty());
}
