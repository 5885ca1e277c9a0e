// The program's start-up, on a generated master list (100,000 and 1,000,000
// rows, kept in the build folder) in the master slot and in the bottom grid
// of a program folder seeded as a first start seeds it:
//  - whole processes, timed from the moment the process is started to its
//    first rows painted: the program itself (startup_probe: src/main.cpp
//    with a probe) against a plain program of Qt and SQLite alone showing
//    the same rows in a table view (bench/plain), the two alternated; in the
//    same runs of the program, the focus put in the bottom grid's search box
//    as soon as the rows are painted, and the first letters of a name typed
//    into it, the first key once the window has answered the focus, then at
//    once the first scroll to the last row, then the other keys a
//    fast typist's pace apart while the grid's keyset is still being read
//    (each key finds again; each is timed from its press to the window's
//    update that shows its answer, a step the program is taking when it is
//    pressed included);
//  - the grid's own database step against SQLite alone doing the same
//    ordered read (bench/raw/raw_dao.h);
//  - the search box on a freshly started program with a name put in at
//    once;
//  - the memory held after scrolling to the end, in a process of its own.
// Every figure is wall time, with CPU time beside it (of the whole process
// for a start, of the program's own thread for a typed key from the moment
// the program takes it: a set's keyset reader runs beside it).
#include "app/app_state.h"
#include "app/column_layout.h"
#include "app/single_instance.h"
#include "bench_data.h"
#include "db/database_kind.h"
#include "mainwin/ui/main_window.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/scripted_ui_services.h"
#include "paint_counter.h"
#include "ratio_reporter.h"
#include "raw_dao.h"
#include "search/ui/grid_search.h"
#include "startup/wiring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

const QString kSettings = QStringLiteral("quorvane.ini");

// A program folder seeded by a first start, then given the generated master
// list in the master slot and the bottom grid (no top grid).
struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    bool ok = false;

    explicit Fixture(int rows)
    {
        appDir = dir.path() + QStringLiteral("/");
        master = GeneratedMaster(rows);
        if (master.isEmpty())
            return;
        {
            ScriptedUiServices ui;
            AppState st;
            st.AppDir = appDir;
            st.Ui = &ui;
            std::unique_ptr<Main> first = StartProgram(st);
            if (!first)
                return;
            first->Form_Unload();
        }
        ok = QFile::exists(appDir + QStringLiteral("master.mdb"));
        writeSettings();
    }
    void writeSettings() const
    {
        const QString ini = appDir + kSettings;
        ini::WritePrivateProfileString(QStringLiteral("Grids"), QStringLiteral("Top Grid Database"), QString(), ini);
        ini::WritePrivateProfileString(QStringLiteral("Grids"), QStringLiteral("Bottom Grid Database"), master, ini);
        ini::WritePrivateProfileString(QStringLiteral("Master Database"), QStringLiteral("Database Name"), master, ini);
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

struct Program {
    ScriptedUiServices ui;
    AppState st;
    std::unique_ptr<SingleInstance> guard;
    std::unique_ptr<Main> main;

    // The start as main() runs it, until the main window is shown with its
    // first rows painted.
    bool start(const Fixture& f)
    {
        st.AppDir = f.appDir;
        st.Ui = &ui;
        guard = std::make_unique<SingleInstance>(st.AppDir);
        main = StartProgram(st, guard.get());
        if (!main)
            return false;
        main->resize(1000, 700);
        main->grab();  // paints both grids: the first rows are read
        return true;
    }
    void stop(const Fixture& f)
    {
        if (main)
            main->Form_Unload();
        main.reset();
        guard.reset();
        f.writeSettings();
    }
};

// The bottom grid's own step: its dynaset over the master list in the built-in
// sort order opened on an open file, counted, and its first 50 rows read.
std::string oursGridStep(Database& db, bool describeRows)
{
    RecordsetPtr rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Cards ORDER BY ") + BuiltInSortOrder(DatabaseKind::Master), RecordsetType::Dynaset,
                                       RecordsetOption::Untrusted);
    std::string out = std::to_string(rs->RecordCount()) + " rows:";
    for (const QVariantList& row : rs->FetchRows(0, 50))
        if (describeRows)
            out += " " + Std(row.value(0).toString());
    return out;
}

bool sameGridStep(benchmark::State& state, const Fixture& f)
{
    return SameResult(
        state, "grid/" + std::to_string(state.range(0)), [&] { return oursGridStep(*OpenDatabase(f.master), true); },
        [&] {
            raw::CountAndFirstRows raw(Std(f.master), {}, Std(BuiltInSortOrder(DatabaseKind::Master)));
            std::vector<std::string> names;
            std::string out = std::to_string(raw.run(&names)) + " rows:";
            for (const std::string& n : names)
                out += " " + n;
            return out;
        });
}

void BM_GridDynaset_Ours(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    if (!sameGridStep(state, f))
        return;
    DatabasePtr db = OpenDatabase(f.master);
    for (auto _ : state)
        benchmark::DoNotOptimize(oursGridStep(*db, false));
    db->Close();
}

// SQLite alone doing the same on an open file: the count and the first 50
// rows in the same order, statements prepared once.
void BM_GridDynaset_Raw(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    if (!sameGridStep(state, f))
        return;
    raw::CountAndFirstRows raw(Std(f.master), {}, Std(BuiltInSortOrder(DatabaseKind::Master)));
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.run());
}

// A freshly started program's grid at its first row, then at its last: the
// first scroll, timed alone each time, with the rows read on the way.
void scrollToEnd(Program& p)
{
    p.main->Grid(2)->MoveLast();
    QApplication::processEvents();
    p.main->grab();
}

// The memory of a freshly started program scrolled to its last row, in this
// process alone (a run of its own): resident, the heap in use and SQLite's
// part of it (page caches, statements), and the process at its first rows
// painted.
int scrollChild(int rows)
{
    Fixture& f = fixture(rows);
    auto p = std::make_unique<Program>();
    if (!f.ok || !p->start(f))
        return 1;
    const double started = ResidentKb() / 1024.0;
    scrollToEnd(*p);
    ChildAnswer(QStringLiteral("started_mb=%1 resident_mb=%2 heap_mb=%3 sqlite_mb=%4")
                    .arg(started, 0, 'f', 1)
                    .arg(ResidentKb() / 1024.0, 0, 'f', 1)
                    .arg(HeapBytes() / 1048576.0, 0, 'f', 1)
                    .arg(sqlite3_memory_used() / 1048576.0, 0, 'f', 1));
    p->stop(f);
    return 0;
}

// The first letters of a name three quarters down the grid's order.
QString PrefixFarDown(const Fixture& f, int rows)
{
    DatabasePtr db = OpenDatabase(f.master, false, true);
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT Name FROM Cards ORDER BY %1").arg(BuiltInSortOrder(DatabaseKind::Master)),
                                        RecordsetType::Snapshot);
    rs->SetAbsolutePosition(rows * 3 / 4);
    const QString prefix = rs->Value(0).toString().left(5);
    rs->Close();
    db->Close();
    return prefix;
}

// A freshly started program, then at once a name put in the bottom grid's
// search box and searched: the find in the grid's order, the grid scrolled
// to the match and painted again.
void BM_FirstSearchBoxFind(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    const QString prefix = PrefixFarDown(f, int(state.range(0)));
    bool found = true;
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
        p->main->Search().SearchGrid(2);
        QApplication::processEvents();
        state.PauseTiming();
        found = found && p->main->Grid(2)->CurrentBookmark() != NoBookmark && paints.count > 0;
        p->stop(f);
        state.ResumeTiming();
    }
    if (!found)
        state.SkipWithError("the search box found nothing, or the grid was not painted again");
}

// --- Whole processes ------------------------------------------------------------

// Starts of the program and of the plain Qt and SQLite program, in turns
// (the program first in every other round), each side's median kept as the
// run's counters "ours_wall_ms", "ours_cpu_ms", "raw_wall_ms" and
// "raw_cpu_ms" (filed as BM_StartupProcess_Ours and _Raw), and the program's
// typed keys and first scroll beside them: medians, and the slowest of any
// run.
constexpr int kStartRounds = 5;
// The pace of the typed keys after the first (a fast typist's).
constexpr int kKeyEveryMs = 80;

// Starts a program in a process of its own, in the fixture's program folder
// (offscreen), with the moment it was started (CLOCK_MONOTONIC) in
// QV_PROBE_T0_NS; its answer ("qv_child:..."), or "" when it failed.
QString startProcess(const QString& program, const QStringList& args, const Fixture& f, const QString& prefix)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_HOME"), f.appDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QV_PROBE_PREFIX"), prefix);
    env.insert(QStringLiteral("QV_PROBE_KEY_EVERY_MS"), QString::number(kKeyEveryMs));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    env.insert(QStringLiteral("QV_PROBE_T0_NS"), QString::number(qint64(t.tv_sec) * 1000000000LL + qint64(t.tv_nsec)));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s did not run to its end\n", qPrintable(program));
        p.kill();
        p.waitForFinished();
        return {};
    }
    for (const QString& line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("qv_child:")))
            return line.mid(9).trimmed();
    return {};
}

void BM_StartupProcess_Pair(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Fixture& f = fixture(rows);
    if (!f.ok) {
        state.SkipWithError("no fixture");
        return;
    }
    const QString prefix = PrefixFarDown(f, rows);
    const QString order = QStringLiteral("Name, Color, Edition");  // the grid's order, as the set runs it
    std::map<std::string, std::vector<double>> seen;
    bool ok = true;
    double total = 0;
    for (auto _ : state) {
        for (int round = 0; round < kStartRounds && ok; ++round) {
            for (const bool ours : {round % 2 == 0, round % 2 != 0}) {
                f.writeSettings();
                const QString answer = ours ? startProcess(QStringLiteral(QV_STARTUP_PROBE_EXE), {}, f, prefix)
                                            : startProcess(QStringLiteral(QV_PLAIN_GRID_EXE), {f.master, order}, f, {});
                const double painted = AnswerValue(answer, QStringLiteral("painted_ms"));
                if (painted < 0 || (ours && AnswerValue(answer, QStringLiteral("found")) != 1)) {
                    ok = false;
                    break;
                }
                total += painted;
                const std::string side = ours ? "ours" : "raw";
                seen[side + "_wall_ms"].push_back(painted);
                seen[side + "_cpu_ms"].push_back(AnswerValue(answer, QStringLiteral("cpu_ms")));
                if (ours)
                    for (const char* figure : {"focus_ms", "focus_cpu_ms", "first_key_ms", "first_key_cpu_ms", "later_key_max_ms",
                                               "later_key_max_cpu_ms", "scroll_ms", "rows_read"})
                        seen[figure].push_back(AnswerValue(answer, QString::fromLatin1(figure)));
            }
        }
        state.SetIterationTime(total / 1e3);
    }
    f.writeSettings();
    if (!ok) {
        state.SkipWithError("a start did not show the rows, or the typed name found nothing");
        return;
    }
    for (auto& [name, values] : seen) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        state.counters[name] = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        state.counters[name + "_worst"] = values.back();
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

void pairSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

BENCHMARK(BM_StartupProcess_Pair)->Apply(pairSizes);
BENCHMARK(BM_GridDynaset_Ours)->Apply(sizes)->Iterations(20);
BENCHMARK(BM_GridDynaset_Raw)->Apply(sizes)->Iterations(20);
BENCHMARK(BM_FirstSearchBoxFind)->Apply(sizes)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString task = ChildTask(argc, argv);
    if (!task.isEmpty()) {
        // "scroll:<rows>"
        const QStringList parts = task.split(QLatin1Char(':'));
        return parts.value(0) == QLatin1String("scroll") ? scrollChild(parts.value(1).toInt()) : 2;
    }
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, reporter))
        return 1;
    for (int rows : {100000, 1000000}) {
        const QString n = QStringLiteral("/%1").arg(rows);
        const QString ours = QStringLiteral("BM_StartupProcess_Ours") + n;
        const QString pair = QStringLiteral("BM_StartupProcess_Pair") + n;
        if (!reporter.wall.contains(ours) && !reporter.errors.contains(ours)
            && !reporter.wall.contains(QStringLiteral("BM_GridDynaset_Ours") + n))
            continue;
        const bool million = rows == 1000000;
        std::printf("\n%d-row master list (wall time; CPU beside it, of the whole process for a start, of the program's own "
                    "thread for a key)\n", rows);
        reporter.PrintRatio("start to first rows painted, process", ours, QStringLiteral("BM_StartupProcess_Raw") + n, 1.3);
        const auto figure = [&](const char* name) { return reporter.counters.value(pair + QLatin1Char('.') + QLatin1String(name), -1); };
        if (figure("first_key_ms") >= 0) {
            // Every key of the typed name finds again: each one has the same goal.
            RatioReporter::PrintTimeGoal("search box: focus put in, at paint", figure("focus_ms"), figure("focus_cpu_ms"), 20);
            std::printf("  %-36s slowest of %d starts: %.2f ms\n", "", kStartRounds, figure("focus_ms_worst"));
            RatioReporter::PrintTimeGoal("search box: first key, at paint", figure("first_key_ms"), figure("first_key_cpu_ms"), 20);
            std::printf("  %-36s slowest of %d starts: %.2f ms\n", "", kStartRounds, figure("first_key_ms_worst"));
            RatioReporter::PrintTimeGoal("search box: slowest later key", figure("later_key_max_ms"), figure("later_key_max_cpu_ms"), 20);
            std::printf("  %-36s (the keys %d ms apart, while the keyset is read; slowest of %d starts: %.2f ms)\n", "",
                        kKeyEveryMs, kStartRounds, figure("later_key_max_ms_worst"));
            RatioReporter::PrintTimeGoal("first scroll to the last row", figure("scroll_ms"), -1, 200);
            std::printf("  %-36s %.0f rows read; slowest of %d starts: %.2f ms\n", "", figure("rows_read"), kStartRounds,
                        figure("scroll_ms_worst"));
        }
        reporter.PrintRatio("grid's set: count + 50 rows", QStringLiteral("BM_GridDynaset_Ours") + n,
                            QStringLiteral("BM_GridDynaset_Raw") + n, 1.5);
        const QString memory = RunChild(QStringLiteral("scroll:%1").arg(rows));
        const double resident = AnswerValue(memory, QStringLiteral("resident_mb"));
        std::printf("  resident after it, in a process of its own: %.1f MB (at its first rows %.1f MB; heap %.1f MB, SQLite %.1f MB)%s\n",
                    resident, AnswerValue(memory, QStringLiteral("started_mb")), AnswerValue(memory, QStringLiteral("heap_mb")),
                    AnswerValue(memory, QStringLiteral("sqlite_mb")),
                    million ? (resident > 0 && resident < 60 ? " (goal < 60 MB)" : " (goal < 60 MB)  OVER GOAL") : "");
        const QString once = QStringLiteral("BM_FirstSearchBoxFind") + n;
        if (reporter.wall.contains(once))
            std::printf("  %-36s wall %10.2f ms   CPU %10.2f ms (the name put in at once on start)\n", "search box: whole name at once",
                        reporter.wall[once], reporter.cpu[once]);
    }
    benchmark::Shutdown();
    return 0;
}
