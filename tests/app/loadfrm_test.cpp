#include "support/event_wait.h"
#include "support/pane_numbers.h"
#include "mainwin/mainwin_fixture.h"

#include "db/master_list.h"
#include "app/program_kit.h"

#include "app/single_instance.h"
#include "app/symbol_fonts.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "platform/ini/ini_file.h"
#include "search/filter_dialog_state.h"
#include "search/filter_grammar.h"
#include "startup/wiring.h"
#include "support/modal_answer.h"
#include "transfer/ui/card_data_form.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileSystemWatcher>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QProgressBar>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QFontDatabase>
#include <QFontInfo>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

using namespace mwtest;

namespace {

using Started = qvtest::ProgramRun;

// The program's start on the test's folder, which holds only what the test put there.
Started start(Env& env, SingleInstance* guard = nullptr)
{
    return qvtest::StartTestProgram(env.st, qvtest::Seed::Nothing, guard);
}

QString iniText(Env& env) { return QString::fromUtf8(qvtest::readFile(env.file("quorvane.ini"))); }

} // namespace

TEST(Loadfrm, FirstStartWithoutSettingsFile)
{
    Env env;
    makeMaster(env.st, env.file("master.mdb"), 5);
    Started s = start(env);
    ASSERT_TRUE(s.main);
    Main& m = *s.main;
    EXPECT_EQ(s.steps, std::vector<int>({5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 95, 100}));
    EXPECT_TRUE(m.isVisible());

    // Top grid empty; the master list in the bottom grid, counted and locked.
    EXPECT_EQ(PaneOfGrid(m, 1).Grid()->Caption(), "(no database)");
    EXPECT_EQ(PaneOfGrid(m, 1).CountBox()->text(), " No Cards + 0 SB");
    EXPECT_EQ(SlotOfGrid(env.st, 2).Path(), env.st.AppDir + "master.mdb");
    EXPECT_EQ(env.st.Slots.Master().Path(), env.st.AppDir + "master.mdb");
    EXPECT_EQ(PaneOfGrid(m, 2).Grid()->Caption(), KindCaptionPrefix(DatabaseKind::Master) + env.st.AppDir + "master.mdb");
    EXPECT_EQ(PaneOfGrid(m, 2).Grid()->Rows(), 5);
    EXPECT_EQ(PaneOfGrid(m, 2).CountBox()->text(), " 5 Cards + 0 SB");
    EXPECT_TRUE(PaneOfGrid(m, 2).Button("Lock")->isChecked());
    EXPECT_FALSE(PaneOfGrid(m, 2).Grid()->AllowUpdate());
    EXPECT_FALSE(PaneOfGrid(m, 2).Grid()->AllowDelete());
    EXPECT_FALSE(PaneOfGrid(m, 2).Grid()->AllowAddNew());

    // Settings-driven parts of the window.
    EXPECT_EQ(env.st.Settings.QueryCount, 10);
    EXPECT_TRUE(m.MenuItem("mnuSQL9")->isVisible());
    EXPECT_FALSE(m.MenuItem("mnuSQL10")->isVisible());
    EXPECT_EQ(m.MenuItem("mnuSQL0")->text(), env.st.QueryName[0]);
    EXPECT_FALSE(m.MenuItem("mnuPrintTradeList")->isEnabled());
    // The master list, alone in a grid, has the room the empty top grid
    // does not need; the settings keep their height for the grids.
    const int stored = env.st.Settings.BottomGridHeight;
    EXPECT_GT(m.LowerPaneHeight(), stored);
    m.StorePlacement();
    EXPECT_EQ(env.st.Settings.BottomGridHeight, stored);
    EXPECT_EQ(env.st.FindState.AndOr, "AND");

    // The configuration file's message waited for the main window.
    ASSERT_FALSE(env.ui.Messages.empty());
    EXPECT_EQ(env.ui.Messages.back().Prompt, "Can't find QUORVANE.CFG");
    EXPECT_TRUE(env.st.StartupMessages.isEmpty());

    // Tracing is off: no trace file.
    EXPECT_FALSE(QFileInfo::exists(env.file("Debug.Log")));
    m.close();
    EXPECT_FALSE(QFileInfo::exists(env.file("Debug.Log")));
    EXPECT_TRUE(QFileInfo::exists(env.file("quorvane.ini")));
}

// The rulings and language files are opened once the main window is shown
// (its rows are painted before they are read), and are open when the start
// hands the window over; one that cannot be opened is told, and the start
// goes on.
TEST(Loadfrm, ReferenceFilesOpenAfterTheWindowIsShown)
{
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken rulings file" : "intact files");
        Env env;
        makeMaster(env.st, env.file("master.mdb"), 5);
        if (broken) {
            QDir().mkpath(env.file("data"));
            QFile bad(env.file("data/Rulings.Dat"));
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write(QByteArray(4096, 'x'));
        }
        bool openWhenShown = true;
        bool shown = false;
        StartOptions options;
        options.OnStep = [&](int value) {
            if (value != 100)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                shown = shown || (qobject_cast<Main*>(w) && w->isVisible());
            openWhenShown = env.st.Slots.RulingsDB || env.st.Slots.LanguageDB;
        };
        const std::unique_ptr<Main> m = StartProgram(env.st, nullptr, options);
        ASSERT_TRUE(m);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(openWhenShown);
        EXPECT_TRUE(env.st.Slots.LanguageDB && env.st.Slots.LanguageDB->IsOpen());
        QStringList told;
        for (const auto& message : env.ui.Messages)
            told << message.Prompt;
        if (broken) {
            EXPECT_FALSE(env.st.Slots.RulingsDB);
            EXPECT_EQ(told.filter(QStringLiteral("Error opening RULINGS.DAT")).size(), 1) << told.join('|').toStdString();
        } else {
            EXPECT_TRUE(env.st.Slots.RulingsDB && env.st.Slots.RulingsDB->IsOpen());
            EXPECT_TRUE(told.filter(QStringLiteral("Error opening")).isEmpty()) << told.join('|').toStdString();
        }
        m->close();
    }
}

// The start-up window shows once the start has run for a while, from the
// step then on, its meter and label following the steps, with the hourglass
// over it until the main window shows (step 95); a start that is over sooner
// shows the main window alone, and no hourglass. Either way both are gone
// when the main window is handed over. A start that only runs long once the
// main window shows does not show the start-up window then (it would take
// the activation from the main window and go at once).
TEST(Loadfrm, StartWindowShowsOnlyWhenTheStartRunsLong)
{
    constexpr int kLate = 1000;
    const struct {
        const char* name;
        int after;
        bool longOnceShown;  // the start's clock moves by `after` at step 95, and only then
    } cases[] = {
        {"a long start", 0, false},
        {"a quick start", std::numeric_limits<int>::max(), false},
        {"a start that runs long once its main window shows", kLate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int after = c.after;
        Env env;
        makeMaster(env.st, env.file("master.mdb"), 5);
        std::vector<int> shownAt, hourglassAt;
        QString firstLabel;
        StartOptions options;
        options.ShowStartWindowAfterMs = after;
        int64_t clockMs = 0;
        if (c.longOnceShown)
            env.st.SteadyMs = [&clockMs] { return clockMs; };
        options.OnStep = [&](int value) {
            if (const QCursor* pointer = QApplication::overrideCursor(); pointer && pointer->shape() == Qt::WaitCursor)
                hourglassAt.push_back(value);
            if (c.longOnceShown && value == 95)
                clockMs += kLate;  // the start has now run for longer than `after`
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("Loadfrm") && w->isVisible()) {
                    const auto* meter = w->findChild<QProgressBar*>(QStringLiteral("NewMeter"));
                    if (meter && meter->value() == value)
                        shownAt.push_back(value);
                    if (firstLabel.isEmpty())
                        if (const auto* action = w->findChild<QLabel*>(QStringLiteral("Action")))
                            firstLabel = action->text();
                }
        };
        const std::unique_ptr<Main> m = StartProgram(env.st, nullptr, options);
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->isVisible());
        if (after == 0) {
            EXPECT_EQ(shownAt, std::vector<int>({5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 95, 100}));
            EXPECT_EQ(firstLabel, "Loading Initialization Values");
            EXPECT_EQ(hourglassAt, std::vector<int>({5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 95}));
        } else {
            EXPECT_TRUE(shownAt.empty());
            EXPECT_TRUE(hourglassAt.empty());
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->objectName() == QLatin1String("Loadfrm") && w->isVisible());
        m->close();
    }
}

TEST(Loadfrm, TopGridThatFailsToOpenLeavesTheRestLoading)
{
    Env env;
    const QString bad = env.file("broken.mdb");
    qvtest::writeFile(bad, "this is not a database at all, just some words in a file");
    const QString inv = makeInventory(env.st, env.file("inv.mdb"), {{"A", "AB", 2, 0}, {"B", "AB", 5, 0}});
    makeMaster(env.st, env.file("master.mdb"), 3);
    qvtest::writeFile(env.file("quorvane.ini"),
                      QStringLiteral("[Grids]\r\nTop Grid Database=%1\r\nBottom Grid Database=%2\r\n").arg(bad, inv).toUtf8());
    Started s = start(env);
    ASSERT_TRUE(s.main);
    Main& m = *s.main;
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(PaneOfGrid(m, 1).Grid()->Caption(), "(no database)");
    EXPECT_EQ(SlotOfGrid(env.st, 1).Path(), "");
    EXPECT_EQ(PaneOfGrid(m, 2).Grid()->Rows(), 2);
    EXPECT_EQ(PaneOfGrid(m, 2).CountBox()->text(), " 7 Cards + 0 SB");
    EXPECT_EQ(s.steps.back(), 100);
    // The rulings and language databases were tried (and reported missing) after the grids.
    bool reportedTop = false;
    for (const auto& msg : env.ui.Messages)
        reportedTop = reportedTop || msg.Prompt.contains(bad);
    EXPECT_TRUE(reportedTop);
    m.close();
    // The failed file is not written back as the top grid's file.
    EXPECT_FALSE(iniText(env).contains(bad));
}

TEST(Loadfrm, DeckInTopGridKeepsStoredOrderUnlessSorted)
{
    for (int sortDecks : {0, 1}) {
        Env env;
        const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Zulu", "AB", 1, 0}, {"Alpha", "AB", 2, 0}});
        qvtest::writeFile(env.file("quorvane.ini"),
                          QStringLiteral("[General]\r\nSort Deck DBs when loaded=%1\r\n[Grids]\r\nTop Grid "
                                         "Database=%2\r\nBottom Grid Database=\r\n[Deck Database]\r\nSort "
                                         "Order=[Name]\r\n")
                              .arg(sortDecks)
                              .arg(deck)
                              .toUtf8());
        Started s = start(env);
        ASSERT_TRUE(s.main);
        DataGrid* g = PaneOfGrid(*s.main, 1).Grid();
        ASSERT_EQ(g->Rows(), 2);
        g->MoveFirst();
        EXPECT_EQ(g->Column(g->ColumnIndexOf("Name")).Text(), sortDecks ? "Alpha" : "Zulu") << sortDecks;
        EXPECT_EQ(PaneOfGrid(*s.main, 1).CountBox()->text(), " 3 Cards + 0 SB");
        s.main->close();
    }
}

TEST(Loadfrm, ShutdownWritesSettingsLayoutsAndTrace)
{
    Env env;
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 0}});
    qvtest::writeFile(env.file("Debug.Log"), "earlier run\r\n");
    qvtest::writeFile(env.file("quorvane.ini"),
                      QStringLiteral("[General]\r\nDebug=True\r\n[Grids]\r\nTop Grid Database=%1\r\nBottom Grid "
                                     "Database=\r\n")
                          .arg(deck)
                          .toUtf8());
    Started s = start(env);
    ASSERT_TRUE(s.main);
    Main& m = *s.main;
    EXPECT_TRUE(env.st.Trace.IsOpen());
    DataGrid* g = PaneOfGrid(m, 1).Grid();
    g->Column(g->ColumnIndexOf("Note")).SetVisible(false);
    const int qty = g->ColumnIndexOf("Qty");
    g->MoveFirst();
    ASSERT_TRUE(g->Model()->setData(g->Model()->index(0, qty), QStringLiteral("4")));
    EXPECT_FALSE(SlotOfGrid(env.st, 1).LastUpdated().isNull());
    m.SetLowerPaneHeight(2400);

    m.close();
    EXPECT_TRUE(m.IsUnloaded());
    EXPECT_FALSE(env.st.Trace.IsOpen());
    EXPECT_FALSE(SlotOfGrid(env.st, 1).Handle());
    EXPECT_FALSE(env.st.Slots.Master().Table());

    IniFile file;
    ASSERT_TRUE(file.load(env.file("quorvane.ini")));
    EXPECT_EQ(file.value("Grids", "Top Grid Database"), deck);
    const int bottom = file.value("Grids", "Bottom Grid Height").toInt();
    EXPECT_NEAR(bottom, 2400, 30);
    // The hidden column is stored with visible 0 in the deck layout.
    bool noteHidden = false;
    for (int c = 0; c < 18; ++c) {
        const QString entry = file.value("Deck Database", QStringLiteral("Column #%1").arg(c));
        if (entry.startsWith("Note,"))
            noteHidden = entry.endsWith(",0");
    }
    EXPECT_TRUE(noteHidden) << iniText(env).toStdString();
    EXPECT_FALSE(stored(deck, "SELECT DBLastUpdated FROM Info").isNull());

    const QString log = QString::fromUtf8(qvtest::readFile(env.file("Debug.Log")));
    EXPECT_TRUE(log.startsWith("earlier run\r\n" + QString(53, QLatin1Char('-')) + "\r\nStarting\r\n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("Shutting Down\r\n"));
}

// What the program writes at exit comes back whole at the next start: a
// filter of about 1,000 characters built by the filter dialog, a deck path of
// 177 characters, and a saved query whose editor ended its lines with LF.
TEST(Loadfrm, LongValuesTheProgramWroteReadBackWholeAfterARestart)
{
    Env env;
    QByteArray cfg;
    for (int i = 0; i < 250; ++i)
        cfg += QStringLiteral("Edition %1,E%1,A,1,0,0,0,0,0,1,3,11,0,--,1\r\n").arg(i, 3, 10, QChar(u'0')).toLatin1();
    cfg += "LANGUAGES\r\nEnglish,EN,0\r\nCOLORS\r\n";
    qvtest::writeFile(env.file("data/QUORVANE.CFG"), cfg);
    makeMaster(env.st, env.file("master.mdb"), 3);
    QString folder = env.file("decks/");
    const int deckNameLength = int(QStringLiteral("deck.mdb").size());
    folder += QString(177 - folder.size() - deckNameLength - 1, u'd') + u'/';
    QDir().mkpath(folder);
    const QString deck = makeDeck(env.st, folder + "deck.mdb",
                                  {{"Kept", "E002", 1, 0}, {"Dropped", "E001", 1, 0}, {"Also kept", "E118", 2, 0}});
    ASSERT_EQ(deck.size(), 177);
    qvtest::writeFile(env.file("quorvane.ini"),
                      QStringLiteral("[General]\r\nSort Deck DBs when loaded=1\r\n[Grids]\r\nTop Grid Database=%1\r\n")
                          .arg(deck)
                          .toUtf8());

    QString filter, tradeFilter;
    {
        Started s = start(env);
        ASSERT_TRUE(s.main);
        ASSERT_EQ(env.st.EditionCount, 250);
        FilterDialogState d;
        d.SortList = {"Name"};
        d.EditionsList.assign(250, false);
        for (int i = 0; i < 250; i += 2)
            d.EditionsList[size_t(i)] = true; // every other edition
        d.EditionQuickChoice = 0;
        StoreFilter(env.st, FilterDeck, d);
        StoreFilter(env.st, TradeList, d);
        filter = env.st.Paths.SelectFilter[FilterDeck];
        tradeFilter = env.st.Paths.SelectFilter[TradeList];
        env.st.Settings.QueryCount = 2;
        env.st.QueryName[0] = "Lines";
        env.st.QueryText[0] = "SELECT *\nFROM Cards\nORDER BY Name";
        env.st.QueryName[1] = "After";
        env.st.QueryText[1] = "SELECT * FROM Cards";
        s.main->close();
    }
    ASSERT_GT(filter.size(), 900);
    ASSERT_GT(tradeFilter.size(), 900);

    for (int run = 0; run < 2; ++run) { // two starts: what the first wrote back is read whole again
        Env again;
        again.st.AppDir = env.st.AppDir;
        Started s = start(again);
        ASSERT_TRUE(s.main);
        EXPECT_EQ(SlotOfGrid(again.st, 1).Path(), deck) << run;
        EXPECT_EQ(again.st.Paths.SelectFilter[FilterDeck], filter) << run;
        EXPECT_EQ(again.st.Paths.SelectFilter[TradeList], tradeFilter) << run;
        EXPECT_EQ(again.st.QueryText[0], "SELECT *\r\nFROM Cards\r\nORDER BY Name") << run;
        EXPECT_EQ(again.st.QueryName[1], "After") << run;
        EXPECT_EQ(again.st.QueryText[1], "SELECT * FROM Cards") << run;
        // The deck opened with its filter: the edition left out of it is not shown.
        EXPECT_EQ(PaneOfGrid(*s.main, 1).Grid()->Rows(), 2) << run;
        EXPECT_EQ(PaneOfGrid(*s.main, 1).CountBox()->text(), " 3 Cards + 0 SB") << run;
        for (const auto& m : again.ui.Messages) // only the missing reference files are reported
            EXPECT_FALSE(m.Prompt.contains(deck) || m.Prompt.contains("refreshing")) << m.Prompt.toStdString();
        s.main->close();
    }
}

namespace {
// Starts the program itself on the folder, offscreen, with `more` in its
// environment.
void startProgram(QProcess& program, const QString& appDir, const QList<QPair<QString, QString>>& more = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVANE_HOME", appDir);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const auto& [name, value] : more)
        env.insert(name, value);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QV_APP_EXE), {});
}

// The same, waiting until it listens (its socket appears in the folder, or
// it ends first): it then holds the folder's lock.
bool startHolder(QProcess& program, const QString& appDir)
{
    QDir().mkpath(appDir);
    const QString socket = appDir + ".quorvane-instance.sock";
    QFileSystemWatcher folder({appDir});
    startProgram(program, appDir);
    if (!program.waitForStarted())
        return false;
    // Each change of the folder and the program's end wake the wait.
    return qvtest::waitUntil([&] { return QFileInfo::exists(socket) || program.state() == QProcess::NotRunning; }) &&
           QFileInfo::exists(socket);
}
} // namespace

TEST(SingleInstanceGuard, SecondInstanceAsksTheFirstAndEnds)
{
    qvtest::TempDir dir;
    const QString appDir = dir.path() + "/home/";
    SingleInstance first(appDir);
    ASSERT_TRUE(first.Claim());
    int raised = 0;
    QObject::connect(&first, &SingleInstance::RaiseRequested, [&] { ++raised; });

    // Another folder is another program.
    SingleInstance other(dir.path() + "/elsewhere/");
    EXPECT_TRUE(other.Claim());

    Env env;
    env.st.AppDir = appDir;
    SingleInstance second(appDir);
    Started s = start(env, &second);
    EXPECT_FALSE(s.main);
    EXPECT_TRUE(s.steps.empty());
    // The ask is read once the first instance's loop runs.
    EXPECT_TRUE(qvtest::waitUntil([&] { return raised > 0; }));
    EXPECT_EQ(raised, 1);
    // Nothing of the folder was touched: it holds only the first instance's lock.
    EXPECT_EQ(QDir(appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList({".quorvane-instance.lock", ".quorvane-instance.sock"}));
    // Only this user may ask the running instance anything.
    struct stat socketStat {};
    ASSERT_EQ(::stat(QFile::encodeName(appDir + ".quorvane-instance.sock").constData(), &socketStat), 0);
    EXPECT_TRUE(S_ISSOCK(socketStat.st_mode));
    EXPECT_EQ(socketStat.st_mode & 0777, 0600u);
    EXPECT_NE(QApplication::applicationName(), "Quorvane");
    QApplication::setApplicationName("Quorvane");
}

TEST(SingleInstanceGuard, AnInstanceStillStartingKeepsALaterOneOut)
{
    qvtest::TempDir dir;
    const QString appDir = dir.path() + "/home/";
    // The first start holds the folder but does not listen yet.
    QDir().mkpath(appDir);
    QLockFile starting(SingleInstance::LockPath(appDir));
    ASSERT_TRUE(starting.tryLock(0));
    SingleInstance second(appDir);
    EXPECT_FALSE(second.Claim());
    EXPECT_FALSE(second.IsPrimary());
    starting.unlock();

    // Once it has ended, a start runs.
    SingleInstance third(appDir);
    EXPECT_TRUE(third.Claim());
    EXPECT_TRUE(third.IsPrimary());
    SingleInstance fourth(appDir);
    EXPECT_FALSE(fourth.Claim());
}

// The lock lives in the program folder: a second start with another
// temporary folder and another user name still finds the first, and asks it
// to come to the front.
TEST(SingleInstanceGuard, SecondCopyWithAnotherTmpdirStaysOut)
{
    qvtest::TempDir dir;
    const QString appDir = dir.path() + "/home/";
    const QByteArray tmp = qgetenv("TMPDIR");
    const QByteArray user = qgetenv("USER");
    SingleInstance first(appDir);
    ASSERT_TRUE(first.Claim());
    EXPECT_TRUE(SingleInstance::LockPath(appDir).startsWith(dir.path() + "/home/"));
    int raised = 0;
    QObject::connect(&first, &SingleInstance::RaiseRequested, [&] { ++raised; });

    QDir().mkpath(dir.path() + "/othertmp");
    qputenv("TMPDIR", (dir.path() + "/othertmp").toUtf8());
    qputenv("USER", "someone-else");
    {
        SingleInstance second(dir.path() + "/home");  // the same folder, written another way
        EXPECT_FALSE(second.Claim());
        EXPECT_FALSE(second.IsPrimary());
    }
    qputenv("TMPDIR", tmp);
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    qputenv("USER", user);
    EXPECT_TRUE(qvtest::waitUntil([&] { return raised > 0; }));
    EXPECT_EQ(raised, 1);

    // The program itself, started as another copy would be.
    QProcess program;
    startProgram(program, appDir, {{"TMPDIR", dir.path() + "/othertmp"}, {"USER", "someone-else"}});
    ASSERT_TRUE(program.waitForStarted());
    // This instance's loop runs meanwhile, so that it reads the ask.
    ASSERT_TRUE(qvtest::waitUntil([&] { return program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(qvtest::waitUntil([&] { return raised >= 2; }));
    EXPECT_EQ(raised, 2);
    // (Qt may keep its own runtime folder there.)
    EXPECT_TRUE(QDir(dir.path() + "/othertmp").entryList({"*quorvane*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_EQ(QDir(appDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList({".quorvane-instance.lock", ".quorvane-instance.sock"}));
}

// An instance killed outright leaves its lock file behind; the next start
// takes the folder all the same, and asks nobody.
TEST(SingleInstanceGuard, AKilledInstanceLeavesTheFolderFree)
{
    qvtest::TempDir dir;
    const QString appDir = dir.path() + "/home/";
    QProcess program;
    ASSERT_TRUE(startHolder(program, appDir));
    {
        SingleInstance later(appDir);
        EXPECT_FALSE(later.Claim());
    }
    const qint64 pid = program.processId();
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::LockPath(appDir)));

    // Its lock file still names it: a lock that waited for its holder to
    // be known gone (a stale time, a look at the process) would keep this
    // start out or hold it up. The hold is the system's and went with the
    // process, so the claim takes it at its first try and listens: it never
    // reaches the wait for an instance still starting, which only a claim
    // that finds the lock held enters, and which ends with no claim.
    ASSERT_TRUE(qvtest::readFile(SingleInstance::LockPath(appDir)).startsWith(QByteArray::number(pid) + '\n'));
    SingleInstance next(appDir);
    EXPECT_TRUE(next.Claim());
    EXPECT_TRUE(next.IsPrimary());
    EXPECT_FALSE(next.ReachedRunningInstance());
    EXPECT_TRUE(qvtest::readFile(SingleInstance::LockPath(appDir))
                    .startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    EXPECT_TRUE(QFileInfo::exists(appDir + ".quorvane-instance.sock"));
}

// An earlier version, whose lock is Qt's lock file, started on the same
// folder: it stays out while this one runs, and takes the folder once this
// one was killed (the lock file tells it the process is gone).
TEST(SingleInstanceGuard, AnEarlierVersionReadsTheLockAsItsOwn)
{
    qvtest::TempDir dir;
    const QString appDir = dir.path() + "/home/";
    QProcess program;
    ASSERT_TRUE(startHolder(program, appDir));
    QLockFile earlier(SingleInstance::LockPath(appDir));
    earlier.setStaleLockTime(0);
    EXPECT_FALSE(earlier.tryLock(0));
    program.kill();
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_TRUE(earlier.tryLock(0));
}

// A folder shared by users: the lock file is another user's, which this one
// may read but not write. It keeps a later start out all the same.
TEST(SingleInstanceGuard, ALockFileThisUserMayNotWriteStillKeepsALaterStartOut)
{
    qvtest::TempDir dir;
    const QString appDir = dir.path() + "/home/";
    SingleInstance first(appDir);
    ASSERT_TRUE(first.Claim());
    ASSERT_TRUE(QFile::setPermissions(SingleInstance::LockPath(appDir),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    SingleInstance second(appDir);
    EXPECT_FALSE(second.Claim());
    EXPECT_FALSE(second.IsPrimary());
    EXPECT_TRUE(second.ReachedRunningInstance());
}

// A program folder whose path is too long for a socket address beside the
// lock: a later start, with another temporary folder, still reaches the
// first and asks it to the front.
TEST(SingleInstanceGuard, ALongFolderPathStillHandsOver)
{
    qvtest::TempDir dir;
    const QString appDir = dir.path() + "/" + QString(60, 'f') + "/" + QString(60, 'g') + "/";
    ASSERT_GE(appDir.toUtf8().size(), 100);
    const QByteArray tmp = qgetenv("TMPDIR");
    SingleInstance first(appDir);
    ASSERT_TRUE(first.Claim());
    int raised = 0;
    QObject::connect(&first, &SingleInstance::RaiseRequested, [&] { ++raised; });
    QDir().mkpath(dir.path() + "/othertmp");
    qputenv("TMPDIR", (dir.path() + "/othertmp").toUtf8());
    bool reached = false;
    {
        SingleInstance second(appDir);
        EXPECT_FALSE(second.Claim());
        reached = second.ReachedRunningInstance();
    }
    qputenv("TMPDIR", tmp);
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    EXPECT_TRUE(reached);
    EXPECT_TRUE(qvtest::waitUntil([&] { return raised > 0; }));
    EXPECT_EQ(raised, 1);
}

// A later start that finds the folder held but cannot reach the instance
// that holds it says so before it ends.
TEST(SingleInstanceGuard, ALaterStartThatCannotReachTheFirstSaysSo)
{
    Env env;
    QDir().mkpath(env.st.AppDir);
    QLockFile holder(SingleInstance::LockPath(env.st.AppDir));
    ASSERT_TRUE(holder.tryLock(0));
    SingleInstance second(env.st.AppDir);
    Started s = start(env, &second);
    EXPECT_FALSE(s.main);
    ASSERT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_TRUE(env.ui.Messages[0].Prompt.contains("already running"));
    EXPECT_TRUE(env.ui.Messages[0].Prompt.contains(QDir::toNativeSeparators(QDir(env.st.AppDir).canonicalPath())))
        << env.ui.Messages[0].Prompt.toStdString();
    holder.unlock();
    QApplication::setApplicationName("Quorvane");
}

TEST(SingleInstanceGuard, RunningInstanceComesToTheFront)
{
    Env env;
    SingleInstance guard(env.st.AppDir);
    Started s = start(env, &guard);
    ASSERT_TRUE(s.main);
    s.main->showMinimized();
    QApplication::processEvents();
    SingleInstance later(env.st.AppDir);
    EXPECT_FALSE(later.Claim());
    EXPECT_TRUE(qvtest::waitUntil([&] { return !s.main->isMinimized(); }));
    s.main->close();
}

TEST(SymbolFonts, RegisteredFromTheFontsFolderWhenPresent)
{
    const QString someFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    if (!QFileInfo::exists(someFont))
        GTEST_SKIP() << "no font file to stand in for the symbol fonts";
    Env env;
    RegisterSymbolFonts(env.st, {env.file("fonts") + "/"});
    EXPECT_EQ(env.st.NameFontInstalled, 0);
    EXPECT_EQ(env.st.SymbolFontInstalled, 0);

    QDir().mkpath(env.file("fonts"));
    QFile::copy(someFont, env.file("fonts/MAGIC.TTF")); // names match without regard to case
    qvtest::writeFile(env.file("fonts/magis___.ttf"), "not a font");
    RegisterSymbolFonts(env.st, {env.file("fonts") + "/"});
    EXPECT_EQ(env.st.NameFontInstalled, -1);
    EXPECT_EQ(env.st.SymbolFontInstalled, 0);
}

// Every command of the menu bar and the column pop-up of a started program
// does something: none is left disabled because its window was never wired
// in, and the one item that waits for a setting (Trade List, for a default
// inventory) is enabled once that setting is there.
TEST(Loadfrm, EveryMenuCommandOfAStartedProgramIsEnabled)
{
    Env env;
    makeMaster(env.st, env.file("master.mdb"), 3);
    const QString inv = makeInventory(env.st, env.file("inv.mdb"), {{"A", "AB", 2, 0}});
    qvtest::writeFile(env.file("quorvane.ini"),
                      QStringLiteral("[Inventory Database]\r\nDefault Inventory Database Name=%1\r\n").arg(inv).toUtf8());
    Started s = start(env);
    ASSERT_TRUE(s.main);
    Main& m = *s.main;
    QStringList disabled;
    int commands = 0;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            ++commands;
            if (!a->isEnabled())
                disabled << a->objectName() + QStringLiteral(" (") + a->text() + QLatin1Char(')');
        }
    };
    for (QAction* top : m.menuBar()->actions())
        if (top->menu())
            walk(top->menu());
    walk(m.Popup());
    EXPECT_GT(commands, 40);
    EXPECT_TRUE(disabled.isEmpty()) << disabled.join(QStringLiteral(", ")).toStdString();
    m.close();
}

// A start restores the grids as File > Open shows a file: with "Sort Deck DBs
// when loaded" off a deck shows every row in stored order, its kind's stored
// filter aside, and the count label counts those rows; with it on, the
// filter holds for the rows and the count alike.
TEST(Loadfrm, RestoredDeckCountsTheRowsShownAsFileOpenDoes)
{
    const struct {
        int sortDecks;
        int rows;
        const char* label;
    } cases[] = {
        {0, 3, " 4 Cards + 0 SB"},
        {1, 1, " 1 Card + 0 SB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sortDecks);
        Env env;
        const QString deck = makeDeck(env.st, env.file("deck.mdb"),
                                      {{"Zulu", "AB", 1, 0}, {"Alpha", "AB", 1, 0}, {"Mike", "AB", 2, 0}});
        qvtest::writeFile(env.file("quorvane.ini"),
                          QStringLiteral("[General]\r\nSort Deck DBs when loaded=%1\r\n[Grids]\r\nTop Grid "
                                         "Database=%2\r\nBottom Grid Database=\r\n[Deck Database]\r\nSelect "
                                         "Filter=WHERE [Name] = 'Alpha'\r\n")
                              .arg(c.sortDecks)
                              .arg(deck)
                              .toUtf8());
        Started s = start(env);
        ASSERT_TRUE(s.main);
        Main& m = *s.main;
        EXPECT_EQ(PaneOfGrid(m, 1).Grid()->Rows(), c.rows);
        EXPECT_EQ(PaneOfGrid(m, 1).CountBox()->text(), c.label);

        // File > Open of the same deck (into the empty bottom grid) reads alike.
        env.ui.OpenFileAnswers.push_back(deck);
        m.MenuItem("mnuOpenDB")->trigger();
        QApplication::processEvents();
        ASSERT_EQ(SlotOfGrid(env.st, 2).Path(), deck);
        EXPECT_EQ(PaneOfGrid(m, 2).Grid()->Rows(), c.rows);
        EXPECT_EQ(PaneOfGrid(m, 2).CountBox()->text(), c.label);
        m.close();
    }
}

// The program started as a user's first start runs it: the folder is seeded
// from the shipped data, the shipped master list shows in the bottom grid
// with its land names as shipped ("Forest (1)"), and Open Master DB puts the
// same list into the top grid.
TEST(Loadfrm, FirstStartShowsTheShippedMasterList)
{
    qvtest::TestProgram program;
    AppState& st = program.state();
    ASSERT_TRUE(program.run().main);
    Main& m = program.window();
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(program.run().steps.back(), 100);
    EXPECT_EQ(SlotOfGrid(st, 2).Path(), st.AppDir + "master.mdb");
    EXPECT_GT(st.EditionCount, 0);
    for (const auto& msg : program.ui().Messages) // the configuration file was shipped
        EXPECT_FALSE(msg.Prompt.contains("QUORVANE.CFG")) << msg.Prompt.toStdString();

    const auto landRow = [](DataGrid* g, const QString& name) {
        const int col = g->ColumnIndexOf(QStringLiteral("Name"));
        for (int r = 0; r < g->Rows(); ++r)
            if (g->Model()->index(r, col).data().toString() == name)
                return r;
        return -1;
    };
    EXPECT_GE(landRow(PaneOfGrid(m, 2).Grid(), QStringLiteral("Forest (1)")), 0);
    EXPECT_FALSE(PaneOfGrid(m, 2).Grid()->AllowUpdate());

    PaneOfGrid(m, 1).Grid()->SetGridFocus();
    QApplication::processEvents();
    ASSERT_EQ(&m.ActivePane(), &m.Top());
    m.MenuItem("mnuMaster")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(SlotOfGrid(st, 1).Path(), st.AppDir + "master.mdb");
    EXPECT_EQ(PaneOfGrid(m, 1).Grid()->Rows(), PaneOfGrid(m, 2).Grid()->Rows());
    EXPECT_GE(landRow(PaneOfGrid(m, 1).Grid(), QStringLiteral("Island (1)")), 0);

    // The window names the command that reads every printing; its button
    // runs it, and an import that replaces the sample takes the line away.
    QWidget* notice = m.findChild<QWidget*>("SampleMasterNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(m.findChild<QLabel*>("SampleMasterText")->text().contains("Tools > Import Card Data..."));
    bool cancelled = false;
    {
        qvtest::ModalAnswer<CardDataForm> answer([&](CardDataForm&) { cancelled = true; });
        notice->findChild<QPushButton*>("SampleMasterImportBtn")->click();
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(notice->isVisible());
    {
        qvtest::ModalAnswer<CardDataForm> answer([](CardDataForm& f) {
            f.findChild<QLineEdit*>("CardDataPathBox")->setText(qvtest::fixture("card_data/editions/LEA.json"));
            f.findChild<QPushButton*>("OKButton")->click();
        });
        program.ui().MessageAnswers.push_back(msgresult::No); // the log is not viewed
        notice->findChild<QPushButton*>("SampleMasterImportBtn")->click();
        EXPECT_TRUE(answer.answered());
    }
    ASSERT_FALSE(program.ui().Messages.empty());
    EXPECT_TRUE(program.ui().Messages.back().Prompt.startsWith("Card data imported")) << program.ui().Messages.back().Prompt.toStdString();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_FALSE(st.MasterIsSample);
}

// The windows ask for the faces they are drawn in: a face the system has not
// got (Arial, MS Sans Serif, the card-name and mana-symbol faces when their
// files are missing) is asked for by the family that stands in for it, so
// no window makes the font system search for a substitute. The grids' cells,
// their card-name and mana-symbol columns included, are drawn in the faces
// they ask for.
TEST(Loadfrm, WindowsAskForTheFacesTheyAreDrawnIn)
{
    qvtest::TestProgram program;
    ASSERT_TRUE(program.run().main);
    Main& m = program.window();
    const QStringList installed = QFontDatabase::families();
    const auto drawnAsAsked = [&](const QFont& font, const QString& where) {
        EXPECT_TRUE(installed.contains(font.family(), Qt::CaseInsensitive)) << where.toStdString() << ": " << font.family().toStdString();
        EXPECT_EQ(QFontInfo(font).family().toCaseFolded(), font.family().toCaseFolded()) << where.toStdString();
    };
    drawnAsAsked(m.font(), QStringLiteral("main window"));
    for (const QWidget* w : m.findChildren<QWidget*>())
        if (w->isVisibleTo(&m) && w->testAttribute(Qt::WA_SetFont))
            drawnAsAsked(w->font(), w->objectName());
    for (GridPane* pane : m.Panes()) {
        const DataGrid* g = pane->Grid();
        drawnAsAsked(g->GridFont(), QStringLiteral("grid font"));
        for (const char* set : {"NameStyle", "CostStyle"}) {
            ASSERT_TRUE(g->HasStyleSet(QLatin1String(set))) << set;
            drawnAsAsked(g->StyleSetFont(QLatin1String(set)), QLatin1String(set));
        }
    }
}
