#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

// Generated master lists for the benchmarks, kept in the build folder
// (bench-data/master-<rows>.mdb): made once from the data generator's text
// through the program's own database code, then reused by every run.
// Returns "" (after printing why) when the file cannot be made.
QString GeneratedMaster(int rows);

// Bytes the heap holds now (allocated and not freed).
size_t HeapBytes();
// Resident memory of the process in kB.
long ResidentKb();

// The benchmark's row counts: 100,000 always; 1,000,000 unless
// QV_BENCH_SMALL is set.
bool BenchAtMillion();

struct sqlite3;
class DatabaseTextReader;

// The raw side of a whole-database text import: the INSERT of a kind's text
// fields ...
QByteArray RawTextInsertSql(int kind);
// ... and every whole record of the reader bound to it and inserted in one
// transaction on db. Returns the rows added.
int RawInsertTextRecords(sqlite3* db, const QByteArray& insertSql, DatabaseTextReader& reader, int kind);
