// The program's start-up with a generated 100,000-row master list in the
// master slot and in the bottom grid, from the start-up window to the main
// window shown with its first rows painted, against opening the same file and
// reading its first 50 rows with raw SQLite. Also: scrolling the grid to its
// last row reads only the rows shown. Prints the ratio ours / raw at the end.
#include "app/app_state.h"
#include "app/column_layout.h"
#include "app/ui/loadfrm.h"
#include "card_text_file.h"
#include "master_generator.h"
#include "mainwin/ui/main_window.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "platform/ui/scripted_ui_services.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;

struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    bool ok = false;

    Fixture()
    {
        appDir = dir.path() + QStringLiteral("/");
        master = appDir + QStringLiteral("master.mdb");
        QString error;
        const QString textDir = dir.path() + QStringLiteral("/text");
        QDir().mkpath(textDir);
        if (!GenerateMasterFiles(20261214, kRows, textDir, &error)) {
            std::fprintf(stderr, "generator: %s\n", qPrintable(error));
            return;
        }
        CardTextFile file;
        AppState st;
        st.AppDir = appDir;
        if (!ReadCardTextFile(textDir + QStringLiteral("/master.txt"), &file, &error)
            || !WriteCardDatabase(st, file, master, &error)) {
            std::fprintf(stderr, "master list: %s\n", qPrintable(error));
            return;
        }
        writeSettings();
        ok = true;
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

Fixture& fixture()
{
    static Fixture f;
    return f;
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
        QElapsedTimer t;
        t.start();
        if (qEnvironmentVariableIsSet("QV_BENCH_STEPS"))
            loadfrm.OnStep = [&](int v) { std::fprintf(stderr, "step %d at %lld ms\n", v, t.elapsed()); };
        main = loadfrm.Form_Load();
        if (qEnvironmentVariableIsSet("QV_BENCH_STEPS"))
            std::fprintf(stderr, "shown at %lld ms\n", t.elapsed());
        main->resize(1000, 700);
        main->grab(); // paints both grids: the first rows are read
    }
    void stop()
    {
        if (main)
            main->Form_Unload();
        main.reset();
    }
};

void BM_Startup_Ours(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no fixture");
        return;
    }
    for (auto _ : state) {
        Program p;
        p.start(f);
        state.PauseTiming();
        DataGrid* g = p.main->Grid(2);
        if (g->Rows() != kRows || g->Model()->FetchedRowCount() == 0)
            state.SkipWithError("the bottom grid does not show the master list");
        state.counters["rows_read"] = double(g->Model()->FetchedRowCount());
        p.stop();
        f.writeSettings();
        state.ResumeTiming();
    }
}

// Opening the file and reading its first 50 rows, in stored order or in the
// master kind's built-in sort order (the order the grid shows).
void rawFirstRows(benchmark::State& state, const QByteArray& sql)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(f.master.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        int rows = 0;
        size_t bytes = 0;
        while (rows < 50 && sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* t = sqlite3_column_text(stmt, c);
                bytes += t ? std::strlen(reinterpret_cast<const char*>(t)) : 0;
            }
            ++rows;
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
}

void BM_Startup_Raw(benchmark::State& state) { rawFirstRows(state, "SELECT * FROM Cards"); }

void BM_Startup_RawSorted(benchmark::State& state)
{
    rawFirstRows(state, "SELECT * FROM Cards ORDER BY " + BuiltInSortOrder(3).toUtf8());
}

// The bottom grid's own step: its dynaset over the master list in the built-in
// sort order opened on an open file, counted, and its first 50 rows read.
void BM_Startup_GridDynaset(benchmark::State& state)
{
    Fixture& f = fixture();
    DatabasePtr db = OpenDatabase(f.master);
    const QString sql = QStringLiteral("SELECT * FROM Cards ORDER BY ") + BuiltInSortOrder(3);
    for (auto _ : state) {
        RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted);
        benchmark::DoNotOptimize(rs->RecordCount());
        benchmark::DoNotOptimize(rs->FetchRows(0, 50));
    }
    db->Close();
}

// The grid at its first row, then at its last: the rows read in between.
void BM_ScrollToLastRow(benchmark::State& state)
{
    Fixture& f = fixture();
    Program p;
    p.start(f);
    DataGrid* g = p.main->Grid(2);
    qint64 read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g->MoveFirst();
        g->Model()->DropPages();
        p.main->grab();
        g->Model()->ResetFetchedRowCount();
        state.ResumeTiming();
        g->MoveLast();
        QApplication::processEvents();
        p.main->grab();
        read = g->Model()->FetchedRowCount();
    }
    state.counters["rows_read"] = double(read);
    state.counters["rows_shown"] = double(g->VisibleRows());
    p.stop();
    f.writeSettings();
}

BENCHMARK(BM_Startup_Ours)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Startup_Raw)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_Startup_RawSorted)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Startup_GridDynaset)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ScrollToLastRow)->Unit(benchmark::kMillisecond)->Iterations(5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const QString name = QString::fromStdString(r.benchmark_name()).section(QLatin1Char('/'), 0, 0);
            times[name] = r.GetAdjustedRealTime();
            for (const auto& [key, c] : r.counters)
                counters[name + QLatin1Char('.') + QString::fromStdString(key)] = c.value;
        }
    }
    QMap<QString, double> times;
    QMap<QString, double> counters;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times.value(QStringLiteral("BM_Startup_Ours"));
    const double raw = reporter.times.value(QStringLiteral("BM_Startup_Raw"));
    if (ours > 0 && raw > 0) {
        const double ratio = ours / raw;
        std::printf("\nStart-up with a %d-row master list: %.1f ms, raw open + 50 rows: %.2f ms\n", kRows, ours, raw);
        std::printf("  ratio %.1f (goal <= 10)%s;  %s 1000 ms goal\n", ratio, ratio <= 10 ? "" : "  OVER GOAL",
                    ours < 1000 ? "under the" : "OVER the");
    }
    const double sorted = reporter.times.value(QStringLiteral("BM_Startup_RawSorted"));
    if (ours > 0 && sorted > 0)
        std::printf("  raw open + first 50 rows in the grid's sort order: %.1f ms, ratio %.1f\n", sorted, ours / sorted);
    const double read = reporter.counters.value(QStringLiteral("BM_ScrollToLastRow.rows_read"));
    const double shown = reporter.counters.value(QStringLiteral("BM_ScrollToLastRow.rows_shown"));
    std::printf("  scrolling to the last row read %.0f rows for %.0f shown (rows are read in pages of %d)\n", read,
                shown, GridModel::PageSize);
    benchmark::Shutdown();
    return 0;
}
