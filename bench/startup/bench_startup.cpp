// The program's start-up with a generated master list (100,000 and
// 1,000,000 rows, kept in the build folder) in the master slot and in the
// bottom grid, from the start-up window to the main window shown with its
// first rows painted. Beside it: the grid's own database step against raw
// SQLite doing the same ordered read, the first scroll to the last row and
// the first search-box find on a freshly started program, typed as a person
// types it and put in at once (never averaged with later ones), and the
// memory held after scrolling to the end.
#include "app/app_state.h"
#include "app/column_layout.h"
#include "startup/loadfrm.h"
#include "bench_data.h"
#include "ratio_reporter.h"
#include "db/database_kind.h"
#include "mainwin/ui/main_window.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/ui/scripted_ui_services.h"
#include "search/ui/grid_search.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sqlite3.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    bool ok = false;

    explicit Fixture(int rows)
    {
        appDir = dir.path() + QStringLiteral("/");
        master = GeneratedMaster(rows);
        ok = !master.isEmpty();
        if (ok)
            writeSettings();
    }
    // The master list in the master slot and in the bottom grid; no top grid.
    void writeSettings() const
    {
        QFile ini(appDir + QStringLiteral("quorvane.ini"));
        ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
        ini.write(QStringLiteral("[Grids]\r\nTop Grid Database=\r\nBottom Grid Database=%1\r\n"
                                 "[Master Database]\r\nDatabase Name=%1\r\n")
                      .arg(master)
                      .toUtf8());
    }
};

Fixture& fixture(int rows)
{
    static std::map<int, std::unique_ptr<Fixture>> all;
    auto& f = all[rows];
    if (!f)
        f = std::make_unique<Fixture>(rows);
    return *f;
}

// CPU time of the calling thread, in ms.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Program {
    ScriptedUiServices ui;
    AppState st;
    std::unique_ptr<Main> main;

    // Start-up until the main window is shown with its first rows painted.
    void start(const Fixture& f)
    {
        st.AppDir = f.appDir;
        st.Ui = &ui;
        Loadfrm loadfrm(st);
        main = loadfrm.Form_Load();
        main->resize(1000, 700);
        main->grab(); // paints both grids: the first rows are read
    }
    void stop(const Fixture& f)
    {
        if (main)
            main->Form_Unload();
        main.reset();
        f.writeSettings();
    }
};

void BM_Startup(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    if (!f.ok) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        Program p;
        p.start(f);
        state.PauseTiming();
        DataGrid* g = p.main->Grid(2);
        if (g->Rows() != state.range(0) || g->Model()->FetchedRowCount() == 0)
            state.SkipWithError("the bottom grid does not show the master list");
        p.stop(f);
        state.ResumeTiming();
    }
}

// The bottom grid's own step: its dynaset over the master list in the built-in
// sort order opened on an open file, counted, and its first 50 rows read.
void BM_GridDynaset_Ours(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    DatabasePtr db = OpenDatabase(f.master);
    const QString sql = QStringLiteral("SELECT * FROM Cards ORDER BY ") + BuiltInSortOrder(Master);
    for (auto _ : state) {
        RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted);
        benchmark::DoNotOptimize(rs->RecordCount());
        benchmark::DoNotOptimize(rs->FetchRows(0, 50));
    }
    db->Close();
}

// Raw SQLite doing the same on an open file: the count and the first 50 rows
// in the same order, statements prepared once.
void BM_GridDynaset_Raw(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.master.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    RegisterJetFunctions(db);
    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM Cards", -1, &count, nullptr);
    sqlite3_prepare_v2(db, ("SELECT * FROM Cards ORDER BY " + BuiltInSortOrder(Master)).toUtf8().constData(), -1, &rows, nullptr);
    for (auto _ : state) {
        if (sqlite3_step(count) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
        sqlite3_reset(count);
        size_t bytes = 0;
        for (int i = 0; i < 50 && sqlite3_step(rows) == SQLITE_ROW; ++i)
            for (int c = 0; c < sqlite3_column_count(rows); ++c)
                bytes += size_t(sqlite3_column_bytes(rows, c));
        sqlite3_reset(rows);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(count);
    sqlite3_finalize(rows);
    sqlite3_close(db);
}

// A freshly started program's grid at its first row, then at its last: the
// first scroll, timed alone each time. Also the rows read on the way and the
// process's resident memory afterwards.
void BM_FirstScrollToLastRow(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    qint64 read = 0;
    int shown = 0;
    double mainMs = 0;
    double residentMb = 0, heapMb = 0, sqliteMb = 0, startedMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Program>();
        p->start(f);
        DataGrid* g = p->main->Grid(2);
        g->Model()->ResetFetchedRowCount();
        startedMb = std::max(startedMb, ResidentKb() / 1024.0);
        state.ResumeTiming();
        const double t0 = ThreadCpuMs();
        g->MoveLast();
        QApplication::processEvents();
        p->main->grab();
        mainMs += ThreadCpuMs() - t0;
        state.PauseTiming();
        read = g->Model()->FetchedRowCount();
        shown = g->VisibleRows();
        residentMb = std::max(residentMb, ResidentKb() / 1024.0);
        heapMb = std::max(heapMb, HeapBytes() / 1048576.0);
        sqliteMb = std::max(sqliteMb, sqlite3_memory_used() / 1048576.0);
        p->stop(f);
        state.ResumeTiming();
    }
    state.counters["main_thread_ms"] = mainMs / double(state.iterations());
    state.counters["rows_read"] = double(read);
    state.counters["rows_shown"] = double(shown);
    state.counters["resident_MB"] = residentMb;
    // Where it goes: the process at its first rows painted, the heap in use
    // after the scroll, and SQLite's part of it (page caches, statements).
    state.counters["started_MB"] = startedMb;
    state.counters["heap_MB"] = heapMb;
    state.counters["sqlite_MB"] = sqliteMb;
}

// The first letters of a name three quarters down the grid's order.
QString PrefixFarDown(const Fixture& f, int rows)
{
    DatabasePtr db = OpenDatabase(f.master, false, true);
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT Name FROM Cards ORDER BY %1").arg(BuiltInSortOrder(Master)),
                                        RecordsetType::Snapshot);
    rs->SetAbsolutePosition(rows * 3 / 4);
    const QString prefix = rs->Value(0).toString().left(5);
    rs->Close();
    db->Close();
    return prefix;
}

// Counts the paints of a widget (here the grid's rows), to be sure the
// repaint that is timed did happen.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(o, e);
    }
};

// A freshly started program, then at once (before a person could) a name
// put in the bottom grid's search box and searched: the find in the grid's
// order, the grid scrolled to the match and painted again.
void BM_FirstSearchBoxFind(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    const QString prefix = PrefixFarDown(f, int(state.range(0)));
    bool found = true;
    double mainMs = 0;
    PaintCounter paints;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Program>();
        p->start(f);
        QLineEdit* box = p->main->Search().SearchBox(2);
        box->blockSignals(true);
        box->setText(prefix);
        box->blockSignals(false);
        paints.count = 0;
        p->main->Grid(2)->View()->viewport()->installEventFilter(&paints);
        state.ResumeTiming();
        const double t0 = ThreadCpuMs();
        p->main->Search().SearchGrid(2);
        QApplication::processEvents();
        mainMs += ThreadCpuMs() - t0;
        state.PauseTiming();
        found = found && p->main->Grid(2)->CurrentBookmark() != NoBookmark && paints.count > 0;
        p->stop(f);
        state.ResumeTiming();
    }
    state.counters["main_thread_ms"] = mainMs / double(state.iterations());
    if (!found)
        state.SkipWithError("the search box found nothing, or the grid was not painted again");
}

// Runs the program's event loop for ms milliseconds, as it runs while the
// user does something else.
void RunEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Types one character into a line edit as the keyboard does.
void TypeKey(QLineEdit* box, QChar ch)
{
    const int key = ch.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

// The same find as a person makes it: the program starts, and its first
// key reaches the search box kTypedAfterMs after the first rows are painted
// (less than anyone needs to see the window, reach the box and press a key),
// then the rest of the name's first letters at a fast typist's pace. Each key
// finds again (the box searches as it changes). Timed: the first key's find
// and the repaint it causes, as the program's event loop does it (only what
// changed is painted again: the grid and the box); the later keys' slowest
// find is a counter. Between the keys the program's own idle work runs
// untimed, as it runs while the user types.
constexpr int kTypedAfterMs = 300;
constexpr int kKeyEveryMs = 80;

void BM_FirstSearchBoxFindTyped(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    const QString prefix = PrefixFarDown(f, int(state.range(0)));
    bool found = true;
    double mainMs = 0, laterMs = 0, wallMs = 0;
    PaintCounter paints;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Program>();
        p->start(f);
        QLineEdit* box = p->main->Search().SearchBox(2);
        box->setFocus();
        RunEventLoop(kTypedAfterMs);
        paints.count = 0;
        p->main->Grid(2)->View()->viewport()->installEventFilter(&paints);
        QElapsedTimer wall;
        state.ResumeTiming();
        wall.start();
        const double t0 = ThreadCpuMs();
        TypeKey(box, prefix.at(0));
        QApplication::processEvents();
        mainMs += ThreadCpuMs() - t0;
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        for (qsizetype i = 1; i < prefix.size(); ++i) {
            RunEventLoop(kKeyEveryMs);
            const double k0 = ThreadCpuMs();
            TypeKey(box, prefix.at(i));
            QApplication::processEvents();
            laterMs = std::max(laterMs, ThreadCpuMs() - k0);
        }
        found = found && box->text() == prefix && p->main->Grid(2)->CurrentBookmark() != NoBookmark && paints.count > 0;
        p->stop(f);
        state.ResumeTiming();
    }
    state.counters["main_thread_ms"] = mainMs / double(state.iterations());
    state.counters["wall_ms"] = wallMs / double(state.iterations());
    state.counters["later_keys_max_ms"] = laterMs;
    if (!found)
        state.SkipWithError("the typed search found nothing");
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
}

BENCHMARK(BM_Startup)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridDynaset_Ours)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GridDynaset_Raw)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(20);
// A grid's keyset is read on a thread of its own: the time is the CPU time of
// every thread of the process (the reader's too, also where the grid does not
// wait for it); main_thread_ms is the program's own thread alone.
BENCHMARK(BM_FirstScrollToLastRow)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_FirstSearchBoxFind)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_FirstSearchBoxFindTyped)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    auto goal = [](double v, double limit) { return v <= limit ? "" : "  OVER GOAL"; };
    for (int rows : {100000, 1000000}) {
        const QString n = QStringLiteral("/%1").arg(rows);
        const double start = reporter.cpu.value(QStringLiteral("BM_Startup") + n);
        if (start <= 0)
            continue;
        std::printf("\n%d-row master list\n", rows);
        std::printf("  start-up to first rows painted:   %8.1f ms (goal < 200 ms at 1,000,000 rows)%s\n", start,
                    rows == 1000000 ? goal(start, 200) : "");
        reporter.PrintRatio("grid's set: count + 50 rows, ours / raw", QStringLiteral("BM_GridDynaset_Ours") + n,
                            QStringLiteral("BM_GridDynaset_Raw") + n, 1.5);
        const double scroll = reporter.cpu.value(QStringLiteral("BM_FirstScrollToLastRow") + n);
        std::printf("  first scroll to the last row:     %8.1f ms (goal < 200 ms)%s; read %.0f rows for %.0f shown\n", scroll,
                    goal(scroll, 200), reporter.counters.value(QStringLiteral("BM_FirstScrollToLastRow%1.rows_read").arg(n)),
                    reporter.counters.value(QStringLiteral("BM_FirstScrollToLastRow%1.rows_shown").arg(n)));
        const double resident = reporter.counters.value(QStringLiteral("BM_FirstScrollToLastRow%1.resident_MB").arg(n));
        std::printf("  resident memory after it:         %8.1f MB (goal < 60 MB at 1,000,000 rows)%s\n", resident,
                    rows == 1000000 ? goal(resident, 60) : "");
        const double typed = reporter.cpu.value(QStringLiteral("BM_FirstSearchBoxFindTyped") + n);
        std::printf("  first search-box find, typed:     %8.1f ms (goal < 20 ms)%s\n", typed, goal(typed, 20));
        // Every key of the typed name finds again: each one has the same goal.
        const double typedWall = reporter.counters.value(QStringLiteral("BM_FirstSearchBoxFindTyped%1.wall_ms").arg(n));
        std::printf("  the first key, wall:              %8.1f ms (goal < 20 ms)%s\n", typedWall, goal(typedWall, 20));
        const double later = reporter.counters.value(QStringLiteral("BM_FirstSearchBoxFindTyped%1.later_keys_max_ms").arg(n));
        std::printf("  slowest later key of the name:    %8.1f ms (goal < 20 ms)%s\n", later, goal(later, 20));
        const double find = reporter.cpu.value(QStringLiteral("BM_FirstSearchBoxFind") + n);
        std::printf("  the same find at once on start:   %8.1f ms (the rows before the match are read first)\n", find);
    }
    benchmark::Shutdown();
    return 0;
}
