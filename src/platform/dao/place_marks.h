#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

#include <sqlite3.h>

// Rows of a set whose places are known, about a stride apart over the whole
// set, found as the set is counted: in the read transaction of the set's
// keyset reader, a walk from the set's start lets the engine skip a stride
// of rows at a time (OFFSET, the order served by an index) without handing
// them over, and the rows after the last mark are counted. That costs about
// half as much again as the engine's own count(*) of the set, and replaces
// it. A find that places a row the reader has not reached counts the rows
// from the nearest mark to it, not from the end of what is read (see
// RecordsetData::placeAhead).
//
// A set's order is taken by its first term: a mark is found past the rows
// of the previous mark's first term, and the rows of a first term are listed
// whole to tell where they end; a first term held by more rows than
// groupLimit ends the marks, and the rows from there on are counted. The
// marks are as the file was in the reader's transaction: their user checks
// that nothing changed the file since, after it used them.
namespace PlaceMarks {

struct Mark {
    int at = 0;  // its place in the set
    qint64 id = 0;
};

// The walk's statements, on the set's rows with their order terms as qv_k0,
// qv_k1, ...: first and next give qv_id and qv_k0 of the row :qvskip rows
// on, from the set's start (first) or past the first term :qvkey (next), in
// the set's order; group lists the rows of the first term :qvkey in the
// set's order; rest counts the rows past the first term :qvkey.
struct Sql {
    QString first, next, group, rest;
};

enum class Counted {
    Yes,     // rows holds the set's rows, marks its marks
    NotHere, // the set cannot be walked so (nothing counted: count it whole)
    Failed,  // a statement failed (the engine's error is db's)
};

// Counts the set's rows on db, in the read transaction it holds, marking a
// place every stride rows (the set's first stride rows hold none).
Counted Count(sqlite3* db, const Sql& sql, int stride, int groupLimit, std::vector<Mark>& marks, qint64& rows);

} // namespace PlaceMarks
