#include "platform/dao/place_marks.h"

#include "platform/dao/keyset_cursor.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// The walk's statements on its handle, finalized with it.
struct Statements {
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* next = nullptr;
    sqlite3_stmt* group = nullptr;
    sqlite3_stmt* rest = nullptr;
    ~Statements()
    {
        for (sqlite3_stmt* st : {first, next, group, rest})
            sqlite3_finalize(st);
    }
};

using Value = std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)>;

void bindKey(sqlite3_stmt* st, const sqlite3_value* key)
{
    sqlite3_bind_value(st, sqlite3_bind_parameter_index(st, ":qvkey"), key);
}

} // namespace

PlaceMarks::Counted PlaceMarks::Count(sqlite3* db, const Sql& sql, int stride, int groupLimit, std::vector<Mark>& marks,
                                      qint64& rows)
{
    marks.clear();
    // A walk of a set that is sorted before its first row would sort it for
    // every mark.
    Statements s;
    if (KeysetCursor::sortsFirst(db, sql.first) || !KeysetCursor::prepareOn(db, sql.first, &s.first)
        || !KeysetCursor::prepareOn(db, sql.next, &s.next) || !KeysetCursor::prepareOn(db, sql.group, &s.group)
        || !KeysetCursor::prepareOn(db, sql.rest, &s.rest))
        return Counted::NotHere;
    const int skip = std::max(1, stride) - 1;
    Value key{nullptr, sqlite3_value_free};
    // The place of the last row of the last mark's first term.
    qint64 edge = -1;
    for (;;) {
        sqlite3_stmt* st = key ? s.next : s.first;
        if (key)
            bindKey(st, key.get());
        sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":qvskip"), skip);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return Counted::Failed;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(st);
            break;  // fewer than a stride of rows left
        }
        const qint64 id = sqlite3_column_int64(st, 0);
        Value found{sqlite3_value_dup(sqlite3_column_value(st, 1)), sqlite3_value_free};
        sqlite3_reset(st);
        if (!found || sqlite3_value_type(found.get()) == SQLITE_NULL)
            return Counted::NotHere;
        // Where its first term's rows begin and end.
        qint64 n = 0;
        qint64 in = -1;
        int groupRc = SQLITE_ROW;
        bindKey(s.group, found.get());
        while (n <= groupLimit && (groupRc = sqlite3_step(s.group)) == SQLITE_ROW) {
            if (sqlite3_column_int64(s.group, 0) == id)
                in = n;
            ++n;
        }
        sqlite3_reset(s.group);
        if (groupRc != SQLITE_ROW && groupRc != SQLITE_DONE)
            return Counted::Failed;
        // Too many rows to list: the rest is counted from the last mark.
        if (n > groupLimit)
            break;
        if (in < 0)
            return Counted::NotHere;  // the row is not among its own term's rows
        const qint64 at = edge + 1 + skip;
        if (at > std::numeric_limits<int>::max() / 2)
            return Counted::NotHere;
        marks.push_back(Mark{int(at), id});
        edge = at + n - 1 - in;
        key = std::move(found);
    }
    // No mark (fewer rows than a stride, or a first term of too many rows
    // at the start): nothing to count from.
    if (!key)
        return Counted::NotHere;
    // The rows after the last mark's first term.
    bindKey(s.rest, key.get());
    const int rc = sqlite3_step(s.rest);
    const qint64 after = rc == SQLITE_ROW ? sqlite3_column_int64(s.rest, 0) : 0;
    sqlite3_reset(s.rest);
    if (rc != SQLITE_ROW)
        return Counted::Failed;
    rows = edge + 1 + after;
    return Counted::Yes;
}
