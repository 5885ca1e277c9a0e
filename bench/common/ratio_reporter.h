#pragma once

#include <QMap>
#include <QString>
#include <benchmark/benchmark.h>
#include <vector>

// Prints the runs as the console does and keeps each benchmark's real time
// (in its own unit) by name, "BM_X/iterations:3" kept as "BM_X", for the
// ours-against-raw summary after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            times[QString::fromStdString(r.benchmark_name()).section(QLatin1Char('/'), 0, 0)] =
                r.GetAdjustedRealTime();
    }
    QMap<QString, double> times;
};
