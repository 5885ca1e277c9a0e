#pragma once

// The state behind a Recordset, shared by the recordset's source files
// (recordset.cpp: the public operations; recordset_setup.cpp: statement
// set-up; recordset_values.cpp: value conversion; recordset_find.cpp: seeks
// and finds). Private to platform/dao.

#include "platform/dao/recordset.h"
#include "platform/dao/statement_scope.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/keyset_cursor.h"
#include "platform/dao/place_marks.h"
#include "platform/dao/position_map.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include <QDateTime>
#include <QHash>
#include <optional>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <set>
#include <utility>

namespace recordset_impl {
constexpr qint64 kDeleted = RowidList::Deleted;
constexpr int kUnknown = -2;

// Rows of a keyset read at open (a grid's first page), and at least as many
// per later step.
inline int keysetChunk = 64;
// Rows above which a set finds a row's place by looking through its keyset
// (see RecordsetData::placesByLooking).
inline int keysetMapRowsMost = 1'000'000;
// The rows between two place marks of a set opened with
// RecordsetOption::MarkPlaces: a find counts at most half of them from the
// nearest mark (see PlaceMarks).
inline int markStride = 8192;

inline QString unbracket(QString s)
{
    s = s.trimmed();
    if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']')))
        s = s.mid(1, s.size() - 2);
    else if (s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

// A plain column reference ("Name", "[P/T]", "Cards.Name") to a field name.
inline QString plainColumn(const QString& item)
{
    QString s = item.trimmed();
    const int dot = s.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && (s.indexOf(QLatin1Char('[')) < 0 || s.indexOf(QLatin1Char('[')) > dot || s.lastIndexOf(QLatin1Char('[')) > dot))
        s = s.mid(dot + 1);
    s = unbracket(s);
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('/') || c == QLatin1Char(' ')
              || c == QLatin1Char('-') || c == QLatin1Char('#')))
            return {};
    return s;
}

// The terms of an ORDER BY list (the text after "ORDER BY"), split at the
// commas that are not inside brackets, parentheses or literals.
inline QStringList splitOrderList(const QString& list)
{
    QStringList terms;
    QString term;
    int depth = 0;
    QChar quote;
    for (QChar c : list) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            quote = QLatin1Char(']');
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            terms << term.trimmed();
            term.clear();
            continue;
        }
        term += c;
    }
    terms << term.trimmed();
    return terms;
}

// An order term without its ASC or DESC.
inline QString withoutDirection(const QString& term)
{
    QString t = term.trimmed();
    for (const QLatin1String dir : {QLatin1String(" ASC"), QLatin1String(" DESC")})
        if (t.endsWith(dir, Qt::CaseInsensitive))
            return t.left(t.size() - dir.size()).trimmed();
    return t;
}

[[noreturn]] inline void raise(int n, const QString& t = {})
{
    dao::raise(n, t);
}
} // namespace recordset_impl

using namespace recordset_impl;

struct RecordsetData {
    std::shared_ptr<DaoConnection> conn;
    QString source;
    RecordsetType type = RecordsetType::Dynaset;
    int options = 0;
    // SQL from a user or a file: every statement made from it is prepared
    // under the read-only guard and runs watched.
    bool untrusted = false;
    QVariantList params;            // bound to the source's "?" placeholders
    bool closed = false;
    bool readOnly = false;

    // Columns.
    QString table;                  // base table; "" for a computed set
    TableDef def;                   // base table definition
    QStringList names;
    QList<FieldDef> fields;
    QList<bool> typeKnown;
    QList<int> baseColumn;          // position in def.Fields, -1 when computed
    // Each field's item of the select list, as SQL (a table set's or a
    // "*" set's field as its quoted name); empty when the list does not
    // give one item per field.
    QStringList itemSql;
    // Values read cut, as (rowid, field): stored values longer than the
    // file's handles load, read as their first bytes. Such a value is never
    // written back unchanged, so the file keeps it whole.
    mutable std::set<std::pair<qint64, int>> cutValues;
    // A row of the set holds a value too long to load: rows are read one by
    // one (fetch), not in blocks.
    mutable bool rowsOneByOne = false;

    // Row source.
    bool computed = false;
    std::vector<QVariantList> rows; // computed rows
    QString sql;                    // translated SQL of the set
    QString keysetSql;
    QString countSql;               // counts the keyset's rows; "" when it must be read at once
    QString tailSql;                // the keyset's last rows, backwards; "" when the order may tie
    QString fetchSql;               // SELECT <list> FROM table WHERE rowid = ?1
    QString walkSql;                // SELECT table.rowid, <list> FROM table WHERE table.rowid
    mutable sqlite3_stmt* fetchStmt = nullptr;   // owned by the connection
    QString orderClause;            // the set's ORDER BY, for ordered finds
    QString selectList = QStringLiteral("*");  // the set's columns, as SQL
    QStringList orderTerms;
    bool orderUnique = false;       // the order terms end with a unique key: no two rows tie
    QHash<int, sqlite3_stmt*> seekStmts; // owned by the connection
    QList<bool> indexKeyIsText;
    QHash<QString, QString> translatedCriteria;
    // criteria -> the ordered find's statement. The set owns them: each new
    // criteria text is a statement of its own, so they are kept here, a few
    // at a time, not in the connection's cache for the life of the file.
    struct FindStatements {
        QHash<QString, sqlite3_stmt*> map;
        FindStatements() = default;
        FindStatements(const FindStatements&) = delete;
        FindStatements& operator=(const FindStatements&) = delete;
        ~FindStatements() { clear(); }
        sqlite3_stmt* value(const QString& criteria) const { return map.value(criteria, nullptr); }
        qsizetype size() const { return map.size(); }
        void insert(const QString& criteria, sqlite3_stmt* st) { map.insert(criteria, st); }
        void clear()
        {
            for (sqlite3_stmt* st : std::as_const(map))
                sqlite3_finalize(st);
            map.clear();
        }
    };
    FindStatements orderedFinds;
    FindStatements aheadFinds;                   // the statements of placeAhead
    QSet<QString> unservedFinds;                 // criteria whose matches are found in stored order
    QHash<QString, bool> scanningFinds;          // criteria -> whether finding it reads the whole table
    // The keyset: the rows read so far in keys; while a cursor still reads
    // it, `unread` rows follow that are not known yet, then the rows added
    // through the set meanwhile (`added`). Once the cursor is done the added
    // rows move to the end of keys.
    RowidList keys;
    std::vector<qint64> added;
    // While a cursor still reads the keyset: the last rows of the unread
    // part, read backwards ahead of the rest (see readTail). A copy of what
    // the cursor will give, with no marks of its own.
    std::vector<qint64> tail;
    // While a cursor still reads the keyset: rows of the unread part around
    // a find's match, placed ahead of the rest (see placeAhead), at the
    // positions from aheadStart on. A copy of what the cursor will give.
    std::vector<qint64> ahead;
    int aheadStart = 0;
    std::unordered_set<qint64> addedIds;
    int unread = 0;
    std::shared_ptr<KeysetCursor> cursor;
    // Told on the cursor's loader thread when it has rows for the set (see
    // Recordset::OnKeysetRows); handed to each cursor the set starts.
    std::function<void()> keysetNotice;
    // While the cursor reads: rows of the set whose places are known, spread
    // over it, found as the set was counted (see placesCounter); none unless
    // asked for.
    std::vector<PlaceMarks::Mark> marks;
    // The rows the last find counted to place its match ahead (-1: none).
    int lastCounted = -1;
    // The look at a large set's first rows (loadKeys with a probe), kept
    // for the cursor that reads it next (see startKeys); empty otherwise.
    KeysetCursor::Begun probed;
    bool keysLoaded = false;
    int deleted = 0;
    mutable PositionMap posMap;
    mutable bool posMapValid = false;

    // Rows read ahead while a snapshot or table set is walked front to
    // back: one statement reads a block of the rows that follow, instead of
    // one statement (with its own read of the file) per row. A block holds
    // while neither this connection nor another changed the file since it
    // was read (a row this set stores itself is dropped from it).
    struct RowBlock {
        int first = 0;                   // position of ids[0]
        std::vector<qint64> ids;         // rowid per position; 0 where not read
        std::vector<QVariantList> rows;  // values per position (empty: row missing)
        std::vector<bool> present;
        qint64 changes = -1;
        qint64 version = -1;
        int size = 0;                    // rows the next block reads
        void clear()
        {
            ids.clear();
            rows.clear();
            present.clear();
        }
    };
    mutable RowBlock block;
    mutable int lastFetchPos = -2;   // position of the last row fetched
    mutable int fetchRun = 0;        // rows fetched one after another so far

    // A forward-only snapshot (RecordsetOption::ForwardOnly) of a table:
    // one statement reads the rows in the set's order, a batch at a time,
    // and stays open between batches, so the walk reads the file as it was
    // when the set was opened, with no count, no keyset and no look-up per
    // row. `pos` counts the rows passed; `cur` is the current row's rowid.
    // Each value is kept as the file stores it (a number as it is, a text as
    // its bytes), so a walk that reads the fields typed (Stored) makes no
    // QVariant; Value makes the row's QVariants when first asked.
    struct ForwardRows {
        sqlite3_stmt* st = nullptr;      // owned; null once the rows are all read
        std::vector<qint64> ids;         // the batch read ahead
        // The batch's values, the fields of one row after the other; their
        // texts and bytes stand in `bytes`.
        std::vector<dao::StoredValue> values;
        std::string bytes;
        size_t row = 0;                  // the batch's current row
        size_t next = 0;                 // the batch's next row
        bool end = false;                // moved past the last row
        void clear()
        {
            ids.clear();
            values.clear();
            bytes.clear();
            row = next = 0;
        }
        qint64 stepped = 0;              // rows the statement gave
        bool byRowid = false;            // st gives rowids; each row is fetched
        ForwardRows() = default;
        ForwardRows(const ForwardRows&) = delete;
        ForwardRows& operator=(const ForwardRows&) = delete;
        ~ForwardRows() { finish(); }
        void finish()
        {
            sqlite3_finalize(st);
            st = nullptr;
        }
    };
    bool forwardOnly = false;
    QString forwardSql;                  // SELECT table.rowid, <list> FROM table <where and order>
    ForwardRows forward;
    // A walk's columns (Database::OpenWalk): the set reads only these of
    // its table's columns; empty: every column of the source.
    QStringList walkColumns;
    // For other sets, Stored's texts: the current row's values as UTF-8, per field.
    mutable std::vector<QByteArray> storedBytes;

    // Current row.
    int pos = -1;          // -1 BOF; size EOF; kUnknown when known by rowid only
    qint64 cur = 0;        // rowid (or pos+1 for computed) of the current row; 0 none
    bool curDeleted = false;
    mutable QVariantList curValues;
    mutable bool curLoaded = false;
    mutable bool curMissing = false;

    // Editing.
    ::EditMode mode = ::EditMode::None;
    std::string boundTexts;  // the texts of the row being stored, as bound
    QVariantList editValues;
    std::vector<bool> dirty;
    Bookmark lastModified = NoBookmark;
    QHash<quint64, QString> insertSql;

    // Index and finds.
    QString index;
    QStringList indexFields;
    bool noMatch = false;
    QString lastFindSql;
    sqlite3_stmt* lastFindStmt = nullptr;  // of an ordered find; one of orderedFinds
    // The file's state when the keyset was read: while it holds, the keyset
    // is in the order of its ORDER BY.
    qint64 keysDataVersion = -1;
    qint64 keysTotalChanges = -1;
    // The file's schema cookie when the keyset was read: the engine's
    // rewrites of the whole file (VACUUM, a restore) move it, and may give
    // every row another rowid.
    qint64 keysSchema = -1;

    // The file's change counter as of this connection's last transaction
    // (changes by this connection or any other).
    qint64 dataVersion() const
    {
        unsigned int v = 0;
        if (sqlite3_file_control(conn->db(), "main", SQLITE_FCNTL_DATA_VERSION, &v) != SQLITE_OK)
            return -2;
        return qint64(v);
    }

    bool keysetInOrder() const
    {
        return keysLoaded && keysTotalChanges == sqlite3_total_changes64(conn->db()) && keysDataVersion == dataVersion();
    }

    int size() const { return computed ? int(rows.size()) : int(keys.size()) + unread + int(added.size()); }
    bool keysComplete() const { return !cursor; }

    void ensureOpen() const
    {
        if (closed)
            raise(vberr::ObjectInvalid);
        conn->ensureOpen();
    }

    // A look kept and not taken by a cursor: its handle goes back.
    void dropProbed()
    {
        if (probed.db)
            KeysetCursor::giveBackReader(*conn, probed.db, true, probed.st);
        probed = {};
    }

    void dropCursor()
    {
        tail.clear();
        ahead.clear();
        marks.clear();
        if (cursor)
            cursor->close();
        cursor.reset();
        unread = 0;
        added.clear();
        addedIds.clear();
    }

    // Reads the keyset: a small one (or one whose rows are all sorted before
    // the first comes) at once; a large one in chunks through a cursor, where
    // the file allows it (the first chunk now).
    void startKeys()
    {
        keysSchema = conn->schemaCookie();
        if (countSql.isEmpty() || !KeysetCursor::possible(*conn)) {
            loadKeys();
            return;
        }
        // A user's query that sorts every row before its first one sorts on
        // the cursor's thread: the program waits for it watching the time,
        // and lets it go at once when the user stops it, however long the
        // engine sorts between two looks at its interrupt.
        const bool sortsOnReader = untrusted && sortsWholeSet();
        if (!sortsOnReader && loadKeys(keysetChunk + 1))
            return;
        // The file's state as the cursor's transaction starts (or later): a
        // change after it shows in these counters.
        const qint64 changes = sqlite3_total_changes64(conn->db());
        const qint64 version = dataVersion();
        cursor = KeysetCursor::start(*conn, keysetSql, countSql, params, untrusted, sortsOnReader ? 0 : keysetChunk,
                                     &probed /* taken over */,
                                     (options & RecordsetOption::MarkPlaces) ? placesCounter() : KeysetCursor::Counter{});
        if (!cursor) {
            marks.clear();  // counted, then the start failed
            loadKeys();
            return;
        }
        if (keysetNotice)
            cursor->onRows(keysetNotice);
        if (sortsOnReader)
            cursor->readAhead();
        if (untrusted && cursor->count() > dao::KeysetRowLimit()) {
            // Counted already: more rows than a set may hold.
            dropCursor();
            dao::RaiseKeysetRowLimit();
        }
        unread = int(std::min<qint64>(cursor->count(), std::numeric_limits<int>::max() / 2));
        keysLoaded = true;
        keysTotalChanges = changes;
        keysDataVersion = version;
        readMore(keysetChunk);
    }

    // Reads at least n more rows of the keyset (fewer at its end). Without
    // wait, takes at most n of the rows the cursor's reader has read so far.
    void readMore(int n, bool wait = true)
    {
        if (!cursor)
            return;
        dao::UserQueryScope userQuery(conn->db(), untrusted);
        // Rows taken while the holder is idle go into the position map as
        // they come, so the first find or bookmark after it does not map the
        // whole keyset at once.
        if (!wait && !posMapValid && !placesByLooking())
            positionOf(0);
        // Room for all the rows there are to read, at once: the system gives
        // the memory only as the rows fill it, where growing by doubling
        // would copy every row read so far each time (megabytes at a time,
        // on the window's thread while it is idle).
        if (keys.size() + size_t(std::min(n, unread)) > keys.capacity())
            keys.reserve(keys.size() + size_t(unread) + added.size());
        // A wait for the cursor's loader may give the progress box a turn, and
        // what runs then may use this set: read further, read it anew or
        // close it. The cursor appends its rows only once the wait is over,
        // so the rows and counts here are taken as they stand after it.
        const std::shared_ptr<KeysetCursor> reading = cursor;
        size_t taken = 0;
        bool more = false;
        try {
            more = wait ? reading->read(n, keys, &taken) : reading->take(n, keys, &taken);
        } catch (...) {
            // A stopped wait of a set already held leaves its reader reading:
            // the set keeps every row it had when opened. A reader let go or
            // failed is dropped (its blocks go back to the system).
            if (cursor == reading && !reading->stillReading()) {
                posMapValid = false;  // rows taken before the error are not mapped
                dropCursor();
            }
            throw;
        }
        if (cursor != reading) {
            // Read anew or closed while this waited: the rows belong to a set
            // that is gone.
            keys.truncate(keys.size() - taken);
            raise(vberr::ObjectInvalid);
        }
        const size_t before = keys.size() - taken;
        const int addedAt = int(before) + unread;
        // A row added through the set may have taken the rowid of a row that
        // was deleted after the set was opened: it stays where it was added.
        if (!added.empty()) {
            size_t w = before;
            for (size_t i = before; i < keys.size(); ++i) {
                if (!addedIds.contains(keys[i]))
                    keys.set(w++, keys[i]);
                else
                    --unread;
            }
            keys.truncate(w);
        }
        unread = std::max(0, unread - int(keys.size() - before));
        if (!more)
            unread = 0;
        if (posMapValid)
            for (size_t i = before; i < keys.size(); ++i)
                posMap.add(keys[i], int(i));
        if (int(keys.size()) + unread != addedAt) {
            posMapValid = false;  // the count did not match: the added rows moved
            tail.clear();
            ahead.clear();
        } else {
            readReached(tail, tailStart());
            aheadStart += int(readReached(ahead, aheadStart));
        }
        if (!more) {
            // Done: the rows added meanwhile follow the rows read.
            marks.clear();
            cursor.reset();
            keys.append(added.data(), added.data() + added.size());
            added.clear();
            addedIds.clear();
        }
    }

    // The rows read have reached a run of rows read ahead (the tail, or the
    // rows around a find's match) that stands from position start on: the
    // part of it that is read now is dropped from it. Returns its length.
    size_t readReached(std::vector<qint64>& run, int start)
    {
        if (run.empty() || int(keys.size()) <= start)
            return 0;
        const size_t overlap = std::min(run.size(), size_t(int(keys.size()) - start));
        for (size_t i = 0; i < overlap; ++i)
            if (keys[size_t(start) + i] != run[i])
                posMapValid = false;  // not the rows expected: look them up afresh
        run.erase(run.begin(), run.begin() + qptrdiff(overlap));
        return overlap;
    }
    bool inAhead(int p) const { return !ahead.empty() && p >= aheadStart && p < aheadStart + int(ahead.size()); }

    // Rows of the tail, when one is read.
    static constexpr int kTailRows = 256;
    // The position of the tail's first row.
    int tailStart() const { return int(keys.size()) + unread - int(tail.size()); }
    bool inTail(int p) const { return !tail.empty() && p >= tailStart() && p < int(keys.size()) + unread; }

    // Reads the last rows of the keyset backwards, so that the end of a
    // large set shows before the rows up to it are read. Only for an order
    // with no ties (its reverse is exactly the rows backwards) and while the
    // file is still as it was when the set was opened (checked inside the
    // read's own transaction), so the rows are those the cursor will give.
    // Whether the last row is known.
    bool readTail()
    {
        if (!cursor || !tail.empty())
            return !tail.empty();
        if (tailSql.isEmpty() || !added.empty() || deleted != 0 || unread < 2 * kTailRows || !keysetInOrder())
            return false;
        dao::UserQueryScope userQuery(conn->db(), untrusted);
        sqlite3_stmt* st = nullptr;
        const QByteArray q = tailSql.toUtf8();
        if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return false;
        }
        StatementScope scope(conn->db(), st, conn->path(), StatementScope::End::Finalize);
        DaoConnection::bindValues(st, params);
        std::vector<qint64> rows;
        rows.reserve(kTailRows);
        while (int(rows.size()) < kTailRows && scope.Step())
            rows.push_back(sqlite3_column_int64(st, 0));
        if (int(rows.size()) < kTailRows || !keysetInOrder())
            return false;
        std::reverse(rows.begin(), rows.end());
        tail = std::move(rows);
        if (posMapValid) {
            const int start = tailStart();
            for (size_t i = 0; i < tail.size(); ++i)
                posMap.add(tail[i], start + int(i));
        }
        return true;
    }

    // Makes the row at position p (0 <= p < size()) known.
    void loadTo(int p)
    {
        while (cursor && p >= int(keys.size()) && p < int(keys.size()) + unread)
            readMore(std::max(p + 1 - int(keys.size()), std::max(keysetChunk, int(keys.size()) / 2)));
    }

    void completeKeys()
    {
        if (cursor)
            keys.reserve(keys.size() + size_t(unread) + added.size());  // the rest at once, not by doubling
        while (cursor)
            readMore(std::max(keysetChunk, std::max(unread, int(keys.size()) / 2)));
    }

    // The rowid at position p (0 <= p < size()), reading the keyset that far.
    qint64 keyAt(int p)
    {
        // A row near the end, far past the rows read: read the end first.
        if (cursor && tail.empty() && p >= int(keys.size()) + unread - kTailRows / 2
            && p >= int(keys.size()) + 2 * keysetChunk && p < int(keys.size()) + unread)
            readTail();
        if (inTail(p))
            return tail[size_t(p - tailStart())];
        if (inAhead(p))
            return ahead[size_t(p - aheadStart)];
        loadTo(p);
        if (p < int(keys.size()))
            return keys[size_t(p)];
        return added[size_t(p - int(keys.size()) - unread)];
    }
    void setKeyAt(int p, qint64 rowid)
    {
        if (inTail(p) || inAhead(p))
            completeKeys();  // a run read ahead holds no marks: the row is read in its place first
        loadTo(p);
        if (p < int(keys.size()))
            keys.set(size_t(p), rowid);
        else
            added[size_t(p - int(keys.size()) - unread)] = rowid;
    }

    // Reads the whole keyset now, on the set's own connection. With a
    // probe, stops after that many rows when the set is larger and its rows
    // stream without sorting all of them first (the keyset is then better
    // read in chunks), and returns false (keys are left empty).
    bool loadKeys(int probe = 0)
    {
        keysSchema = conn->schemaCookie();
        dao::UserQueryScope userQuery(conn->db(), untrusted);
        dropCursor();
        keys.clear();
        deleted = 0;
        posMapValid = false;
        // A user's keyset is read on a handle of its own where the file
        // allows it, so a Cancel leaves the engine to end its step there.
        if (untrusted) {
            const qint64 changes = sqlite3_total_changes64(conn->db());
            const qint64 version = dataVersion();
            dropProbed();
            if (const std::optional<bool> read = loadKeysApart(probe)) {
                if (probed.db) {
                    probed.version = version;
                    probed.changes = changes;
                }
                if (*read) {
                    keysLoaded = true;
                    keysTotalChanges = changes;
                    keysDataVersion = version;
                }
                return *read;
            }
        }
        sqlite3_stmt* st = nullptr;
        const QByteArray q = keysetSql.toUtf8();
        int rc = sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            conn->fail(rc);
        }
        // Finalized on every way out, a cancel's included: a statement left
        // open would keep the connection from ever being freed.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(st, sqlite3_finalize);
        DaoConnection::bindValues(st, params);
        keys.reserve(probe > 0 ? size_t(probe) : 1024);
        // A user's query holds no more rows than a set may.
        const size_t limit = untrusted ? size_t(dao::KeysetRowLimit()) : std::numeric_limits<size_t>::max();
        auto failed = [&](bool tooMany) {
            const int ext = sqlite3_extended_errcode(conn->db());
            owned.reset();
            keys.release();
            dao::ReleaseFreeMemoryLater();
            if (tooMany)
                dao::RaiseKeysetRowLimit();
            dao::raiseSqlite(conn->db(), ext, conn->path());
        };
        // The rows are read while the watch is asked by time, however long
        // the engine takes to reach the next.
        bool tooMany = false;
        const auto readRows = [&](size_t upTo) {
            dao::RunWatched(conn->db(), [&] {
                while (keys.size() < upTo && (rc = sqlite3_step(st)) == SQLITE_ROW) {
                    if (keys.size() >= limit) {
                        tooMany = true;
                        return;
                    }
                    keys.push_back(sqlite3_column_int64(st, 0));
                }
            });
            if (tooMany)
                failed(true);
        };
        readRows(probe > 0 ? size_t(probe) : std::numeric_limits<size_t>::max());
        if (probe > 0 && int(keys.size()) >= probe) {
            if (!sortsWholeSet()) {
                keys.clear();
                return false;
            }
            // The order is already made: the rest comes at little cost.
            readRows(std::numeric_limits<size_t>::max());
        }
        if (rc != SQLITE_DONE)
            failed(false);
        owned.reset();
        keysLoaded = true;
        keysTotalChanges = sqlite3_total_changes64(conn->db());
        keysDataVersion = dataVersion();
        return true;
    }

    // Whether the keyset query sorts all its rows before giving the first.
    bool sortsWholeSet() const
    {
        dao::UserQueryScope userQuery(conn->db(), untrusted);
        bool whole = false;
        sqlite3_stmt* st = nullptr;
        const QByteArray q = (QStringLiteral("EXPLAIN QUERY PLAN ") + keysetSql).toUtf8();
        if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return whole;
        }
        StatementScope plan(conn->db(), st, conn->path(), StatementScope::End::Finalize);
        while (!whole && plan.Step())
            whole = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), "USE TEMP B-TREE FOR ORDER BY") == 0;
        return whole;
    }

    void ensureKeys()
    {
        if (computed || keysLoaded)
            return;
        loadKeys();
        if (pos == kUnknown || (cur != 0 && pos >= 0)) {
            const int p = positionOf(cur);
            pos = p >= 0 ? p : int(keys.size());
        }
    }

    // Drops the places of deleted rows. A deleted current row keeps the
    // place of its successor (MoveNext then starts there).
    void compact()
    {
        if (computed || deleted == 0)
            return;
        const int n = size();
        int newPos = pos;
        if (pos >= n) {
            newPos = n - deleted;
        } else if (pos >= 0) {
            // Deleted rows are always rows already read (or added).
            int before = 0;
            const int inKeys = std::min(pos, int(keys.size()));
            for (int i = 0; i < inKeys; ++i)
                before += keys[size_t(i)] == kDeleted;
            const int addedAt = int(keys.size()) + unread;
            for (int i = addedAt; i < pos; ++i)
                before += added[size_t(i - addedAt)] == kDeleted;
            newPos = pos - before;
        }
        keys.eraseDeleted();
        std::erase(added, kDeleted);
        deleted = 0;
        posMapValid = false;
        pos = newPos;
    }

    // Whether the set finds a row's place by looking through its keyset
    // rather than in a map of every rowid: a set of more rows than
    // keysetMapRowsMost, whose map would take room growing with the set (4
    // bytes a row), where one look through the keyset takes a few
    // milliseconds at most.
    bool placesByLooking() const { return size() > keysetMapRowsMost; }

    // The rowid known at place p (read, read ahead or added), without
    // reading; kDeleted when it is not known.
    qint64 knownAt(int p) const
    {
        if (inTail(p))
            return tail[size_t(p - tailStart())];
        if (inAhead(p))
            return ahead[size_t(p - aheadStart)];
        if (p >= 0 && p < int(keys.size()))
            return keys[size_t(p)];
        const int addedAt = int(keys.size()) + unread;
        if (p >= addedAt && p - addedAt < int(added.size()))
            return added[size_t(p - addedAt)];
        return kDeleted;
    }

    // The place of rowid among the rows known (read, read ahead, added), as
    // the map gives it; -1 when not known. A row stands in one of them only
    // (rows read ahead leave their lists as the reading reaches them), so
    // the short lists are looked through first. The last places found are
    // kept, each used again while the row still stands there.
    // keysFrom: the read rows before it are known not to hold it.
    int lookUpPosition(qint64 rowid, size_t keysFrom = 0) const
    {
        if (rowid == kDeleted)
            return -1;
        for (const auto& [id, place] : lookedUp)
            if (id == rowid && knownAt(place) == rowid)
                return place;
        int found = -1;
        if (const auto a = std::find(ahead.begin(), ahead.end(), rowid); a != ahead.end())
            found = aheadStart + int(a - ahead.begin());
        else if (const auto t = std::find(tail.begin(), tail.end(), rowid); t != tail.end())
            found = tailStart() + int(t - tail.begin());
        else if (const auto n = std::find(added.begin(), added.end(), rowid); n != added.end())
            found = int(keys.size()) + unread + int(n - added.begin());
        else if (const size_t i = keys.indexOf(rowid, std::min(keysFrom, keys.size())); i < keys.size())
            found = int(i);
        if (found >= 0) {
            if (lookedUp.size() >= 8)
                lookedUp.erase(lookedUp.begin());
            lookedUp.emplace_back(rowid, found);
        }
        return found;
    }
    mutable std::vector<std::pair<qint64, int>> lookedUp;

    int positionOf(qint64 rowid) const
    {
        if (computed)
            return (rowid >= 1 && rowid <= qint64(rows.size())) ? int(rowid - 1) : -1;
        if (placesByLooking()) {
            posMap.clear();
            posMapValid = false;
            return lookUpPosition(rowid);
        }
        if (!posMapValid) {
            posMap.clear();
            posMap.expect(size_t(size()));
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i] != kDeleted)
                    posMap.add(keys[i], int(i));
            const int start = tailStart();
            for (size_t i = 0; i < tail.size(); ++i)
                posMap.add(tail[i], start + int(i));
            for (size_t i = 0; i < ahead.size(); ++i)
                posMap.add(ahead[i], aheadStart + int(i));
            const int addedAt = int(keys.size()) + unread;
            for (size_t i = 0; i < added.size(); ++i)
                if (added[i] != kDeleted)
                    posMap.add(added[i], addedAt + int(i));
            posMapValid = true;
        }
        return posMap.find(rowid);
    }

    // The same, reading the rest of the keyset while the row is not found.
    int positionReading(qint64 rowid)
    {
        int p = positionOf(rowid);
        size_t looked = keys.size();  // read rows looked through
        while (p < 0 && cursor && !computed) {
            readMore(std::max(keysetChunk, int(keys.size())));
            // Where the set looks rows up by looking through its keyset,
            // only the rows just read are new to look through.
            p = placesByLooking() && keys.size() >= looked ? lookUpPosition(rowid, looked) : positionOf(rowid);
            looked = keys.size();
        }
        return p;
    }

    void setPos(int p)
    {
        const int n = size();
        pos = p;
        curLoaded = false;
        curDeleted = false;
        if (p < 0) {
            pos = -1;
            cur = 0;
        } else if (p >= n) {
            pos = n;
            cur = 0;
        } else {
            cur = computed ? qint64(p) + 1 : keyAt(p);
        }
    }

    void cancelPending()
    {
        mode = ::EditMode::None;
        editValues.clear();
        dirty.clear();
    }

    bool hasCurrent() const { return cur != 0 && !curDeleted; }

    const QVariantList& current() const
    {
        if (!hasCurrent()) {
            if (curDeleted)
                raise(vberr::RecordDeleted);
            raise(vberr::NoCurrentRecord);
        }
        if (!curLoaded) {
            if (computed) {
                curValues = rows[size_t(cur - 1)];
                curMissing = false;
            } else if (forwardOnly) {
                curValues = forwardValues();
                curMissing = false;
            } else {
                curValues = pos >= 0 ? const_cast<RecordsetData*>(this)->fetchAt(pos, cur, curMissing)
                                     : fetch(cur, curMissing);
            }
            curLoaded = true;
        }
        if (curMissing)
            raise(vberr::RecordDeleted);
        return curValues;
    }

    QVariantList fetch(qint64 rowid, bool& missing) const
    {
        dao::UserQueryScope userQuery(conn->db(), untrusted);
        QVariantList out;
        if (!fetchStmt)
            fetchStmt = conn->cached(fetchSql);
        StatementScope scope(conn->db(), fetchStmt, conn->path());
        sqlite3_stmt* st = scope.get();
        sqlite3_bind_int64(st, 1, rowid);
        switch (scope.StepOrTooLong()) {
        case StatementScope::Stepped::Row:
            readRow(st, 0, out);
            missing = false;
            break;
        case StatementScope::Stepped::Done:
            missing = true;
            break;
        case StatementScope::Stepped::TooLong:
            return boundedRow(rowid, missing);
        }
        return out;
    }

    // The values of the set's fields from a stepped statement, the first
    // from column `first`: the one place where a set turns columns into
    // values. A text or blob that the query builds (a field with no column of
    // the table behind it) longer than dao::LongValuePrefix is cut to it.
    void readRow(sqlite3_stmt* st, int first, QVariantList& row) const;
    QVariant readValue(sqlite3_stmt* st, int column, int field) const;
    // The same for a value the statement builds (a field of no column), read
    // by any thread: a text or blob longer than dao::LongValuePrefix is cut.
    static QVariant readBuiltValue(sqlite3_stmt* st, int column, FieldType type, bool typeKnown, const QString& path);
    // A computed set's rows read on a handle of their own (see setupSql);
    // false when the file cannot be read so.
    bool readComputedApart(const QByteArray& sql, size_t rowLimit, size_t byteLimit);
    // The same for loadKeys: nothing when the file cannot be read so.
    std::optional<bool> loadKeysApart(int probe);
    // The row by its rowid, when the statement that reads it whole fails for
    // a stored value longer than the file's handles load: such a value as its
    // first dao::LongValuePrefix bytes (the user is told once), the other
    // fields as they are. A field the query computes from it fails.
    QVariantList boundedRow(qint64 rowid, bool& missing) const;
    // The first bytes of a stored text, as text.
    QString storedText(const QByteArray& bytes) const;
    // The text encoding of the file ("UTF-8", "UTF-16le", "UTF-16be").
    QByteArray fileEncoding() const;

    // Field positions by the names asked for (as spelled), so a walk that
    // reads fields by name compares each name once.
    mutable QHash<QString, int> columnsAsked;

    int column(const QString& name) const
    {
        const auto known = columnsAsked.constFind(name);
        if (known != columnsAsked.constEnd())
            return *known;
        int found = -1;
        for (int i = 0; i < names.size() && found < 0; ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        if (columnsAsked.size() < 256)
            columnsAsked.insert(name, found);
        return found;
    }

    int columnOrRaise(const QString& name) const
    {
        const int i = column(name);
        if (i < 0)
            raise(vberr::ItemNotFound, QStringLiteral("Item '%1' not found in this collection.").arg(name));
        return i;
    }

    void checkPosition(int i) const
    {
        if (i < 0 || i >= names.size())
            raise(vberr::ItemNotFound);
    }

    void checkUpdatable() const
    {
        // A change on its own goes only into the file that was opened (a
        // transaction checks it as it begins).
        if (!readOnly && !computed && conn->txLevel == 0)
            conn->checkAtPath();
        if (readOnly || computed)
            raise(vberr::ReadOnlyObject);
        if (conn->readOnly())
            conn->refuseWrite();
    }

    // Moves forward (step 1) or backward (-1) from position p to the next live row.
    int live(int p, int step)
    {
        if (computed)
            return p;
        while (p >= 0 && p < size() && keyAt(p) == kDeleted)
            p += step;
        return p;
    }

    // Whether a statement reads the table row by row in the order of an
    // index that does not hold the columns it needs: every row is then
    // fetched from the table out of its stored order, which costs far more
    // than reading the table in stored order.
    bool walksRowsInOrder(sqlite3_stmt* st) const
    {
        bool walks = false;
        sqlite3_stmt* plan = nullptr;
        const QByteArray q = QByteArray("EXPLAIN QUERY PLAN ") + sqlite3_sql(st);
        if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &plan, nullptr) != SQLITE_OK) {
            sqlite3_finalize(plan);
            return walks;
        }
        StatementScope steps(conn->db(), plan, conn->path(), StatementScope::End::Finalize);
        while (!walks && steps.Step()) {
            const QByteArray step(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
            walks = step.startsWith("SCAN ") && step.contains(" USING INDEX ");
        }
        return walks;
    }

    // A forward-only set: runs its statement and stands on the first row.
    void startForward();
    // A forward-only set: moves to the next row, or past the last.
    void forwardNext();
    // A forward-only set: reads the next batch of rows, as stored.
    void readForwardBatch();
    // A forward-only set: the current row's values as QVariants.
    QVariantList forwardValues() const;
    // The value of field i of the current row as stored (see Recordset::Stored).
    dao::StoredValue stored(int i) const;
    // A walk (walkColumns set) over a table's columns: the select list that
    // reads them and, per field, its column in the table; false (nothing
    // changed) when the set is no such walk.
    bool walkList(QString& list, QList<int>& base) const;
    // A forward-only set whose statement met a value too long to load: goes
    // on by rowids from where it stopped.
    void forwardByRowid();
    // Refuses what a forward-only set cannot do (3251).
    void refuseForward() const
    {
        if (forwardOnly)
            raise(vberr::NotSupported, QStringLiteral("Operation is not supported for this type of object."));
    }

    // The row at position p (whose rowid is rowid): from the block read
    // ahead when the set is walked front to back, else by its own look-up.
    QVariantList fetchAt(int p, qint64 rowid, bool& missing);
    // Reads the rows at positions from p on into the block.
    void readBlock(int p);
    bool blockHolds(int p, qint64 rowid) const;
    // After a write through this set: the rows of the block stay good when
    // the write changed the one row (and nothing else changed the file).
    void wroteRow(qint64 rowid, qint64 changesBefore);
    // FindFirst/FindNext for a criteria no index serves in the set's order:
    // positions from `from` on are checked in growing blocks, so an early
    // match costs little; false (nothing decided) once the blocks have
    // looked at a share of the set without a match, or the block cannot be
    // checked: the caller then looks at every row at once.
    bool scansWholeTable(const QString& criteria, const QString& crit);
    // A match of an ordered find (`found` on its row: the rowid, then the
    // order terms) that the keyset's cursor has not read yet, placed without
    // waiting for it: its position from the rows counted after it, and the
    // rows around it read ahead. Returns the position, or -1 (nothing
    // changed) when it cannot be placed so.
    int placeAhead(qint64 rowid, sqlite3_stmt* found);
    // The count of the set for its cursor that marks places over it for
    // placeAhead (see PlaceMarks), where it can place rows ahead; none
    // otherwise.
    KeysetCursor::Counter placesCounter();
    // The same for a match the keyset's reader thread has read already
    // though the set has not taken it: its position, and the rows around it,
    // come from the rows read so far (nothing is taken or waited for).
    int placeRead(qint64 rowid);
    bool findInBlocks(const QString& criteria, const QString& crit, const QVariantList& findParams, int from,
                      int& found);

    QVariant convert(int i, QVariant v) const;
    void cutOrderAtUniqueKey(const dao::SelectShape& shape, bool star, QString& rest);
    void setupTable(const QString& name);
    void setupSql(const QString& source);
    void seekTable(const QString& op, const QVariantList& keys);
    bool find(const QString& criteria, const QVariantList& findParams, int from, int direction);
};
