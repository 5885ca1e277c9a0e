#pragma once

#include <QtGlobal>

// Field types, with the numbers the old engine gave them.
enum class FieldType {
    Boolean = 1,
    Byte = 2,
    Integer = 3,   // 16-bit signed
    Long = 4,      // 32-bit signed
    Currency = 5,  // stored as REAL rounded to 4 decimals
    Single = 6,
    Double = 7,
    Date = 8,      // stored as ISO text "yyyy-MM-dd HH:mm:ss"
    Text = 10,     // Text(n), n = 1..255
    Memo = 12,
};

enum class RecordsetType {
    Table = 1,     // a whole table in stored (rowid) or index order; Index/Seek
    Dynaset = 2,   // keyset of rowids fixed at open; rows read on demand
    Snapshot = 4,  // read-only
};

// Options of OpenRecordset (may be or'ed).
namespace RecordsetOption {
constexpr int None = 0;
constexpr int ReadOnly = 4;        // as dbReadOnly
// A snapshot read once, front to back (as dbForwardOnly): MoveNext only,
// no count or keyset at open; see Recordset.
constexpr int ForwardOnly = 8;
constexpr int Untrusted = 0x10000; // the SQL comes from a user or a file: one read-only SELECT only
// A set shown in a grid: one of a whole table is counted by a walk that
// marks the places of rows spread over it, so that a find of a far row soon
// after the open counts the rows from the nearest mark (see PlaceMarks).
constexpr int MarkPlaces = 0x20000;
} // namespace RecordsetOption

// EditMode values.
enum class EditMode { None = 0, InProgress = 1, Add = 2 };

// A bookmark identifies a row of a recordset: the rowid of the base table
// row for table-backed recordsets, the 1-based position for computed
// (grouped, joined) snapshots.
using Bookmark = qint64;
constexpr Bookmark NoBookmark = 0;
