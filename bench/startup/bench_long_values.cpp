// Card files and queries from someone else with values far past what the
// program uses:
//  - a master list holding a card text of 1 GB, opened at start-up in the
//    master slot and the bottom grid, its rows painted and the long card
//    shown in the card view: the peak resident memory and the time, each
//    start in a process of its own, against the same list without the long
//    text (goal: within 100 MB of it);
//  - a user's query sorting by 8 MB keys (16 MB of text per row): how soon
//    the query watch is first asked, and how soon the query ends once the
//    watch says stop (goals: within a second each);
//  - the queries of the query window that build 16 MB per row (grouped by
//    it, or filtered by it), under the program's own watch: how soon its
//    box with Cancel shows (goal: within a second) and how soon Cancel
//    ends the query (goal: within 0.2 s).
#include "mainwin/ui/grid_pane.h"
#include "app/app_state.h"
#include "cardview/ui/view_card_form.h"
#include "db/card_database.h"
#include "mainwin/ui/main_window.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb_error.h"
#include "platform/ui/query_progress.h"
#include "platform/ui/scripted_ui_services.h"
#include "bench_data.h"
#include "ratio_reporter.h"
#include "startup/wiring.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

constexpr int kCards = 60;
// The card that holds the long text, and its length.
constexpr int kLongCard = 1;
// (A row, the text and the rest of its fields, holds at most 1,000,000,000
// bytes in SQLite.)
constexpr qint64 kLongText = 999'000'000;

QString CardName(int i)
{
    return QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0'));
}

// A master list of kCards cards made by the program; with `longText`, card
// kLongCard then gets a text of kLongText characters, written as another
// program writes it.
bool MakeMaster(const QString& path, bool longText)
{
    AppState st;
    CreateMasterDB(path);
    {
        DatabasePtr db = OpenDatabase(path);
        db->BeginTrans();
        for (int i = 0; i < kCards; ++i)
            db->Execute("INSERT INTO Cards (Name, Edition, Color, Type, Text, [Value], Mana, Seq, PrintFormat) "
                        "VALUES (?, 'TE', 'R', 'Instant', 'A short text.', 0, 0, ?, 'NF')",
                        {CardName(i), i});
        db->CommitTrans();
        db->Close();
    }
    if (!longText)
        return true;
    // Room for the text first (zeros, written without building them), then
    // its characters a megabyte at a time, then its type made text.
    sqlite3* raw = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const QByteArray where = QStringLiteral(" WHERE Name = '%1'").arg(CardName(kLongCard)).toUtf8();
    const QByteArray room = "UPDATE Cards SET Text = zeroblob(" + QByteArray::number(kLongText) + ")" + where;
    ok = ok && sqlite3_exec(raw, room.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_int64 rowid = 0;
    sqlite3_stmt* find = nullptr;
    if (ok && sqlite3_prepare_v2(raw, ("SELECT rowid FROM Cards" + where).constData(), -1, &find, nullptr) == SQLITE_OK
        && sqlite3_step(find) == SQLITE_ROW)
        rowid = sqlite3_column_int64(find, 0);
    sqlite3_finalize(find);
    sqlite3_blob* blob = nullptr;
    ok = ok && rowid != 0 && sqlite3_blob_open(raw, "main", "Cards", "Text", rowid, 1, &blob) == SQLITE_OK;
    const QByteArray chunk(1 << 20, 'x');
    for (qint64 at = 0; ok && at < kLongText; at += chunk.size())
        ok = sqlite3_blob_write(blob, chunk.constData(), int(std::min<qint64>(chunk.size(), kLongText - at)), int(at))
             == SQLITE_OK;
    sqlite3_blob_close(blob);
    const QByteArray text = "UPDATE Cards SET Text = CAST(Text AS TEXT)" + where;
    ok = ok && sqlite3_exec(raw, text.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(raw);
    return ok;
}

// In a process of its own: the program started with the master list in the
// master slot and the bottom grid, its first rows painted, then the long
// card shown in the card view. Prints the peak resident memory, the time to
// the first rows painted, the time of the card view and the notices given.
int OpenInOwnProcess(const QString& appDir, const QString& master)
{
    QFile ini(appDir + QStringLiteral("quorvane.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    ini.write(QStringLiteral("[Grids]\r\nTop Grid Database=\r\nBottom Grid Database=%1\r\n"
                             "[Master Database]\r\nDatabase Name=%1\r\n")
                  .arg(master)
                  .toUtf8());
    ini.close();
    ScriptedUiServices ui;
    AppState st;
    st.AppDir = appDir;
    st.Ui = &ui;
    int notices = 0;
    dao::SetValueNotice([&notices](const QString&) { ++notices; });
    StartOptions options;
    options.CopyShippedData = false;
    QElapsedTimer t;
    t.start();
    std::unique_ptr<Main> main = StartProgram(st, nullptr, options);
    if (!main)
        return 1;
    main->resize(1000, 700);
    main->grab();
    const double startMs = double(t.nsecsElapsed()) / 1e6;
    t.start();
    DataGrid* g = main->Bottom().Grid();
    g->SetCurrentBookmark(g->RowBookmark(kLongCard));
    main->ActivateGrid(main->Bottom());
    main->MenuItem(QStringLiteral("mnuViewCard"))->trigger();
    QApplication::processEvents();
    viewcardform* view = OpenViewCard(st);
    if (view)
        view->grab();
    const double viewMs = double(t.nsecsElapsed()) / 1e6;
    std::printf("peak_kb=%ld start_ms=%.1f view_ms=%.1f rows=%d view=%d notices=%d\n", PeakResidentKb(), startMs,
                viewMs, g->Rows(), view ? 1 : 0, notices);
    std::fflush(stdout);
    main->Form_Unload();
    dao::SetValueNotice({});
    return 0;
}

struct Files {
    QTemporaryDir dir;
    QString plain, longText;
    bool ok = false;
    Files()
    {
        plain = dir.filePath(QStringLiteral("plain.mdb"));
        longText = dir.filePath(QStringLiteral("long.mdb"));
        // The long file is made in a process of its own too (SQLite builds
        // the text whole once, as the other program did).
        ok = MakeMaster(plain, false)
             && QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--make-long"), longText}) == 0;
        if (!ok)
            std::fprintf(stderr, "the benchmark files could not be made\n");
    }
};

Files& files()
{
    static Files f;
    return f;
}

// One start in a child process: its printed figures as counters.
void OpenMaster(benchmark::State& state, bool longText)
{
    Files& f = files();
    if (!f.ok) {
        state.SkipWithError("no files");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir appDir;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--open"), appDir.path() + QStringLiteral("/"), longText ? f.longText : f.plain});
        child.waitForFinished(-1);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        if (child.exitCode() != 0 || !out.contains(QLatin1String("peak_kb="))) {
            state.SkipWithError("the start in its own process failed");
            return;
        }
        for (const QString& part : out.trimmed().split(QLatin1Char(' '))) {
            const QStringList kv = part.split(QLatin1Char('='));
            if (kv.size() == 2)
                state.counters[kv[0].toStdString()] = kv[1].toDouble();
        }
    }
}

void BM_OpenMaster_Plain(benchmark::State& state)
{
    OpenMaster(state, false);
}

void BM_OpenMaster_LongText(benchmark::State& state)
{
    OpenMaster(state, true);
}

// A watch that notes when it is first asked and then says stop.
struct FirstLook : dao::QueryWatch {
    QElapsedTimer run;
    double firstMs = -1;
    void Begin() override { run.start(); }
    bool Continue() override
    {
        if (firstMs < 0)
            firstMs = double(run.nsecsElapsed()) / 1e6;
        return false;
    }
};

// A user's query sorting 60 cards by 16 MB of text each: the time from the
// run's start to the watch's first look, and from that look to the end of
// the query (it is cancelled there).
void BM_HeavyRowsFirstLook(benchmark::State& state)
{
    Files& f = files();
    if (!f.ok) {
        state.SkipWithError("no files");
        return;
    }
    DatabasePtr db = OpenDatabase(f.plain);
    double first = 0, stop = 0;
    bool cancelled = true;
    for (auto _ : state) {
        FirstLook watch;
        dao::SetQueryWatch(&watch);
        QElapsedTimer t;
        t.start();
        try {
            RecordsetPtr rs = db->OpenRecordset(
                QStringLiteral("SELECT * FROM Cards ORDER BY hex(zeroblob(8000000 + Seq)) & Name"),
                RecordsetType::Dynaset, RecordsetOption::Untrusted);
            rs->MoveLast();
            cancelled = false;
        } catch (const VbError& e) {
            cancelled = cancelled && e.number() == dao::QueryCanceled;
        }
        const double all = double(t.nsecsElapsed()) / 1e6;
        dao::SetQueryWatch(nullptr);
        first = std::max(first, watch.firstMs);
        stop = std::max(stop, all - watch.firstMs);
        if (watch.firstMs < 0)
            cancelled = false;
    }
    db->Close();
    state.counters["first_look_ms"] = first;
    state.counters["stopped_ms"] = stop;
    if (!cancelled)
        state.SkipWithError("the query was not stopped at the watch's first look");
}

// The queries of the query window that build a long value per row, on the
// generated 100,000-row master list, under the program's own query watch (QueryProgress, its box shown after the
// program's delay): the time from the query's start to the progress box with
// Cancel, and from a click on Cancel (kClickAfterMs after the box shows) to
// the query ended. Each is run kWatchRuns times; the slowest is kept.
const char* const kHeavyQueries[] = {
    "SELECT Name, count(*) FROM Cards GROUP BY hex(zeroblob(8000000)) || Name",
    "SELECT * FROM Cards WHERE hex(zeroblob(8000000)) || Name = 'no such card'",
};
constexpr int kWatchRuns = 5;
constexpr double kClickAfterMs = 100;

void BM_QueryWatchBox(benchmark::State& state)
{
    Files& f = files();
    if (!f.ok) {
        state.SkipWithError("no files");
        return;
    }
    const QString sql = QString::fromLatin1(kHeavyQueries[state.range(0)]);
    const QString master = GeneratedMaster(100000);
    if (master.isEmpty()) {
        state.SkipWithError("no master list");
        return;
    }
    DatabasePtr db = OpenDatabase(master);
    double box = 0, cancel = 0;
    bool allCancelled = true;
    for (auto _ : state) {
        for (int run = 0; run < kWatchRuns; ++run) {
            ScriptedUiServices ui;
            QueryProgress watch(ui);
            QueryWatchInstall installed(&watch);
            QElapsedTimer t;
            double shownAt = -1, pressedAt = -1;
            // The user's click on Cancel comes kClickAfterMs after the box
            // shows; the program takes it when it next lets the window
            // system run.
            ui.Box.OnStep = [&](int) {
                const double now = double(t.nsecsElapsed()) / 1e6;
                if (shownAt < 0 && ui.Box.IsLoaded()) {
                    shownAt = now;
                    pressedAt = shownAt + kClickAfterMs;
                }
                if (shownAt >= 0 && now >= pressedAt && !ui.Box.CancelPressed())
                    ui.Box.ButtonClicked();
            };
            bool cancelled = false;
            t.start();
            try {
                RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted);
                rs->MoveLast();
            } catch (const VbError& e) {
                cancelled = e.number() == dao::QueryCanceled;
            }
            const double ended = double(t.nsecsElapsed()) / 1e6;
            allCancelled = allCancelled && cancelled && shownAt >= 0;
            box = std::max(box, shownAt < 0 ? ended : shownAt);
            cancel = std::max(cancel, pressedAt < 0 ? 0.0 : ended - pressedAt);
        }
    }
    db->Close();
    state.counters["box_ms"] = box;
    state.counters["cancel_ms"] = cancel;
    if (!allCancelled)
        state.SkipWithError("the query ended without the box showing, or was not cancelled");
}

BENCHMARK(BM_OpenMaster_Plain)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OpenMaster_LongText)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_HeavyRowsFirstLook)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_QueryWatchBox)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-long") == 0) {
        QCoreApplication app(argc, argv);
        return MakeMaster(QString::fromLocal8Bit(argv[2]), true) ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--open") == 0) {
        QApplication app(argc, argv);
        return OpenInOwnProcess(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    auto counter = [&](const char* run, const char* name) {
        return reporter.counters.value(QStringLiteral("%1.%2").arg(QLatin1String(run), QLatin1String(name)), -1);
    };
    const double plainKb = counter("BM_OpenMaster_Plain", "peak_kb");
    const double longKb = counter("BM_OpenMaster_LongText", "peak_kb");
    if (plainKb > 0 && longKb > 0) {
        std::printf("\nA master list of %d cards, one with a card text of %lld bytes, opened at start-up and the long "
                    "card viewed\n",
                    kCards, kLongText);
        std::printf("  peak resident memory: %.1f MB, the same list without it %.1f MB\n", longKb / 1024.0,
                    plainKb / 1024.0);
        const double above = (longKb - plainKb) / 1024.0;
        std::printf("  %-36s %10.1f MB (goal < 100 MB)%s\n", "peak resident memory above it", above,
                    above < 100 ? "" : "  OVER GOAL");
        std::printf("  start to first rows painted: %.1f ms, without it %.1f ms; card view %.1f ms, without it %.1f ms\n",
                    counter("BM_OpenMaster_LongText", "start_ms"), counter("BM_OpenMaster_Plain", "start_ms"),
                    counter("BM_OpenMaster_LongText", "view_ms"), counter("BM_OpenMaster_Plain", "view_ms"));
        std::printf("  notices given: %.0f (goal 1)%s\n", counter("BM_OpenMaster_LongText", "notices"),
                    counter("BM_OpenMaster_LongText", "notices") == 1 ? "" : "  OVER GOAL");
    }
    const double first = counter("BM_HeavyRowsFirstLook", "first_look_ms");
    if (first >= 0) {
        std::printf("\nA user's query sorting %d cards by 16 MB of text each\n", kCards);
        // Times to a look and to a stop are waits, wall time alone.
        RatioReporter::PrintTimeGoal("first look of the query watch", first, -1, 1000);
        RatioReporter::PrintTimeGoal("query ended after the watch's stop", counter("BM_HeavyRowsFirstLook", "stopped_ms"),
                                     -1, 1000);
    }
    for (int q = 0; q < 2; ++q) {
        const QString run = QStringLiteral("BM_QueryWatchBox/%1").arg(q);
        if (q == 0)
            std::printf("\nQueries of the query window building 16 MB per row on a 100,000-row master list, under the "
                        "program's query watch (slowest of %d)\n",
                        kWatchRuns);
        if (reporter.errors.contains(run)) {
            std::printf("  %s: NOT MEASURED: %s\n", kHeavyQueries[q], qPrintable(reporter.errors.value(run)));
            continue;
        }
        if (!reporter.counters.contains(run + QStringLiteral(".box_ms")))
            continue;
        std::printf("  %s\n", kHeavyQueries[q]);
        RatioReporter::PrintTimeGoal("the box with Cancel shown", reporter.counters[run + QStringLiteral(".box_ms")], -1, 1000);
        RatioReporter::PrintTimeGoal("a click on Cancel to the query ended", reporter.counters[run + QStringLiteral(".cancel_ms")], -1, 200);
    }
    return 0;
}
