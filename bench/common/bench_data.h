#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <string>
#include <vector>

// Generated master lists for the benchmarks, kept in the build folder
// (bench-data/master-<rows>.mdb): made once from the data generator's text
// through the program's own database code, then reused by every run.
// Returns "" (after printing why) when the file cannot be made.
QString GeneratedMaster(int rows);

// A path or text as the raw side takes it (UTF-8).
inline std::string Std(const QString& s)
{
    return s.toStdString();
}

// Bytes the heap holds now (allocated and not freed).
size_t HeapBytes();
// Resident memory of the process in kB.
long ResidentKb();
// The most resident memory the process has held since it started, in kB.
long PeakResidentKb();

// The benchmark's row counts: 100,000 always; 1,000,000 unless
// QV_BENCH_SMALL is set; 3,000,000 as well where a benchmark runs that size
// and QV_BENCH_LARGE is set (`make bench LARGE=1`, scripts/run-bench.sh
// --large).
bool BenchAtMillion();
bool BenchAtLarge();
constexpr int kLargeRows = 3000000;
// Those of them a benchmark runs, in order, with another size of its own
// first when given (> 0).
std::vector<int> BenchRowCounts(int other = 0);

// Memory is measured in a process of its own: the benchmark program runs
// itself again with "--qv_child=<task>" and reads what that run prints on a
// line starting with "qv_child:".
//
// In the benchmark's main, before anything else: the task a run was started
// for ("" in a normal run).
QString ChildTask(int argc, char** argv);
// In a child run: prints its answer (numbers, "name=value" pieces).
void ChildAnswer(const QString& answer);
// Runs the program again for task; its answer, or "" (after printing why)
// when the run failed.
QString RunChild(const QString& task);
// Runs another program (in the environment given, when one is) and reads its
// answer the same way: the rest of its line starting with "qv_child:"; ""
// (after printing why) when it failed or gave none.
QString RunForAnswer(const QString& program, const QStringList& args, const QProcessEnvironment& env = {});
// A "name=value" piece of an answer as a number; -1 when missing.
double AnswerValue(const QString& answer, const QString& name);
