// First start: the shipped data is copied into an empty application folder,
// where the program's own code finds real cards, rulings and foreign names;
// nothing a user has is ever replaced.
#include "app/app_state.h"
#include "db/master_list.h"
#include "support/told_files.h"
#include "app/first_start.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/reference_databases.h"
#include "db/slot_database.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "support/test_support.h"
#include "support/write_limit.h"
#include "app/program_kit.h"
#include "platform/dao/dao_connection.h"
#include "platform/ui/scripted_ui_services.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

// The shipped data of the build tree (source data/ and <build>/data-out).
ShippedData buildTreeData() { return ResolveShippedData(QString(), QString()); }

TEST(FirstStart, BuildTreeDataIsFound)
{
    const ShippedData data = buildTreeData();
    EXPECT_EQ(QFileInfo(data.DataTree).canonicalFilePath(), QFileInfo(qvtest::sourceFile("data")).canonicalFilePath());
    EXPECT_TRUE(QFileInfo::exists(data.DatabaseFolder + QStringLiteral("/master.mdb")));
}

TEST(FirstStart, InstallFolderRules)
{
    qvtest::TempDir dir;
    // $QUORVANE_DATA wins, whatever it holds.
    const ShippedData env = ResolveShippedData(dir.file("inst"), dir.file("bin"));
    EXPECT_EQ(env.DataTree, dir.file("inst/data"));
    EXPECT_EQ(env.DatabaseFolder, dir.file("inst"));
    // Next to the executable, when ../share/quorvane/data exists.
    QDir().mkpath(dir.file("bin"));
    EXPECT_NE(ResolveShippedData(QString(), dir.file("bin")).DatabaseFolder, dir.file("share/quorvane"));
    QDir().mkpath(dir.file("share/quorvane/data"));
    const ShippedData share = ResolveShippedData(QString(), dir.file("bin"));
    EXPECT_EQ(share.DataTree, dir.file("share/quorvane/data"));
    EXPECT_EQ(share.DatabaseFolder, dir.file("share/quorvane"));
}

class FirstStartCopy : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    QString appDir = dir.path() + QStringLiteral("/home/");
    AppState state;
    void SetUp() override { state.AppDir = appDir; }
    void TearDown() override
    {
        state.Slots.Master().CloseHandles();
        CloseRulingsDB(state);
        CloseLanguageDB(state);
    }
};

TEST_F(FirstStartCopy, EmptyAppDirGetsWorkingData)
{
    const FirstStartReport report = CopyShippedData(buildTreeData(), appDir);
    EXPECT_TRUE(report.Errors.isEmpty()) << report.Errors.join('\n').toStdString();

    // Plain files byte for byte; the text sources stay behind.
    for (const char* name : {"QUORVANE.CFG", "help/intro.html", "template_artifact.jpg", "msym-al.gif",
                             "fonts/quorvane-mana.ttf"})
        EXPECT_EQ(qvtest::readFile(appDir + "data/" + name), qvtest::readFile(qvtest::sourceFile(QStringLiteral("data/") + name)))
            << name;
    EXPECT_FALSE(QDir(appDir + "data/graphics").isEmpty());
    for (const char* name : {"master.txt", "language.txt", "rulings.txt", "README-formats.md"})
        EXPECT_FALSE(QFileInfo::exists(appDir + "data/" + name)) << name;
    EXPECT_TRUE(report.Copied.contains(appDir + "master.mdb"));
    // Fonts the build took from the system join ours.
    const QString systemFonts = buildTreeData().DatabaseFolder + "/fonts";
    for (const QString& name : QDir(systemFonts).entryList(QDir::Files))
        EXPECT_EQ(qvtest::readFile(appDir + "data/fonts/" + name), qvtest::readFile(systemFonts + "/" + name))
            << name.toStdString();

    // The master list, through the slot code.
    EXPECT_EQ(CardFileKindOf(appDir + "master.mdb").Kind, DatabaseKind::Master);
    EXPECT_EQ(CardFileKindOf(appDir + "data/Language.mdb").Kind, DatabaseKind::Language);
    OpenMasterTold(state, appDir + "master.mdb");
    ASSERT_EQ(state.Slots.Master().Path(), appDir + "master.mdb");
    EXPECT_EQ(GetMasterSeq(state, "Serra Angel", "A"), 37);
    EXPECT_EQ(GetMasterSeq(state, "serra angel", "RV"), 35);
    EXPECT_EQ(GetMasterTourney(state, "Balance", "A"), "T1:R T15:B E:B");

    // Rulings and foreign names, through the start-up openers.
    (void)OpenRulingsDB(state);
    ASSERT_TRUE(state.Slots.RulingsTable);
    state.Slots.RulingsTable->Seek(">=", QVariant("balance"));
    ASSERT_FALSE(state.Slots.RulingsTable->NoMatch());
    EXPECT_EQ(state.Slots.RulingsTable->Value("Name").toString(), "Balance");
    EXPECT_TRUE(state.Slots.RulingsTable->Value("Rulings").toString().startsWith("Lands are evened out first"));
    EXPECT_TRUE(state.Slots.RulingsTable->Value("Rulings").toString().contains("\r\n\r\nPlayers choose"));

    (void)OpenLanguageDB(state);
    ASSERT_TRUE(state.Slots.LanguageTable);
    state.Slots.LanguageTable->Seek("=", QVariant("Lightning Bolt"));
    ASSERT_FALSE(state.Slots.LanguageTable->NoMatch());
    EXPECT_EQ(state.Slots.LanguageTable->Value("German").toString(), "Blitzschlag");
    EXPECT_EQ(state.Slots.LanguageTable->Value("Japanese").toString(), QString::fromUtf8("稲妻"));
}

TEST_F(FirstStartCopy, SecondRunTouchesNoUserFile)
{
    ASSERT_TRUE(CopyShippedData(buildTreeData(), appDir).Errors.isEmpty());
    // The user changes some files (one of them to nothing) and removes one.
    qvtest::writeFile(appDir + "data/QUORVANE.CFG", "; mine\n");
    qvtest::writeFile(appDir + "master.mdb", QByteArray());
    qvtest::writeFile(appDir + "data/Rulings.Dat", "not a database");
    QFile::remove(appDir + "data/help/intro.html");
    // A file the user put a link in place of, one that leads nowhere, is theirs too.
    QFile::remove(appDir + "data/help/options.html");
    ASSERT_TRUE(QFile::link(appDir + "gone.html", appDir + "data/help/options.html"));

    const FirstStartReport again = CopyShippedData(buildTreeData(), appDir);
    EXPECT_TRUE(again.Errors.isEmpty());
    EXPECT_EQ(again.Copied, QStringList{appDir + "data/help/intro.html"});
    EXPECT_EQ(qvtest::readFile(appDir + "data/QUORVANE.CFG"), "; mine\n");
    EXPECT_EQ(qvtest::readFile(appDir + "master.mdb"), QByteArray());
    EXPECT_EQ(qvtest::readFile(appDir + "data/Rulings.Dat"), "not a database");
    EXPECT_EQ(QFileInfo(appDir + "data/help/options.html").symLinkTarget(), appDir + "gone.html");
    // No temporary file is left beside them.
    for (const QString& name : QDir(appDir).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(name.endsWith(".part")) << name.toStdString();
}

// The start copies the files it reads before its window shows (the
// databases, the configuration file, the fonts) first, and the rest after:
// the two parts make the whole shipment, each file in one of them.
TEST_F(FirstStartCopy, TheStartsOwnFilesFirstTheRestAfter)
{
    const auto relative = [&](const QStringList& paths) {
        QStringList out;
        for (const QString& p : paths)
            out << QDir(dir.path()).relativeFilePath(p).section(QLatin1Char('/'), 1);
        out.sort();
        return out;
    };
    const FirstStartReport first = CopyShippedData(buildTreeData(), appDir, ShippedPart::ForStart);
    EXPECT_TRUE(first.Errors.isEmpty()) << first.Errors.join('\n').toStdString();
    QStringList expected = {"master.mdb", "data/Language.mdb", "data/Rulings.Dat", "data/QUORVANE.CFG"};
    for (const QString& font : QDir(qvtest::sourceFile("data/fonts")).entryList(QDir::Files))
        expected << "data/fonts/" + font;
    for (const QString& font : QDir(buildTreeData().DatabaseFolder + "/fonts").entryList(QDir::Files))
        expected << "data/fonts/" + font;
    expected.sort();
    EXPECT_EQ(relative(first.Copied), expected);
    EXPECT_FALSE(QFileInfo::exists(appDir + "data/help"));

    const FirstStartReport rest = CopyShippedData(buildTreeData(), appDir, ShippedPart::Rest);
    EXPECT_TRUE(rest.Errors.isEmpty()) << rest.Errors.join('\n').toStdString();
    EXPECT_TRUE(rest.Copied.contains(appDir + "data/help/intro.html"));
    const QString whole = dir.path() + QStringLiteral("/whole/");
    QStringList all;
    for (const QString& p : CopyShippedData(buildTreeData(), whole).Copied)
        all << QDir(whole).relativeFilePath(p);
    all.sort();
    EXPECT_EQ(relative(first.Copied + rest.Copied), all);
}

TEST_F(FirstStartCopy, ExistingFoldersAndFilesMatchWithoutCase)
{
    qvtest::writeFile(appDir + "DATA/quorvane.cfg", "; mine\n");
    qvtest::writeFile(appDir + "DATA/Help/INTRO.HTML", "mine");
    const FirstStartReport report = CopyShippedData(buildTreeData(), appDir);
    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(appDir + "data"));
    EXPECT_EQ(qvtest::readFile(appDir + "DATA/quorvane.cfg"), "; mine\n");
    EXPECT_FALSE(QFileInfo::exists(appDir + "DATA/QUORVANE.CFG"));
    EXPECT_EQ(qvtest::readFile(appDir + "DATA/Help/INTRO.HTML"), "mine");
    EXPECT_TRUE(QFileInfo::exists(appDir + "DATA/Help/options.html"));
    EXPECT_TRUE(QFileInfo::exists(appDir + "DATA/Language.mdb"));
}

// A first start on a disk that takes no more (writes refused past a size,
// here by the system's limit on a file's size): one message, naming the
// cause; the user's files are left as they were, nothing half copied stays,
// and the copies not yet tried are not tried.
TEST(FirstStartOnAFullDisk, SaysSoOnceWithTheCauseAndLeavesTheUsersFiles)
{
    constexpr qint64 kRoom = 1024;
    if (!qvtest::InLimitedChild()) {
        qvtest::TempDir dir;
        const QString settings = dir.file("home/quorvane.ini");
        qvtest::writeFile(settings, "[Options]\r\nSound=-1\r\n");
        qvtest::RunWithFilesLimited(kRoom, dir.file("home"));
        EXPECT_EQ(qvtest::readFile(settings), "[Options]\r\nSound=-1\r\n");
        QDirIterator it(dir.file("home"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            EXPECT_FALSE(f.endsWith(".part") || f.contains(".mdb-") || QFileInfo(f).size() > kRoom) << f.toStdString();
        }
        return;
    }
    AppState state;
    state.AppDir = qvtest::LimitedChildFolder() + "/";
    // In the parts the start copies: told once, when the last is done.
    ShippedDataCopy copy;
    copy.Run(state, ShippedPart::ForStart);
    EXPECT_TRUE(state.StartupMessages.isEmpty());
    copy.Run(state, ShippedPart::Rest);
    ASSERT_EQ(state.StartupMessages.size(), 1);
    const QString told = state.StartupMessages[0].first;
    EXPECT_TRUE(told.startsWith("Could not copy the shipped data into " + qvtest::LimitedChildFolder())) << told.toStdString();
    EXPECT_TRUE(told.contains("(File too large)")) << told.toStdString();
    EXPECT_TRUE(told.contains("files were not copied")) << told.toStdString();
}

// The whole start as main() runs it, on a fresh folder of a disk that takes
// no more: the refused copy is told once, with its cause, and no later step
// tells again of a file the copy could not bring; the program starts with
// what it has.
TEST(FirstStartOnAFullDisk, TheWholeStartTellsOnceAndStartsWithWhatItHas)
{
    constexpr qint64 kRoom = 1024;
    if (!qvtest::InLimitedChild()) {
        qvtest::TempDir dir;
        QDir().mkpath(dir.file("home"));
        qvtest::RunWithFilesLimited(kRoom, dir.file("home"));
        return;
    }
    ScriptedUiServices ui;
    AppState state;
    state.AppDir = qvtest::LimitedChildFolder() + "/";
    state.Ui = &ui;
    // A card file kept read-only says so, as main() has it say.
    dao::SetOpenNotice([&ui](const QString& why) { ui.MessageBox(why, msgstyle::Exclamation, "Quorvane"); });
    auto noNotice = qScopeGuard([] { dao::SetOpenNotice({}); });
    qvtest::ProgramRun run = qvtest::StartTestProgram(state, qvtest::Seed::ShippedData);
    QStringList told;
    for (const auto& m : ui.Messages)
        told << m.Prompt;
    ASSERT_EQ(told.size(), 1) << told.join("\n---\n").toStdString();
    EXPECT_TRUE(told[0].startsWith("Could not copy the shipped data into " + qvtest::LimitedChildFolder()))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains("(File too large)")) << told[0].toStdString();
    ASSERT_TRUE(run.main);
    EXPECT_TRUE(run.main->isVisible());
}

// A shipped database with a write-ahead log beside it is copied through the
// database engine, so the copy holds the logged rows and stands alone.
TEST_F(FirstStartCopy, DatabasesAreCopiedThroughTheEngine)
{
    const QString shipped = dir.path() + "/shipped";
    QDir().mkpath(shipped + "/data");
    ASSERT_TRUE(CreateMasterDB(shipped + "/master.mdb").Done());
    DatabasePtr db = OpenDatabase(shipped + "/master.mdb");
    db->Execute("INSERT INTO Cards (Name, Edition, Mana, Seq, PrintFormat) VALUES ('Mox Pearl', 'A', 0, 1, 'NF')");
    ASSERT_TRUE(QFileInfo::exists(shipped + "/master.mdb-wal"));

    const FirstStartReport report = CopyShippedData(ShippedData{shipped + "/data", shipped}, appDir);
    db->Close();
    EXPECT_EQ(report.Copied, QStringList{appDir + "master.mdb"});
    // Language.mdb and Rulings.Dat are missing from this shipment.
    EXPECT_EQ(report.Errors.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(appDir + "master.mdb-wal"));
    DatabasePtr copy = OpenDatabase(appDir + "master.mdb");
    EXPECT_EQ(copy->OpenRecordset("Cards")->RecordCount(), 1);
    copy->Close();
}

} // namespace
