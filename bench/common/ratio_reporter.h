#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Prints the runs as the console does and keeps each run's wall and CPU time
// (ms) and its counters under "BM_X/rows": the parts of a run's name that
// tell how it ran ("iterations:3", "repeats:2", "process_time",
// "real_time", "manual_time") are dropped, so every pair, cold ones
// included, reaches the summary. Of repeated runs the median is kept.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                continue;
            QStringList parts = QString::fromStdString(r.run_name.str()).split(QLatin1Char('/'));
            parts.erase(std::remove_if(parts.begin(), parts.end(),
                                       [](const QString& p) {
                                           return p.contains(QLatin1Char(':')) || p == QLatin1String("process_time")
                                                  || p == QLatin1String("real_time") || p == QLatin1String("manual_time");
                                       }),
                        parts.end());
            const QString name = parts.join(QLatin1Char('/'));
            if (r.error_occurred) {
                errors[name] = QString::fromStdString(r.error_message);
                continue;
            }
            if (filePair(name, r))
                continue;
            const double unit = benchmark::GetTimeUnitMultiplier(r.time_unit);
            cpu[name] = r.GetAdjustedCPUTime() / unit * 1e3;
            wall[name] = r.GetAdjustedRealTime() / unit * 1e3;
            for (const auto& [key, c] : r.counters)
                counters[name + QLatin1Char('.') + QString::fromStdString(key)] = c.value;
        }
    }

    // A pair timed in turns in one run ("BM_<name>_Pair/<rows>", see
    // TimeInTurns) is filed as its two sides, "BM_<name>_Ours/<rows>" and
    // "BM_<name>_Raw/<rows>"; false for any other run.
    bool filePair(const QString& name, const Run& r)
    {
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        const QString head = name.left(slash < 0 ? name.size() : slash);
        if (!head.endsWith(QLatin1String("_Pair")))
            return false;
        const QString base = head.chopped(4), rest = slash < 0 ? QString() : name.mid(slash);
        // (Its other counters stay under the pair's own name.)
        for (const auto& [key, c] : r.counters)
            counters[name + QLatin1Char('.') + QString::fromStdString(key)] = c.value;
        const auto counter = [&](const std::string& key) {
            const auto c = r.counters.find(key);
            return c == r.counters.end() ? 0.0 : double(c->second.value);
        };
        for (const char* side : {"ours", "raw"}) {
            const QString run = base + (qstrcmp(side, "ours") == 0 ? QStringLiteral("Ours") : QStringLiteral("Raw")) + rest;
            if (r.error_occurred) {
                errors[run] = QString::fromStdString(r.error_message);
                continue;
            }
            wall[run] = counter(std::string(side) + "_wall_ms");
            cpu[run] = counter(std::string(side) + "_cpu_ms");
        }
        if (counter("paired_wall_ratio") > 0 && counter("paired_cpu_ratio") > 0)
            paired[base + QStringLiteral("Ours") + rest] = {counter("paired_wall_ratio"), counter("paired_cpu_ratio")};
        return true;
    }

    // One line of an ours-against-raw summary: wall and CPU of both runs and
    // their ratios. A goal (ours / raw; 0: none) holds for both CPU and wall
    // (CPU time hides waits, wall time counts the machine's other work):
    // OVER GOAL when either is over it. Nothing is printed, and false is
    // returned, when a run is missing.
    bool PrintRatio(const char* what, const QString& ours, const QString& raw, double goal) const
    {
        for (const QString& run : {ours, raw}) {
            if (errors.contains(run)) {
                std::printf("  %-36s NOT MEASURED (%s): %s\n", what, qPrintable(run), qPrintable(errors.value(run)));
                return true;
            }
        }
        const double oc = cpu.value(ours), rc = cpu.value(raw), ow = wall.value(ours), rw = wall.value(raw);
        if (oc <= 0 || rc <= 0 || ow <= 0 || rw <= 0)
            return false;
        // A pair timed in turns: the median of its rounds' ratios.
        const auto p = paired.find(ours);
        const double wallRatio = p != paired.end() ? p->first : ow / rw;
        const double cpuRatio = p != paired.end() ? p->second : oc / rc;
        std::printf("  %-36s wall %10.2f / %10.2f ms x%6.2f   CPU %10.2f / %10.2f ms x%6.2f", what, ow, rw, wallRatio, oc,
                    rc, cpuRatio);
        if (goal > 0)
            std::printf("  (goal <= %.1f)%s", goal, std::max(cpuRatio, wallRatio) <= goal ? "" : "  OVER GOAL");
        std::printf("\n");
        return true;
    }

    // A time goal (ms) of one figure: its wall time, with its CPU time
    // beside it (CPU < 0: not measured). OVER GOAL when either is over it.
    static void PrintTimeGoal(const char* what, double wallMs, double cpuMs, double goalMs)
    {
        if (cpuMs >= 0)
            std::printf("  %-36s wall %10.2f ms   CPU %10.2f ms (goal < %.0f ms)%s\n", what, wallMs, cpuMs, goalMs,
                        std::max(wallMs, cpuMs) < goalMs ? "" : "  OVER GOAL");
        else
            std::printf("  %-36s wall %10.2f ms (goal < %.0f ms)%s\n", what, wallMs, goalMs, wallMs < goalMs ? "" : "  OVER GOAL");
    }
    // The same for a run of the benchmark ("BM_X/rows").
    void PrintRunGoal(const char* what, const QString& run, double goalMs) const
    {
        if (errors.contains(run)) {
            std::printf("  %-36s NOT MEASURED: %s\n", what, qPrintable(errors.value(run)));
            return;
        }
        if (wall.contains(run))
            PrintTimeGoal(what, wall.value(run), cpu.value(run), goalMs);
    }

    // A pair of runs "BM_<name>_Ours/<rows>" and "BM_<name>_Raw/<rows>" (one
    // without a row argument counts as 100,000 rows) with its goal (ours /
    // raw; 0: none).
    struct Pair {
        const char* what;
        const char* name;
        double goal;
    };

    // The summary of the pairs measured at a row count, under a header;
    // false when none was.
    bool PrintPairs(std::initializer_list<Pair> pairs, int rows) const
    {
        bool header = false;
        for (const Pair& p : pairs) {
            const QString base = QStringLiteral("BM_%1_").arg(QLatin1String(p.name));
            QString suffix = QStringLiteral("/%1").arg(rows);
            if (!cpu.contains(base + QStringLiteral("Ours") + suffix) && !errors.contains(base + QStringLiteral("Ours") + suffix)
                && rows == 100000)
                suffix.clear();
            const QString ours = base + QStringLiteral("Ours") + suffix, raw = base + QStringLiteral("Raw") + suffix;
            const bool measured = [&](const QString& run) { return cpu.contains(run) || errors.contains(run); }(ours)
                                  && (cpu.contains(raw) || errors.contains(raw));
            if (!measured)
                continue;
            if (!header)
                std::printf("\nours / raw SQLite, %d rows (wall; CPU beside it, of every thread where a run measures it)\n", rows);
            header = PrintRatio(p.what, ours, raw, p.goal) || header;
        }
        return header;
    }

    QMap<QString, double> cpu;
    QMap<QString, double> wall;
    QMap<QString, double> counters;
    QMap<QString, QString> errors;  // runs that ended in an error: why
    // Of a pair timed in turns, by its ours run: the median of its rounds'
    // wall and CPU ratios (see TimeInTurns).
    QMap<QString, std::pair<double, double>> paired;
};

// Before a pair is timed, both sides run once and their results are
// compared (the rows, bytes or counts each gives, described as text): the
// first run of either side of the pair (key) runs both; a later one takes
// the verdict. False when they differ or a side fails: the run is then
// marked with the difference and not timed.
inline bool SameResult(benchmark::State& state, const std::string& key, const std::function<std::string()>& ours,
                       const std::function<std::string()>& raw)
{
    static std::map<std::string, std::string> verdicts;  // key -> "" when alike, else the difference
    auto it = verdicts.find(key);
    if (it == verdicts.end()) {
        std::string o, r, why;
        try {
            o = ours();
        } catch (const std::exception& e) {
            why = std::string("ours failed: ") + e.what();
        } catch (...) {
            why = "ours failed";
        }
        if (why.empty()) {
            try {
                r = raw();
            } catch (const std::exception& e) {
                why = std::string("raw failed: ") + e.what();
            }
        }
        if (why.empty() && o != r)
            why = "RESULTS DIFFER: ours " + o + ", raw " + r;
        it = verdicts.emplace(key, why).first;
        if (!why.empty())
            std::fprintf(stderr, "%s: %s\n", key.c_str(), why.c_str());
    }
    if (!it->second.empty()) {
        state.SkipWithError(it->second.c_str());
        return false;
    }
    return true;
}

// A pair's times, round by round (TimeInTurns).
struct TurnTimes {
    std::vector<double> wall[2], cpu[2];  // [0] ours, [1] raw; one a round
};

template <class T>
double MedianOf(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? double(v[v.size() / 2]) : (double(v[v.size() / 2 - 1]) + double(v[v.size() / 2])) / 2;
}

// Both sides of a pair timed in turns, in one run of a benchmark named
// "BM_<name>_Pair" (one iteration): `rounds` rounds, each running both sides
// once, ours first in every other round and raw first in the rest, so that
// neither side always follows the other's work (a file just written, pages
// left to the system) or always meets the machine's other work first. Each
// side's median wall and CPU time (of every thread) is kept in the run's
// counters; the reporter files them as "BM_<name>_Ours" and "BM_<name>_Raw".
// run(ours) does one timed run of a side; before(ours) and after(ours), when
// given, precede and follow each run untimed (a set opened, a scratch file
// removed).
// The pair's ratio is the median of its rounds' ratios (ours / raw of the
// two runs of one round), kept as the counters "paired_wall_ratio" and
// "paired_cpu_ratio": the two runs of a round meet the machine alike, where
// the medians of each side may come from rounds far apart while the
// machine's speed moved (a shared machine's can move by half for minutes).
// Returns each side's times.
inline TurnTimes TimeInTurns(benchmark::State& state, int rounds, const std::function<void(bool ours)>& run,
                             const std::function<void(bool ours)>& after = {},
                             const std::function<void(bool ours)>& before = {})
{
    const auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    TurnTimes times;
    auto& wall = times.wall;
    auto& cpu = times.cpu;
    double total = 0;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            for (const bool ours : {round % 2 == 0, round % 2 != 0}) {
                if (before)
                    before(ours);
                const auto start = std::chrono::steady_clock::now();
                const double cpu0 = cpuMs();
                run(ours);
                const double c = cpuMs() - cpu0;
                const double w = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                wall[ours ? 0 : 1].push_back(w);
                cpu[ours ? 0 : 1].push_back(c);
                total += w;
                if (after)
                    after(ours);
            }
        }
        state.SetIterationTime(total / 1e3);
    }
    state.counters["ours_wall_ms"] = MedianOf(wall[0]);
    state.counters["ours_cpu_ms"] = MedianOf(cpu[0]);
    state.counters["raw_wall_ms"] = MedianOf(wall[1]);
    state.counters["raw_cpu_ms"] = MedianOf(cpu[1]);
    std::vector<double> wallRatio, cpuRatio;
    for (size_t i = 0; i < wall[0].size() && i < wall[1].size(); ++i) {
        if (wall[1][i] > 0 && cpu[1][i] > 0) {
            wallRatio.push_back(wall[0][i] / wall[1][i]);
            cpuRatio.push_back(cpu[0][i] / cpu[1][i]);
        }
    }
    if (!wallRatio.empty()) {
        state.counters["paired_wall_ratio"] = MedianOf(wallRatio);
        state.counters["paired_cpu_ratio"] = MedianOf(cpuRatio);
    }
    return times;
}

// Runs the benchmarks the command line names, reported through reporter
// (the summary is printed after it); false when the command line holds an
// argument Google Benchmark does not know (it has said so).
inline bool RunBenchmarks(int* argc, char** argv, RatioReporter& reporter)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}
