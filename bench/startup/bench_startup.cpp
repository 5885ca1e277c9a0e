// The program's start-up, on generated master lists (the size of a real
// card list, 100,000 and 1,000,000 rows, and 3,000,000 where asked for; kept
// in the build folder) in the master slot and in the bottom grid of a program
// folder seeded as a first start seeds it, the main window at 1000 x 700
// pixels with its bottom grid taking most of it:
//  - whole processes, timed from the moment the process is started to its
//    first rows painted (the end of the window's update that painted them):
//    the program itself (startup_probe: src/main.cpp with a probe) against a
//    plain program of Qt and SQLite alone (bench/plain) in a window of the
//    same size showing the same rows and columns (the program's, as its first
//    run shows them), the two alternated; offscreen, and on an X server when
//    one is at hand (DISPLAY; scripts/run-bench.sh starts Xvfb when it is
//    installed). In the same runs of the program, the focus put in the
//    bottom grid's search box as soon as the rows are on the screen (the
//    window system done with their picture), and the first
//    letters of a name typed into it, the first key once the window has
//    answered the focus, then at once the first scroll to the last row, then
//    the other keys a fast typist's pace apart while the grid's keyset is
//    still being read (each key finds again; each is timed from its press to
//    the window's update that shows its answer, a step the program is taking
//    when it is pressed included), the memory after that scroll and the most
//    the run took once the keyset was read;
//  - a deck of 60 + 15 cards (24 lines, made by the program's own import of
//    a deck list) opened through File > Open on the real-size list, in a
//    process of its own: from the Return in the file chooser to the end of
//    the last window update that follows;
//  - the grid's own database step against SQLite alone doing the same
//    ordered read (bench/raw/raw_dao.h);
//  - the search box on a freshly started program with a name put in at
//    once;
//  - the memory held after scrolling to the end, in a process of its own.
// Every figure is wall time, with CPU time beside it (of the whole process
// for a start, of the program's own thread for a typed key from the moment
// the program takes it: a set's keyset reader runs beside it).
#include "mainwin/ui/grid_pane.h"
#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/column_layout.h"
#include "app/single_instance.h"
#include "bench_data.h"
#include "db/card_database.h"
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
#include "transfer/deck_list_commands.h"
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
#include <functional>
#include <ctime>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

const QString kSettings = QStringLiteral("quorvane.ini");
// A list of the size of a real card list (every printing there is).
constexpr int kRealSize = 58638;
// The main window, in twips (15 to a pixel at 96 dots an inch: 1000 x 700
// pixels), and the height of its bottom grid's pane: most of it.
constexpr int kWindowWidthTwips = 15000;
constexpr int kWindowHeightTwips = 10500;
constexpr int kBottomGridTwips = 8400;

// A program folder seeded by a first start, then given the generated master
// list in the master slot and the bottom grid (no top grid), the main window
// at its size, and a deck of 60 + 15 cards of the list beside it.
struct Fixture {
    QTemporaryDir dir;
    QString appDir;
    QString master;
    QString deck;
    bool ok = false;

    explicit Fixture(int rows)
    {
        appDir = dir.path() + QStringLiteral("/");
        // QV_BENCH_KEEP: the folder stays, to run the program in it by hand
        // (with a profiler).
        if (qEnvironmentVariableIsSet("QV_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "the program folder of %d rows: %s\n", rows, qPrintable(appDir));
        }
        master = GeneratedMaster(rows);
        if (master.isEmpty())
            return;
        // The first start (seeds the folder).
        if (!inProgram([](AppState&) { return true; }))
            return;
        deck = appDir + QStringLiteral("bench deck.mdb");
        ok = QFile::exists(appDir + QStringLiteral("master.mdb")) && makeDeck(rows);
        writeSettings();
    }
    void writeSettings() const
    {
        const QString ini = appDir + kSettings;
        const auto put = [&](const char* section, const char* key, const QString& value) {
            ini::WritePrivateProfileString(QLatin1String(section), QLatin1String(key), value, ini);
        };
        put("Grids", "Top Grid Database", QString());
        put("Grids", "Bottom Grid Database", master);
        put("Grids", "Bottom Grid Height", QString::number(kBottomGridTwips));
        put("Master Database", "Database Name", master);
        put("General", "MainW", QString::number(kWindowWidthTwips));
        put("General", "MainH", QString::number(kWindowHeightTwips));
    }

private:
    // 24 lines of cards spread over the list: 19 of the main deck (eleven
    // of four, four of three, four of one: 60 cards) and five of the
    // sideboard (three each: 15), written as a deck list and imported by
    // the program's own import (Database > Import > Apprentice Deck) into a
    // new deck, the master list open as the settings name it.
    bool makeDeck(int rows)
    {
        const int quantities[] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 1, 1, 1, 1, 3, 3, 3, 3, 3};
        QStringList lines{QStringLiteral("// A deck of the bench's list")};
        {
            DatabasePtr from = OpenDatabase(master, false, true);
            QStringList names;
            for (qint64 rowid = 1; names.size() < 24 && rowid <= rows; rowid += std::max(1, rows / 24)) {
                RecordsetPtr card = from->OpenRecordset(QStringLiteral("SELECT Name FROM Cards WHERE rowid = %1").arg(rowid),
                                                        RecordsetType::Snapshot);
                if (!card->Eof() && !names.contains(card->Value(0).toString()))
                    names << card->Value(0).toString();
            }
            from->Close();
            if (names.size() < 24)
                return false;
            for (int line = 0; line < 24; ++line)
                lines << QStringLiteral("%1%2 %3").arg(line >= 19 ? QStringLiteral("SB: ") : QString()).arg(quantities[line]).arg(names[line]);
        }
        const QString list = appDir + QStringLiteral("bench deck.dec");
        QFile dec(list);
        if (!dec.open(QIODevice::WriteOnly) || dec.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n") < 0)
            return false;
        dec.close();
        writeSettings();
        return inProgram([&](AppState& st) { return ImportDeckList(st, NoQuestions(), list, deck).End == Outcome::Ending::Done; });
    }

    // Starts the program in the folder as it stands, runs work in it and
    // closes it: work's answer (false when it did not start).
    bool inProgram(const std::function<bool(AppState&)>& work) const
    {
        ScriptedUiServices ui;
        AppState st;
        st.AppDir = appDir;
        st.Ui = &ui;
        std::unique_ptr<Main> program = StartProgram(st);
        if (!program)
            return false;
        const bool done = work(st);
        program->Form_Unload();
        return done;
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
    p.main->Bottom().Grid()->MoveLast();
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
        QLineEdit* box = p->main->Search().SearchBox(p->main->Bottom().Slot());
        box->blockSignals(true);
        box->setText(prefix);
        box->blockSignals(false);
        paints.count = 0;
        p->main->Bottom().Grid()->View()->viewport()->installEventFilter(&paints);
        state.ResumeTiming();
        p->main->Search().SearchGrid(p->main->Bottom().Slot());
        QApplication::processEvents();
        state.PauseTiming();
        found = found && p->main->Bottom().Grid()->CurrentBookmark() != NoBookmark && paints.count > 0;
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
// typed keys, first scroll and memory beside them: medians, and the slowest
// of any run. Before them, one start of each side, untimed: the program's
// tells the plain program the window and the cells to show. Nine rounds: the
// median of five starts of either side moved by a fifth from one run to the
// next on a quiet machine.
constexpr int kStartRounds = 9;
// The pace of the typed keys after the first (a fast typist's).
constexpr int kKeyEveryMs = 80;

// Where a process of the pair shows its window: offscreen, or on the X
// server of DISPLAY.
enum Screen { Offscreen = 0, XServer = 1 };

bool XServerAtHand()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QV_BENCH_NO_X");
}

const char* screenName(int screen)
{
    return screen == XServer ? "X server" : "offscreen";
}

// Starts a program in a process of its own, in the fixture's program folder,
// on the screen given, with the moment it was started (CLOCK_MONOTONIC) in
// QV_PROBE_T0_NS and the probe's settings given; its answer ("" when it
// failed).
QString startProcess(const QString& program, const QStringList& args, const Fixture& f, int screen,
                     const std::map<QString, QString>& probe)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_HOME"), f.appDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), screen == XServer ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    for (const auto& [name, value] : probe)
        env.insert(name, value);
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    env.insert(QStringLiteral("QV_PROBE_T0_NS"), QString::number(qint64(t.tv_sec) * 1000000000LL + qint64(t.tv_nsec)));
    return RunForAnswer(program, args, env);
}

// A "name=text" piece of an answer as text.
QString answerText(const QString& answer, const QString& name)
{
    for (const QString& piece : answer.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (piece.startsWith(name + QLatin1Char('=')))
            return piece.mid(name.size() + 1);
    return {};
}

using Seen = std::map<std::string, std::vector<double>>;

// The median of each figure as the run's counter, and the slowest as
// "<figure>_worst".
void keepMedians(benchmark::State& state, Seen& seen)
{
    for (auto& [name, values] : seen) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        state.counters[name] = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        state.counters[name + "_worst"] = values.back();
    }
}

// Rounds of starts in the run's one iteration, each in the fixture's
// program folder as the settings leave it: round(n, seen) runs one (files
// its figures in seen) and gives the time it counts, or < 0 when it failed
// (the run then ends with the error `failed`). Each figure's median is
// kept.
void timeStarts(benchmark::State& state, const Fixture& f, int rounds, const char* failed,
                const std::function<double(int round, Seen& seen)>& round)
{
    Seen seen;
    bool ok = true;
    double total = 0;
    for (auto _ : state) {
        for (int n = 0; n < rounds && ok; ++n) {
            f.writeSettings();
            const double time = round(n, seen);
            ok = time >= 0;
            total += std::max(time, 0.0);
        }
        state.SetIterationTime(total / 1e3);
    }
    f.writeSettings();
    if (!ok) {
        state.SkipWithError(failed);
        return;
    }
    keepMedians(state, seen);
}

// Whether the run's fixture could be made (the run ends with the error
// otherwise).
bool fixtureMade(benchmark::State& state, const Fixture& f)
{
    if (!f.ok)
        state.SkipWithError("no fixture");
    return f.ok;
}

void BM_StartupProcess_Pair(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int screen = int(state.range(1));
    Fixture& f = fixture(rows);
    if (!fixtureMade(state, f))
        return;
    const std::map<QString, QString> probe = {{QStringLiteral("QV_PROBE_PREFIX"), PrefixFarDown(f, rows)},
                                              {QStringLiteral("QV_PROBE_KEY_EVERY_MS"), QString::number(kKeyEveryMs)}};
    const QString order = QStringLiteral("Name, Color, Edition");  // the grid's order, as the set runs it
    // The first start of each side, untimed: the program's window and cells
    // for the plain program.
    f.writeSettings();
    const QString first = startProcess(QStringLiteral(QV_STARTUP_PROBE_EXE), {}, f, screen, probe);
    const QStringList plainArgs = {f.master,
                                   order,
                                   answerText(first, QStringLiteral("window")),
                                   answerText(first, QStringLiteral("rows_shown")),
                                   answerText(first, QStringLiteral("fields")),
                                   answerText(first, QStringLiteral("widths"))};
    if (AnswerValue(first, QStringLiteral("rows_shown")) <= 0 || plainArgs[4].isEmpty()
        || startProcess(QStringLiteral(QV_PLAIN_GRID_EXE), plainArgs, f, screen, {}).isEmpty()) {
        state.SkipWithError("the program's first start showed no rows");
        return;
    }
    timeStarts(state, f, kStartRounds, "a start did not show the rows, or the typed name found nothing", [&](int round, Seen& seen) {
        double time = 0;
        for (const bool ours : {round % 2 == 0, round % 2 != 0}) {
            const QString answer = ours ? startProcess(QStringLiteral(QV_STARTUP_PROBE_EXE), {}, f, screen, probe)
                                        : startProcess(QStringLiteral(QV_PLAIN_GRID_EXE), plainArgs, f, screen, {});
            const double painted = AnswerValue(answer, QStringLiteral("painted_ms"));
            if (painted < 0 || (ours && AnswerValue(answer, QStringLiteral("found")) != 1))
                return -1.0;
            time += painted;
            const std::string side = ours ? "ours" : "raw";
            seen[side + "_wall_ms"].push_back(painted);
            seen[side + "_cpu_ms"].push_back(AnswerValue(answer, QStringLiteral("cpu_ms")));
            seen[side + "_sys_ms"].push_back(AnswerValue(answer, QStringLiteral("sys_ms")));
            if (ours)
                for (const char* figure : {"on_screen_ms", "focus_ms", "focus_cpu_ms", "first_key_ms", "first_key_cpu_ms", "later_key_max_ms",
                                           "later_key_max_cpu_ms", "scroll_ms", "rows_read", "scrolled_mb", "peak_mb", "first_key_counted"})
                    seen[figure].push_back(AnswerValue(answer, QString::fromLatin1(figure)));
        }
        return time;
    });
    state.SetLabel(qPrintable(QStringLiteral("%1 rows x %2 fields shown in %3")
                                  .arg(plainArgs[3], QString::number(plainArgs[4].count(QLatin1Char(',')) + 1), plainArgs[2])));
}

// A deck of 60 + 15 cards opened through File > Open on a freshly started
// program, each in a process of its own: the chooser shown, and the Return
// in it to the deck shown (medians, and the slowest).
void BM_DeckOpen(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int screen = int(state.range(1));
    Fixture& f = fixture(rows);
    if (!fixtureMade(state, f))
        return;
    const std::map<QString, QString> probe = {{QStringLiteral("QV_PROBE_TASK"), QStringLiteral("deck")},
                                              {QStringLiteral("QV_PROBE_DECK"), f.deck}};
    // The first start, untimed: the files read once.
    f.writeSettings();
    startProcess(QStringLiteral(QV_STARTUP_PROBE_EXE), {}, f, screen, probe);
    timeStarts(state, f, kStartRounds, "the deck was not shown with its 24 lines", [&](int, Seen& seen) {
        const QString answer = startProcess(QStringLiteral(QV_STARTUP_PROBE_EXE), {}, f, screen, probe);
        if (AnswerValue(answer, QStringLiteral("found")) != 1 || AnswerValue(answer, QStringLiteral("deck_rows")) != 24)
            return -1.0;
        for (const char* figure : {"chooser_ms", "deck_ms", "deck_cpu_ms"})
            seen[figure].push_back(AnswerValue(answer, QString::fromLatin1(figure)));
        return AnswerValue(answer, QStringLiteral("deck_ms"));
    });
}

// The row counts of the whole-process pairs: the size of a real card list,
// and the benchmark's sizes.
void processSizes(benchmark::internal::Benchmark* b)
{
    for (int rows : BenchRowCounts(kRealSize))
        for (int screen : {Offscreen, XServer})
            if (screen == Offscreen || XServerAtHand())
                b->Args({rows, screen});
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

void deckSizes(benchmark::internal::Benchmark* b)
{
    for (int screen : {Offscreen, XServer})
        if (screen == Offscreen || XServerAtHand())
            b->Args({kRealSize, screen});
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100000);
    if (BenchAtMillion())
        b->Arg(1000000);
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(BM_StartupProcess_Pair)->Apply(processSizes);
BENCHMARK(BM_DeckOpen)->Apply(deckSizes);
BENCHMARK(BM_GridDynaset_Ours)->Apply(sizes)->Iterations(20);
BENCHMARK(BM_GridDynaset_Raw)->Apply(sizes)->Iterations(20);
BENCHMARK(BM_FirstSearchBoxFind)->Apply(sizes)->Iterations(3);

// The summary of the whole-process runs at a row count on a screen.
void printProcessRuns(const RatioReporter& reporter, int rows, int screen)
{
    const QString n = QStringLiteral("/%1/%2").arg(rows).arg(screen);
    const QString ours = QStringLiteral("BM_StartupProcess_Ours") + n;
    const QString pair = QStringLiteral("BM_StartupProcess_Pair") + n;
    if (!reporter.wall.contains(ours) && !reporter.errors.contains(ours))
        return;
    std::printf("\n%d-row master list, whole processes, %s (wall time; CPU beside it, of the whole process for a start, of the "
                "program's own thread for a key)\n",
                rows, screenName(screen));
    reporter.PrintRatio("start to first rows painted, process", ours, QStringLiteral("BM_StartupProcess_Raw") + n, 1.3);
    const auto figure = [&](const char* name) { return reporter.counters.value(pair + QLatin1Char('.') + QLatin1String(name), -1); };
    std::printf("  %-36s the system's part of the CPU: %.2f / %.2f ms\n", "", figure("ours_sys_ms"), figure("raw_sys_ms"));
    if (figure("first_key_ms") < 0)
        return;
    std::printf("  %-36s the window system done with the first rows %.2f ms after they were painted (slowest: %.2f ms);\n"
                "  %-36s the steps below begin then\n",
                "", figure("on_screen_ms"), figure("on_screen_ms_worst"), "");
    // Every key of the typed name finds again: each one has the same goal,
    // which every typed key meets on an X server (the slowest of the starts
    // is held to it there too).
    const auto slowest = [&](const char* name, bool key = true) {
        const double worst = figure(name);
        return QStringLiteral("slowest of %1 starts: %2 ms%3")
            .arg(kStartRounds)
            .arg(worst, 0, 'f', 2)
            .arg(screen != XServer || !key ? QString()
                 : worst < 20              ? QStringLiteral(" (goal < 20 ms)")
                                           : QStringLiteral(" (goal < 20 ms)  OVER GOAL"));
    };
    RatioReporter::PrintTimeGoal("search box: focus put in, at paint", figure("focus_ms"), figure("focus_cpu_ms"), 20);
    std::printf("  %-36s %s\n", "", qPrintable(slowest("focus_ms_worst", false)));
    RatioReporter::PrintTimeGoal("search box: first key, at paint", figure("first_key_ms"), figure("first_key_cpu_ms"), 20);
    std::printf("  %-36s %s; rows its find counted to place the match: %.0f (most: %.0f)\n", "",
                qPrintable(slowest("first_key_ms_worst")), figure("first_key_counted"), figure("first_key_counted_worst"));
    RatioReporter::PrintTimeGoal("search box: slowest later key", figure("later_key_max_ms"), figure("later_key_max_cpu_ms"), 20);
    std::printf("  %-36s (the keys %d ms apart, while the keyset is read) %s\n", "", kKeyEveryMs,
                qPrintable(slowest("later_key_max_ms_worst")));
    RatioReporter::PrintTimeGoal("first scroll to the last row", figure("scroll_ms"), -1, 200);
    std::printf("  %-36s %.0f rows read; slowest of %d starts: %.2f ms\n", "", figure("rows_read"), kStartRounds,
                figure("scroll_ms_worst"));
    const double scrolled = figure("scrolled_mb_worst");
    // The goal is the first scroll's; the keyset read to its end is told beside it.
    std::printf("  %-36s %.1f MB resident after it (most of %d starts)%s; %.1f MB at most once the keyset was read\n", "",
                scrolled, kStartRounds,
                rows >= 1000000 ? (scrolled > 0 && scrolled < 60 ? " (goal < 60 MB)" : " (goal < 60 MB)  OVER GOAL") : "",
                figure("peak_mb_worst"));
}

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
    for (int rows : BenchRowCounts(kRealSize)) {
        for (int screen : {Offscreen, XServer})
            printProcessRuns(reporter, rows, screen);
        const QString n = QStringLiteral("/%1").arg(rows);
        if (!reporter.wall.contains(QStringLiteral("BM_GridDynaset_Ours") + n))
            continue;
        std::printf("\n%d-row master list, in this process\n", rows);
        reporter.PrintRatio("grid's set: count + 50 rows", QStringLiteral("BM_GridDynaset_Ours") + n,
                            QStringLiteral("BM_GridDynaset_Raw") + n, 1.5);
        const QString memory = RunChild(QStringLiteral("scroll:%1").arg(rows));
        const double resident = AnswerValue(memory, QStringLiteral("resident_mb"));
        std::printf("  resident after the first scroll, in a process of its own: %.1f MB (at its first rows %.1f MB; heap %.1f MB, "
                    "SQLite %.1f MB)%s\n",
                    resident, AnswerValue(memory, QStringLiteral("started_mb")), AnswerValue(memory, QStringLiteral("heap_mb")),
                    AnswerValue(memory, QStringLiteral("sqlite_mb")),
                    rows >= 1000000 ? (resident > 0 && resident < 60 ? " (goal < 60 MB)" : " (goal < 60 MB)  OVER GOAL") : "");
        const QString once = QStringLiteral("BM_FirstSearchBoxFind") + n;
        if (reporter.wall.contains(once))
            std::printf("  %-36s wall %10.2f ms   CPU %10.2f ms (the name put in at once on start)\n", "search box: whole name at once",
                        reporter.wall[once], reporter.cpu[once]);
    }
    for (int screen : {Offscreen, XServer}) {
        const QString deck = QStringLiteral("BM_DeckOpen/%1/%2").arg(kRealSize).arg(screen);
        if (reporter.errors.contains(deck)) {
            std::printf("\ndeck of 60 + 15 cards opened, %s: NOT MEASURED: %s\n", screenName(screen), qPrintable(reporter.errors[deck]));
            continue;
        }
        if (!reporter.counters.contains(deck + QStringLiteral(".deck_ms")))
            continue;
        std::printf("\n%d-row master list, a deck of 60 + 15 cards (24 lines) opened through File > Open, %s (median of %d)\n",
                    kRealSize, screenName(screen), kStartRounds);
        RatioReporter::PrintTimeGoal("Return in the chooser to the deck shown", reporter.counters[deck + QStringLiteral(".deck_ms")],
                                     reporter.counters[deck + QStringLiteral(".deck_cpu_ms")], 50);
        std::printf("  %-36s slowest %.2f ms; the chooser shown %.2f ms after the command\n", "",
                    reporter.counters[deck + QStringLiteral(".deck_ms_worst")], reporter.counters[deck + QStringLiteral(".chooser_ms")]);
    }
    benchmark::Shutdown();
    return 0;
}
