// The program's start-up as main() runs it (StartProgram, with the
// single-instance guard), in a program folder seeded as a first start seeds
// it (the shipped data copied in by a first start of its own), with a
// generated master list (100,000 and 1,000,000 rows, kept in the build
// folder) in the master slot and in the bottom grid: from the start to the
// main window shown with its first rows painted. Beside it: the grid's own
// database step against SQLite alone doing the same ordered read
// (bench/raw/raw_dao.h), the first scroll to the last row, and the search
// box on a freshly started program: a name's first letters typed as soon
// as the list is painted (each key finds again; each is timed), and the
// same find put in at once. The memory held after scrolling to the end is
// measured in a process of its own. Every figure is wall time, with the CPU
// time of every thread of the process beside it (for a typed key, of the
// program's own thread: a set's keyset reader runs beside it).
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
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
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

// CPU time of the calling thread, in ms.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time of a stretch of work, and the CPU time the program's own thread
// spent on it (a set's keyset reader runs beside it, on a thread of its own,
// whether a key is typed or not).
struct Stopwatch {
    QElapsedTimer wall;
    double cpu0 = 0;
    Stopwatch()
    {
        wall.start();
        cpu0 = ThreadCpuMs();
    }
    double wallMs() const { return double(wall.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return ThreadCpuMs() - cpu0; }
};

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

void BM_Startup(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    if (!f.ok) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        Program p;
        if (!p.start(f)) {
            state.SkipWithError("the program did not start");
            return;
        }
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

void BM_FirstScrollToLastRow(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    qint64 read = 0;
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Program>();
        p->start(f);
        DataGrid* g = p->main->Grid(2);
        g->Model()->ResetFetchedRowCount();
        state.ResumeTiming();
        scrollToEnd(*p);
        state.PauseTiming();
        read = g->Model()->FetchedRowCount();
        shown = g->VisibleRows();
        p->stop(f);
        state.ResumeTiming();
    }
    state.counters["rows_read"] = double(read);
    state.counters["rows_shown"] = double(shown);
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

// The same find as a person makes it, as fast as one could: the program
// starts, its first key reaches the search box as soon as the list is
// painted, then the rest of the name's first letters at a fast typist's
// pace. Each key finds again (the box searches as it changes). Timed: the
// first key's find and the repaint it causes, as the program's event loop
// does it (only what changed is painted again: the grid and the box); the
// later keys are timed each, and the slowest is kept. Between the keys the
// program's own idle work runs untimed, as it runs while the user types.
constexpr int kKeyEveryMs = 80;

void BM_FirstSearchBoxFindTyped(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    const QString prefix = PrefixFarDown(f, int(state.range(0)));
    bool found = true;
    double firstCpu = 0, laterWall = 0, laterCpu = 0;
    PaintCounter paints;
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Program>();
        p->start(f);
        // The list is on the screen once the event loop has painted the
        // shown window (grab painted it into a picture only): the user sees
        // it, and types, only after that.
        QApplication::processEvents();
        QLineEdit* box = p->main->Search().SearchBox(2);
        box->setFocus();
        paints.count = 0;
        p->main->Grid(2)->View()->viewport()->installEventFilter(&paints);
        state.ResumeTiming();
        const Stopwatch first;
        TypeKey(box, prefix.at(0));
        QApplication::processEvents();
        firstCpu += first.cpuMs();
        state.PauseTiming();
        for (qsizetype i = 1; i < prefix.size(); ++i) {
            RunEventLoop(kKeyEveryMs);
            const Stopwatch key;
            TypeKey(box, prefix.at(i));
            QApplication::processEvents();
            if (key.wallMs() > laterWall) {
                laterWall = key.wallMs();
                laterCpu = key.cpuMs();
            }
        }
        found = found && box->text() == prefix && p->main->Grid(2)->CurrentBookmark() != NoBookmark && paints.count > 0;
        p->stop(f);
        state.ResumeTiming();
    }
    state.counters["first_key_thread_cpu_ms"] = firstCpu / double(state.iterations());
    state.counters["later_keys_max_wall_ms"] = laterWall;
    state.counters["later_keys_max_cpu_ms"] = laterCpu;
    if (!found)
        state.SkipWithError("the typed search found nothing");
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_Startup)->Apply(sizes)->Iterations(5);
BENCHMARK(BM_GridDynaset_Ours)->Apply(sizes)->Iterations(20);
BENCHMARK(BM_GridDynaset_Raw)->Apply(sizes)->Iterations(20);
BENCHMARK(BM_FirstScrollToLastRow)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FirstSearchBoxFind)->Apply(sizes)->Iterations(3);
BENCHMARK(BM_FirstSearchBoxFindTyped)->Apply(sizes)->Iterations(3);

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
        const QString start = QStringLiteral("BM_Startup") + n;
        if (!reporter.wall.contains(start) && !reporter.errors.contains(start))
            continue;
        const bool million = rows == 1000000;
        std::printf("\n%d-row master list (wall time; CPU beside it, of every thread, of the program's own for a key)\n", rows);
        if (million)
            reporter.PrintRunGoal("start-up to first rows painted", start, 200);
        else if (reporter.wall.contains(start))
            std::printf("  %-36s wall %10.2f ms   CPU %10.2f ms\n", "start-up to first rows painted", reporter.wall[start],
                        reporter.cpu[start]);
        reporter.PrintRatio("grid's set: count + 50 rows", QStringLiteral("BM_GridDynaset_Ours") + n,
                            QStringLiteral("BM_GridDynaset_Raw") + n, 1.5);
        reporter.PrintRunGoal("first scroll to the last row", QStringLiteral("BM_FirstScrollToLastRow") + n, 200);
        std::printf("  %-36s %.0f rows read for %.0f shown\n", "", reporter.counters.value(QStringLiteral("BM_FirstScrollToLastRow%1.rows_read").arg(n)),
                    reporter.counters.value(QStringLiteral("BM_FirstScrollToLastRow%1.rows_shown").arg(n)));
        const QString memory = RunChild(QStringLiteral("scroll:%1").arg(rows));
        const double resident = AnswerValue(memory, QStringLiteral("resident_mb"));
        std::printf("  resident after it, in a process of its own: %.1f MB (at its first rows %.1f MB; heap %.1f MB, SQLite %.1f MB)%s\n",
                    resident, AnswerValue(memory, QStringLiteral("started_mb")), AnswerValue(memory, QStringLiteral("heap_mb")),
                    AnswerValue(memory, QStringLiteral("sqlite_mb")),
                    million ? (resident > 0 && resident < 60 ? " (goal < 60 MB)" : " (goal < 60 MB)  OVER GOAL") : "");
        // Every key of the typed name finds again: each one has the same goal.
        const QString typed = QStringLiteral("BM_FirstSearchBoxFindTyped") + n;
        if (reporter.errors.contains(typed))
            reporter.PrintRunGoal("search box: first key, at paint", typed, 20);
        else if (reporter.wall.contains(typed))
            RatioReporter::PrintTimeGoal("search box: first key, at paint", reporter.wall[typed],
                                         reporter.counters[typed + QStringLiteral(".first_key_thread_cpu_ms")], 20);
        if (reporter.counters.contains(typed + QStringLiteral(".later_keys_max_wall_ms")))
            RatioReporter::PrintTimeGoal("search box: slowest later key", reporter.counters[typed + QStringLiteral(".later_keys_max_wall_ms")],
                                         reporter.counters[typed + QStringLiteral(".later_keys_max_cpu_ms")], 20);
        const QString once = QStringLiteral("BM_FirstSearchBoxFind") + n;
        if (reporter.wall.contains(once))
            std::printf("  %-36s wall %10.2f ms   CPU %10.2f ms (the name put in at once on start)\n", "search box: whole name at once",
                        reporter.wall[once], reporter.cpu[once]);
    }
    benchmark::Shutdown();
    return 0;
}
