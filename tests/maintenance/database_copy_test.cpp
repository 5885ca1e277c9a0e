#include "app/column_layout.h"
#include "support/told_files.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "db/slot_database.h"
#include "maintenance/database_copy.h"
#include "maintenance/save_as.h"
#include "maintenance/maintenance_fixture.h"
#include "support/planted_schema.h"
#include "support/test_support.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The commands as their menu items run them: questions asked through
// UiServices, the ending told when they return.
void copyDatabaseTold(AppState& state)
{
    UiCommandQuestions questions(state);
    TellOutcome(state, CopyDatabase(state, questions));
}
void copyFieldsTold(AppState& state, const CopyFieldsChooser& choose)
{
    UiCommandQuestions questions(state);
    TellOutcome(state, CopyFields(state, questions, choose));
}
void compactRepairTold(AppState& state)
{
    UiCommandQuestions questions(state);
    TellOutcome(state, CompactRepairDatabase(state, questions));
}

std::vector<qvtest::CardValues> cards(int n, const QString& edition = "TE")
{
    std::vector<qvtest::CardValues> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({{"Name", QStringLiteral("Card %1").arg(i)}, {"Edition", edition}, {"Qty", i}});
    return out;
}

void setInfo(const QString& path, const QString& title)
{
    DatabasePtr db = OpenDatabase(path);
    db->Execute("Delete * from Info");
    db->Execute("INSERT INTO Info (Title, Comments) VALUES (?, ?)", {title, QStringLiteral("notes of ") + title});
    db->Close();
}

// The lock file a compact leaves when it is killed: written by a process
// that ends without unlocking it.
void leaveLockOfAKilledRun(const QString& lockPath)
{
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(lockPath);
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(lockPath));
}

} // namespace

// A new target is made of the source's kind with its rows and Info row; an
// existing one gets the rows appended and keeps its own Info row.
TEST(CopyDatabase, NewTargetAndAppending)
{
    MaintEnv env;
    const QString source = env.deck("source.mdb", cards(12));
    setInfo(source, "Source deck");
    const QString target = env.file("copy.mdb");
    env.Ui.OpenFileAnswers.push_back(source);
    env.Ui.SaveFileAnswers.push_back(target);
    env.Ui.MessageAnswers.push_back(msgresult::Yes);
    copyDatabaseTold(env.State);

    ASSERT_EQ(env.prompts(), (QStringList{"Copy " + source + " to " + target + "?",
                                          "Database copy was successful\r 12 records were written"}));
    EXPECT_EQ(CardFileKindOf(target).Kind, DatabaseKind::Deck);
    EXPECT_EQ(TransferEnv::rows(target).size(), 12u);
    EXPECT_EQ(MaintEnv::value(target, "SELECT Title FROM Info").toString(), "Source deck");
    EXPECT_EQ(MaintEnv::value(target, "SELECT Count(*) FROM Info").toInt(), 1);
    // Loaded into the active grid, as the target was open nowhere.
    EXPECT_EQ(env.State.Slots.ActiveGridSlot().Path(), target);
    CloseDatabaseFile(env.State, target, NoQuestions());

    // Appending keeps the target's title.
    const QString other = env.deck("other.mdb", cards(3, "LE"));
    setInfo(other, "Other deck");
    EXPECT_EQ(CopyDatabaseRecords(env.State, other, target).Rows, 3);
    EXPECT_EQ(TransferEnv::rows(target).size(), 15u);
    EXPECT_EQ(MaintEnv::value(target, "SELECT Title FROM Info").toString(), "Source deck");
    EXPECT_EQ(env.files().filter(".tmp").size(), 0);
}

// A new target of a source that holds just what the program makes for its
// kind is the source's whole file, copied by the engine (its rows keep their
// row ids); it keeps one Info row, the source's first without its date, and
// no log beside it. A source holding anything more (a table or a trigger of
// someone else's) gives a new file of the program's own tables with the
// source's cards.
TEST(CopyDatabase, ANewTargetHoldsOnlyTheProgramsTables)
{
    const struct {
        const char* what;
        const char* planted;
        const char* rowids;
    } cases[] = {
        {"the program's tables", "", "1,3,4,5,6"},
        {"a table of someone else's", "CREATE TABLE Notes (Line TEXT); INSERT INTO Notes VALUES ('mine');", "1,2,3,4,5"},
        {"a trigger of someone else's", "CREATE TRIGGER Stamp AFTER UPDATE ON Cards BEGIN SELECT 1; END;", "1,2,3,4,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MaintEnv env;
        const QString source = env.deck("source.mdb", cards(6));
        setInfo(source, "Source deck");
        qvtest::Plant(source, QStringLiteral("DELETE FROM Cards WHERE Name = 'Card 2'; "
                                             "UPDATE Info SET DBLastUpdated = '2021-02-03 04:05:06'; "
                                             "INSERT INTO Info (Title, Comments) VALUES ('Second', '');") +
                                  QLatin1String(c.planted));
        const QString fresh = env.file("fresh.mdb");
        ASSERT_TRUE(CreateDeckDB(fresh, NoQuestions()).Done());
        const QString target = env.file("copy.mdb");
        EXPECT_EQ(CopyDatabaseRecords(env.State, source, target).Rows, 5);
        EXPECT_FALSE(QFile::exists(target + "-wal"));
        const auto objects = [](const QString& path) {
            return MaintEnv::value(path, "SELECT group_concat(type || ' ' || name, ', ') FROM "
                                         "(SELECT type, name FROM sqlite_master ORDER BY type, name)").toString().toStdString();
        };
        EXPECT_EQ(objects(target), objects(fresh));
        EXPECT_EQ(MaintEnv::value(target, "SELECT group_concat(rowid) FROM Cards").toString().toStdString(), c.rowids);
        EXPECT_EQ(MaintEnv::value(target, "SELECT Count(*) FROM Info").toInt(), 1);
        EXPECT_EQ(MaintEnv::value(target, "SELECT Title FROM Info").toString(), "Source deck");
        EXPECT_TRUE(MaintEnv::value(target, "SELECT DBLastUpdated FROM Info").isNull());
    }
}

// Refusals: the same file under another case, another kind of target, an
// old-format source (nothing committed, no file made), and No to the question.
TEST(CopyDatabase, RefusalsLeaveTheTargetAlone)
{
    MaintEnv env;
    const QString source = env.deck("deck.mdb", cards(2));
    env.Ui.OpenFileAnswers.push_back(source);
    env.Ui.SaveFileAnswers.push_back(env.file("DECK.MDB"));
    copyDatabaseTold(env.State);
    EXPECT_EQ(env.prompts(), QStringList{"The Source and Target databases must not be the same."});

    const QString inv = env.inventory("inv.mdb", cards(1));
    env.Ui.Messages.clear();
    RowsOutcome copied = CopyDatabaseRecords(env.State, source, inv);
    EXPECT_EQ(copied.Rows, -1);
    EXPECT_TRUE(copied.End.End == Outcome::Ending::Refused);
    EXPECT_EQ(copied.End.Reason, "Target database, " + inv + ", is not the same type of database as the source, " + source);
    EXPECT_EQ(copied.End.Style, msgstyle::Information);
    EXPECT_EQ(TransferEnv::rows(inv).size(), 1u);

    MakeEarlierLayout(env.file("old.mdb"), DatabaseKind::Deck);
    AddRow(env.file("old.mdb"), {{"Name", "Shock"}, {"Edition", "TE"}, {"Qty", 1}});
    copied = CopyDatabaseRecords(env.State, env.file("old.mdb"), env.file("new.mdb"));
    EXPECT_EQ(copied.Rows, -1);
    EXPECT_TRUE(copied.End.End == Outcome::Ending::Failed);
    EXPECT_EQ(copied.End.Style, msgstyle::Critical);
    EXPECT_TRUE(copied.End.Reason.startsWith("Database Copy Error  3265\r")) << copied.End.Reason.toStdString();
    EXPECT_TRUE(copied.End.Reason.endsWith("\rDatabase Copy failed"));
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_FALSE(QFile::exists(env.file("new.mdb")));
    EXPECT_EQ(env.files().filter(".tmp").size(), 0);

    env.Ui.Messages.clear();
    env.Ui.OpenFileAnswers.push_back(source);
    env.Ui.SaveFileAnswers.push_back(env.file("other.mdb"));
    env.Ui.MessageAnswers.push_back(msgresult::No);
    copyDatabaseTold(env.State);
    EXPECT_EQ(env.Ui.Messages.size(), 1u);
    EXPECT_FALSE(QFile::exists(env.file("other.mdb")));
}

// Copy Fields: the chooser is offered the columns both kinds share; chosen
// values go to target rows with the same name and edition (case ignored; a
// Null edition matches only an empty one); other rows stay.
TEST(CopyFields, ChosenFieldsByNameAndEdition)
{
    MaintEnv env;
    for (int k = 1; k <= 4; ++k)
        env.State.ColumnSettings[k] = BuiltInColumnLayout(KindFromNumber(k));
    const QString source = env.deck("source.mdb", {
        {{"Name", "Shock"}, {"Edition", "TE"}, {"Value", 1.5}, {"Note", "from source"}, {"Qty", 9}},
        {{"Name", "Shock"}, {"Edition", "TE"}, {"Value", 7.0}, {"Note", "second row"}},
        {{"Name", "Bolt"}, {"Edition", ""}, {"Value", 2.0}, {"Note", "empty edition"}},
    });
    const QString target = env.deck("target.mdb", {
        {{"Name", "SHOCK"}, {"Edition", "te"}, {"Value", 0}, {"Note", "old"}, {"Qty", 1}},
        {{"Name", "Bolt"}, {"Edition", QVariant()}, {"Value", 0}, {"Note", "old"}},
        {{"Name", "Forest"}, {"Edition", "TE"}, {"Value", 0}, {"Note", "untouched"}},
    });
    LoadFileTold(env.State, 2, target);
    env.Ui.OpenFileAnswers = {source, target};
    env.Ui.MessageAnswers.push_back(msgresult::Yes);
    QString offered;
    copyFieldsTold(env.State, [&](const QString& list) {
        offered = list;
        return QStringLiteral("Value,Note,");
    });
    QString expected;
    for (int i = 0; i < GetFieldCount(DatabaseKind::Deck); ++i)
        expected += env.State.ColumnSettings[KindIndex(DatabaseKind::Deck)].Name[i] + ",";
    EXPECT_EQ(offered, expected);
    ASSERT_EQ(env.prompts().size(), 2);
    EXPECT_EQ(env.prompts()[0], "Copy fields: Value,Note,\rFrom " + source + " To " + target +
                                    "?\r\rWarning: This function is SLOW!");
    EXPECT_EQ(env.prompts()[1], "Fields Update completed\r2 of the 3 cards of the target took the source's values");
    const auto rows = TransferEnv::rows(target);
    EXPECT_DOUBLE_EQ(rows[0].at("Value").toDouble(), 1.5);
    EXPECT_EQ(rows[0].at("Note").toString(), "from source");
    EXPECT_EQ(rows[0].at("Qty").toInt(), 1) << "only the chosen fields";
    EXPECT_EQ(rows[1].at("Note").toString(), "empty edition");
    EXPECT_EQ(rows[2].at("Note").toString(), "untouched");
    EXPECT_EQ(env.View.G[2].Rows, 3);

    // Nothing ticked: no question, no message.
    env.Ui.Messages.clear();
    env.Ui.OpenFileAnswers = {source, target};
    copyFieldsTold(env.State, [](const QString&) { return QString(); });
    EXPECT_TRUE(env.Ui.Messages.empty());
}

// A Cancel during Copy Fields leaves the target as it was.
TEST(CopyFields, CancelLeavesTheTarget)
{
    MaintEnv env;
    const QString source = env.deck("source.mdb", {{{"Name", "Shock"}, {"Edition", "TE"}, {"Note", "new"}}});
    const QString target = env.deck("target.mdb", {{{"Name", "Shock"}, {"Edition", "TE"}, {"Note", "old"}},
                                                   {{"Name", "Shock"}, {"Edition", "TE"}, {"Note", "old"}}});
    ShowDialogBox(env.State, "Copying Fields...", -1, -1);
    env.cancelAt(1);
    const CopyFieldsResult r = CopyFieldValues(env.State, source, target, {"Note"});
    UnloadDialogBox(env.State);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(MaintEnv::value(target, "SELECT Count(*) FROM Cards WHERE Note = 'old'").toInt(), 2);
}

// Compact and repair: the compacted file takes the original's place with its
// rows; what earlier runs that were killed left in the folder (their
// temporary files, their journals, their lock) is removed, other files stay;
// a grid that showed the file shows it again.
TEST(CompactRepair, ReplacesTheFileRemovesWhatKilledRunsLeftAndReopensIt)
{
    MaintEnv env;
    const QString path = env.deck("deck.mdb", cards(400));
    {
        DatabasePtr db = OpenDatabase(path);
        db->Execute("DELETE FROM Cards WHERE Qty > 10");
        db->Close();
    }
    const qint64 before = QFileInfo(path).size();
    for (const char* left : {"xqm_db.tmp", "xqm_db-1.tmp", "xqm_db-2.tmp-journal", "XQM_DB-3.TMP"})
        qvtest::writeFile(env.file(left), "left by an earlier run");
    qvtest::writeFile(env.file("notes.tmp"), "the user's own");
    leaveLockOfAKilledRun(env.file("xqm_db.tmp.lock"));
    LoadFileTold(env.State, 1, path);
    ASSERT_EQ(env.View.G[1].Rows, 10);
    env.Ui.Messages.clear();
    env.Ui.OpenFileAnswers.push_back(path);
    compactRepairTold(env.State);
    EXPECT_EQ(env.prompts(), QStringList{"Repair completed successfully"});
    EXPECT_LT(QFileInfo(path).size(), before);
    EXPECT_EQ(TransferEnv::rows(path).size(), 10u);
    EXPECT_EQ(env.files().filter("tmp", Qt::CaseInsensitive), QStringList{"notes.tmp"});
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), path);
    EXPECT_EQ(env.View.G[1].Rows, 10);
}

// Repair of a file named through a symbolic link (a deck kept on another
// disk, linked into the folder of the user's decks): the file the link names
// is compacted and replaced, its temporary copy made beside it, and the link
// stays a link to it; the grid that showed the link shows it again. Save As
// onto the link writes the file it names the same way.
TEST(CompactRepair, ThroughASymbolicLinkTheFileItNamesIsReplaced)
{
    MaintEnv env;
    QDir(env.Dir.path()).mkpath("elsewhere");
    QDir(env.Dir.path()).mkpath("decks");
    const QString real = env.deck("elsewhere/deck.mdb", cards(400));
    {
        DatabasePtr db = OpenDatabase(real);
        db->Execute("DELETE FROM Cards WHERE Qty > 10");
        db->Close();
    }
    const qint64 before = QFileInfo(real).size();
    const QString link = env.file("decks/deck.mdb");
    ASSERT_TRUE(QFile::link(real, link));
    LoadFileTold(env.State, 1, link);
    env.Ui.Messages.clear();
    env.Ui.OpenFileAnswers.push_back(link);
    compactRepairTold(env.State);
    EXPECT_EQ(env.prompts(), QStringList{"Repair completed successfully"});
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(real).absoluteFilePath());
    EXPECT_LT(QFileInfo(real).size(), before);
    EXPECT_EQ(TransferEnv::rows(real).size(), 10u);
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), link);
    EXPECT_EQ(env.View.G[1].Rows, 10);
    CloseDatabaseFile(env.State, link, NoQuestions());
    EXPECT_EQ(QDir(env.file("decks")).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"deck.mdb"});
    EXPECT_EQ(QDir(env.file("elsewhere")).entryList(QDir::Files | QDir::Hidden), QStringList{"deck.mdb"});

    // Save As onto the link.
    const QList<QVariantList> rows = {{3, "Shock"}, {1, "Bolt"}};
    EXPECT_EQ(ExportToAccessDatabase(NoQuestions(), DatabaseKind::Deck, link, {"Qty", "Name"},
                                     [&](const auto& store) {
                                         for (const QVariantList& r : rows)
                                             if (!store(r))
                                                 return;
                                     })
                  .Rows,
              2);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TransferEnv::rows(real).size(), 2u);
    EXPECT_EQ(QDir(env.file("decks")).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"deck.mdb"});
}

// Repair of a file on read-only media (a folder that takes no files): one
// message, saying why; the file and the folder stay as they were.
TEST(CompactRepair, InAReadOnlyFolderTellsOnceWhy)
{
    MaintEnv env;
    const QString disc = env.file("disc");
    QDir().mkpath(disc);
    const QString made = env.deck("made.mdb", cards(3));
    const QString path = disc + "/deck.mdb";
    ASSERT_TRUE(QFile::copy(made, path));
    qvtest::ReadOnlyFolder readOnly(disc);
    if (!readOnly.WritesRefused())
        GTEST_SKIP() << "cannot give up root's rights here";
    const QByteArray before = qvtest::FileHash(path);
    env.Ui.OpenFileAnswers.push_back(path);
    compactRepairTold(env.State);
    ASSERT_EQ(env.prompts().size(), 1) << env.prompts().join("\n---\n").toStdString();
    EXPECT_TRUE(env.prompts()[0].contains("read-only media or in a folder you may not change")) << env.prompts()[0].toStdString();
    EXPECT_EQ(qvtest::FileHash(path), before);
    EXPECT_EQ(QDir(disc).entryList(QDir::Files | QDir::Hidden), QStringList{"deck.mdb"});
}

// A run killed between making its lock and writing its owner into it leaves
// an empty lock: no compact holds it, so the next one takes it over, removes
// the leftovers and lets the lock go with the rest.
TEST(CompactRepair, AnEmptyLockOfAKilledRunIsTakenOver)
{
    MaintEnv env;
    const QString path = env.deck("deck.mdb", cards(20));
    qvtest::writeFile(env.file("xqm_db.tmp"), "left by an earlier run");
    qvtest::writeFile(env.file("xqm_db.tmp.lock"), "");
    CompactRepairFile(path);
    EXPECT_EQ(TransferEnv::rows(path).size(), 20u);
    EXPECT_EQ(env.files().filter("tmp"), QStringList{});
}

// While another compact works in the folder (its lock is held), its files
// are left alone and this run takes a name of its own.
TEST(CompactRepair, LeavesTheFilesOfACompactAtWork)
{
    MaintEnv env;
    const QString path = env.deck("deck.mdb", cards(20));
    qvtest::writeFile(env.file("xqm_db.tmp"), "being written");
    QLockFile other(env.file("xqm_db.tmp.lock"));
    ASSERT_TRUE(other.tryLock(0));
    CompactRepairFile(path);
    EXPECT_EQ(TransferEnv::rows(path).size(), 20u);
    EXPECT_EQ(qvtest::readFile(env.file("xqm_db.tmp")), QByteArray("being written"));
    EXPECT_EQ(env.files().filter("tmp"), (QStringList{"xqm_db.tmp", "xqm_db.tmp.lock"}));
}

// A file that other handles (another window) hold open is not replaced: the
// failure is reported, the file keeps its rows and the grid shows it again.
TEST(CompactRepair, FileHeldByOtherHandles)
{
    MaintEnv env;
    const QString path = env.deck("deck.mdb", cards(5));
    LoadFileTold(env.State, 1, path);
    DatabasePtr other = OpenDatabase(path);
    RecordsetPtr held = other->OpenRecordset("Cards", RecordsetType::Table);
    env.Ui.Messages.clear();
    env.Ui.OpenFileAnswers.push_back(path);
    compactRepairTold(env.State);
    ASSERT_EQ(env.Ui.Messages.size(), 1u);
    EXPECT_TRUE(env.Ui.Messages[0].Prompt.startsWith("Database Repair Error  3045\r")) << env.Ui.Messages[0].Prompt.toStdString();
    EXPECT_TRUE(env.Ui.Messages[0].Prompt.endsWith("\rDatabase Repair failed!"));
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), path);
    EXPECT_EQ(env.View.G[1].Rows, 5);
    // The other handle still works on the same file.
    held->MoveFirst();
    EXPECT_EQ(held->Value("Name").toString(), "Card 1");
    held->Close();
    other->Close();
    EXPECT_EQ(env.files().filter(".tmp").size(), 0);
}

// Cancel in the progress box: a new target is never made, an existing one
// keeps its rows, and the user is told.
TEST(CopyDatabase, CancelLeavesEveryTargetAsItWas)
{
    MaintEnv env;
    const QString source = env.deck("source.mdb", cards(50));
    const QString existing = env.deck("existing.mdb", cards(2, "LE"));
    env.Ui.Box.OnStep = [&env](int) {
        if (env.Ui.Box.IsLoaded())
            env.Ui.Box.ButtonClicked();
    };
    for (const QString& target : {env.file("new.mdb"), existing}) {
        const RowsOutcome copied = CopyDatabaseRecords(env.State, source, target);
        EXPECT_EQ(copied.Rows, -1);
        EXPECT_TRUE(copied.End.Cancelled());
        EXPECT_EQ(copied.End.Reason, "Database Copy canceled");
        EXPECT_EQ(copied.End.Style, msgstyle::Exclamation);
        EXPECT_FALSE(env.Ui.Box.IsLoaded());
    }
    EXPECT_FALSE(QFile::exists(env.file("new.mdb")));
    EXPECT_EQ(TransferEnv::rows(existing).size(), 2u);
    EXPECT_EQ(env.files().filter(".tmp").size(), 0);
}

// Duplicate from a card file on read-only media (a folder that takes no
// files): the file opens read-only, so its cards copy into a new file, and
// the file stays as it was. One left with rows in its log (a program ended
// while it wrote) cannot be read there: the one message says why, and no
// file is made.
TEST(CopyDatabase, FromAReadOnlyFolder)
{
    for (const bool leftLog : {false, true}) {
        SCOPED_TRACE(leftLog);
        MaintEnv env;
        const QString disc = env.file("disc");
        QDir().mkpath(disc);
        const QString made = env.deck("made.mdb", cards(3));
        setInfo(made, "On a disc");
        const QString source = disc + "/deck.mdb";
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(made.toUtf8().constData(), &db), SQLITE_OK);
            if (leftLog)
                sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; UPDATE Cards SET Qty = 9", nullptr, nullptr, nullptr);
            ASSERT_TRUE(QFile::copy(made, source));
            if (leftLog) {
                ASSERT_TRUE(QFile::copy(made + "-wal", source + "-wal"));
            }
            sqlite3_close(db);
        }
        const QString target = qvtest::ReadOnlyFolder::WritableFolder(env.file("out")) + "/copy.mdb";
        qvtest::ReadOnlyFolder readOnly(disc);
        if (!readOnly.WritesRefused())
            GTEST_SKIP() << "cannot give up root's rights here";
        const QByteArray before = qvtest::FileHash(source);
        const QStringList discFiles = QDir(disc).entryList(QDir::Files | QDir::Hidden);
        env.Ui.OpenFileAnswers.push_back(source);
        env.Ui.SaveFileAnswers.push_back(target);
        env.Ui.MessageAnswers.push_back(msgresult::Yes);
        copyDatabaseTold(env.State);
        EXPECT_EQ(qvtest::FileHash(source), before);
        EXPECT_EQ(QDir(disc).entryList(QDir::Files | QDir::Hidden), discFiles);
        if (!leftLog) {
            EXPECT_EQ(env.prompts(), (QStringList{"Copy " + source + " to " + target + "?",
                                                  "Database copy was successful\r 3 records were written"}));
            EXPECT_EQ(TransferEnv::rows(target).size(), 3u);
            EXPECT_EQ(MaintEnv::value(target, "SELECT Title FROM Info").toString(), "On a disc");
        } else {
            ASSERT_EQ(env.prompts().size(), 2) << env.prompts().join("\n").toStdString();
            EXPECT_TRUE(env.prompts()[1].contains(source + "-wal")) << env.prompts()[1].toStdString();
            EXPECT_TRUE(env.prompts()[1].contains("folder you may change")) << env.prompts()[1].toStdString();
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_TRUE(QDir(env.file("out")).entryList(QDir::Files).isEmpty());
        }
        CloseDatabaseFile(env.State, target, NoQuestions());
    }
}

namespace {

// A language file as another program writes it: a column of its own
// ("Rating") between German and French.
const char* kLanguageWithRating =
    "CREATE TABLE Cards (Name TEXT(40), German TEXT(40), Rating INTEGER, French TEXT(40), Italian TEXT(40), "
    "Spanish TEXT(40), Portuguese TEXT(40), Chinese TEXT(40), Japanese TEXT(40), Korean TEXT(40), Note TEXT(80));"
    "CREATE UNIQUE INDEX PrimaryKey ON Cards (Name);";

// A deck as another program writes it: a column of its own ("Added")
// after Name.
const char* kDeckWithAdded =
    "CREATE TABLE Cards (Qty SMALLINT, Name TEXT(40), Added TEXT(20), Color TEXT(3), Cost TEXT(8), Type TEXT(50), "
    "\"P/T\" TEXT(8), Sideboard SMALLINT, Note TEXT(60), Rarity TEXT(2), Edition TEXT(10), Value CURRENCY, "
    "Text MEMO, Tourney TEXT(25), Misc TEXT(40), LangName TEXT(40), Lang TEXT(3), Mana SMALLINT, PrintFormat TEXT(8));"
    "CREATE TABLE Info (Title TEXT(80), Comments MEMO, DBLastUpdated DATETIME);"
    "INSERT INTO Cards (Qty, Name, Added, Edition, Note, Value, Mana, PrintFormat) "
    "VALUES (4, 'Shock', '2024-01-02', 'TP', 'burn', 0.25, 1, 'NF');"
    "INSERT INTO Info (Title, Comments) VALUES ('Red', 'fast');";

} // namespace

// Copies match the fields by name: a table with a column of someone else's
// in the middle, as source or as target, gets every value in the field of
// its name (the other column is left empty), not one place along.
TEST(CopyDatabase, FieldsGoToTheFieldsOfTheirNames)
{
    MaintEnv env;
    const QString names = qvtest::CardFileBuilder(env.file("names.mdb"))
                              .Create([](const QString& p) { CreateLanguageDB(p); })
                              .Row({{"Name", "Forest"}, {"German", "Wald"}, {"French", "Forêt"}, {"Korean", "숲"},
                                    {"Note", "basic land"}})
                              .Build();
    const QString rated = env.file("rated.mdb");
    qvtest::Plant(rated, kLanguageWithRating);
    EXPECT_EQ(CopyDatabaseRecords(env.State, names, rated).Rows, 1);
    const auto lang = TransferEnv::rows(rated);
    ASSERT_EQ(lang.size(), 1u);
    EXPECT_EQ(lang[0].at("Name").toString(), "Forest");
    EXPECT_EQ(lang[0].at("German").toString(), "Wald");
    EXPECT_TRUE(lang[0].at("Rating").isNull());
    EXPECT_EQ(lang[0].at("French").toString(), "Forêt");
    EXPECT_EQ(lang[0].at("Korean").toString(), "숲");
    EXPECT_EQ(lang[0].at("Note").toString(), "basic land");

    const QString added = env.file("added.mdb");
    qvtest::Plant(added, kDeckWithAdded);
    const QString copy = env.file("copy.mdb");
    EXPECT_EQ(CopyDatabaseRecords(env.State, added, copy).Rows, 1);
    const auto deck = TransferEnv::rows(copy);
    ASSERT_EQ(deck.size(), 1u);
    EXPECT_EQ(deck[0].at("Qty").toInt(), 4);
    EXPECT_EQ(deck[0].at("Name").toString(), "Shock");
    EXPECT_TRUE(deck[0].at("Color").isNull());
    EXPECT_EQ(deck[0].at("Edition").toString(), "TP");
    EXPECT_EQ(deck[0].at("Note").toString(), "burn");
    EXPECT_DOUBLE_EQ(deck[0].at("Value").toDouble(), 0.25);
    EXPECT_EQ(deck[0].at("Mana").toInt(), 1);
    EXPECT_EQ(deck[0].at("PrintFormat").toString(), "NF");
    EXPECT_EQ(MaintEnv::value(copy, "SELECT Title FROM Info").toString(), "Red");
    EXPECT_EQ(env.prompts(), QStringList());
}
