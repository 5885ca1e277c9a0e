#include "platform/dao/recordset.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/keyset_cursor.h"
#include "platform/dao/position_map.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr qint64 kDeleted = std::numeric_limits<qint64>::min();
constexpr int kUnknown = -2;

// Rows of a keyset read at open (a grid's first page), and at least as many
// per later step.
int keysetChunk = 64;

QString unbracket(QString s)
{
    s = s.trimmed();
    if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']')))
        s = s.mid(1, s.size() - 2);
    else if (s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

// A plain column reference ("Name", "[P/T]", "Cards.Name") to a field name.
QString plainColumn(const QString& item)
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
QStringList splitOrderList(const QString& list)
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
QString withoutDirection(const QString& term)
{
    QString t = term.trimmed();
    for (const QLatin1String dir : {QLatin1String(" ASC"), QLatin1String(" DESC")})
        if (t.endsWith(dir, Qt::CaseInsensitive))
            return t.left(t.size() - dir.size()).trimmed();
    return t;
}

[[noreturn]] void raise(int n, const QString& t = {})
{
    dao::raise(n, t);
}

} // namespace

struct RecordsetData {
    std::shared_ptr<DaoConnection> conn;
    QString source;
    RecordsetType type = RecordsetType::Dynaset;
    int options = 0;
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

    // Row source.
    bool computed = false;
    std::vector<QVariantList> rows; // computed rows
    QString sql;                    // translated SQL of the set
    QString keysetSql;
    QString countSql;               // counts the keyset's rows; "" when it must be read at once
    QString fetchSql;               // SELECT <list> FROM table WHERE rowid = ?1
    mutable sqlite3_stmt* fetchStmt = nullptr;   // owned by the connection
    QString orderClause;            // the set's ORDER BY, for ordered finds
    QString selectList = QStringLiteral("*");  // the set's columns, as SQL
    QStringList orderTerms;
    bool orderUnique = false;       // the order terms end with a unique key: no two rows tie
    QHash<int, sqlite3_stmt*> seekStmts; // owned by the connection
    QList<bool> indexKeyIsText;
    QHash<QString, QString> translatedCriteria;
    QHash<QString, sqlite3_stmt*> orderedFinds;  // criteria -> statement owned by the connection
    QSet<QString> unservedFinds;                 // criteria whose matches are found in stored order
    // The keyset: the rows read so far in keys; while a cursor still reads
    // it, `unread` rows follow that are not known yet, then the rows added
    // through the set meanwhile (`added`). Once the cursor is done the added
    // rows move to the end of keys.
    std::vector<qint64> keys;
    std::vector<qint64> added;
    std::unordered_set<qint64> addedIds;
    int unread = 0;
    std::shared_ptr<KeysetCursor> cursor;
    bool keysLoaded = false;
    int deleted = 0;
    mutable PositionMap posMap;
    mutable bool posMapValid = false;

    // Current row.
    int pos = -1;          // -1 BOF; size EOF; kUnknown when known by rowid only
    qint64 cur = 0;        // rowid (or pos+1 for computed) of the current row; 0 none
    bool curDeleted = false;
    mutable QVariantList curValues;
    mutable bool curLoaded = false;
    mutable bool curMissing = false;

    // Editing.
    ::EditMode mode = ::EditMode::None;
    QVariantList editValues;
    std::vector<bool> dirty;
    Bookmark lastModified = NoBookmark;
    QHash<quint64, QString> insertSql;

    // Index and finds.
    QString index;
    QStringList indexFields;
    bool noMatch = false;
    QString lastFindSql;
    sqlite3_stmt* lastFindStmt = nullptr;  // of an ordered find; owned by the connection
    // The file's state when the keyset was read: while it holds, the keyset
    // is in the order of its ORDER BY.
    qint64 keysDataVersion = -1;
    qint64 keysTotalChanges = -1;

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

    void dropCursor()
    {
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
        if (countSql.isEmpty() || !KeysetCursor::possible(*conn)) {
            loadKeys();
            return;
        }
        if (loadKeys(keysetChunk + 1))
            return;
        // The file's state as the cursor's transaction starts (or later): a
        // change after it shows in these counters.
        const qint64 changes = sqlite3_total_changes64(conn->db());
        const qint64 version = dataVersion();
        cursor = KeysetCursor::start(*conn, keysetSql, countSql, params);
        if (!cursor) {
            loadKeys();
            return;
        }
        unread = int(std::min<qint64>(cursor->count(), std::numeric_limits<int>::max() / 2));
        keysLoaded = true;
        keysTotalChanges = changes;
        keysDataVersion = version;
        readMore(keysetChunk);
    }

    // Reads at least n more rows of the keyset (fewer at its end).
    void readMore(int n)
    {
        if (!cursor)
            return;
        const size_t before = keys.size();
        const int addedAt = int(before) + unread;
        bool more = false;
        try {
            more = cursor->read(n, keys);
        } catch (...) {
            keys.resize(before);
            dropCursor();
            throw;
        }
        // A row added through the set may have taken the rowid of a row that
        // was deleted after the set was opened: it stays where it was added.
        if (!added.empty()) {
            size_t w = before;
            for (size_t i = before; i < keys.size(); ++i) {
                if (!addedIds.contains(keys[i]))
                    keys[w++] = keys[i];
                else
                    --unread;
            }
            keys.resize(w);
        }
        unread = std::max(0, unread - int(keys.size() - before));
        if (!more)
            unread = 0;
        if (posMapValid)
            for (size_t i = before; i < keys.size(); ++i)
                posMap.add(keys[i], int(i));
        if (int(keys.size()) + unread != addedAt)
            posMapValid = false;  // the count did not match: the added rows moved
        if (!more) {
            // Done: the rows added meanwhile follow the rows read.
            cursor.reset();
            keys.insert(keys.end(), added.begin(), added.end());
            added.clear();
            addedIds.clear();
        }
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
    qint64& keyAt(int p)
    {
        loadTo(p);
        if (p < int(keys.size()))
            return keys[size_t(p)];
        return added[size_t(p - int(keys.size()) - unread)];
    }

    // Reads the whole keyset now, on the set's own connection. With a
    // probe, stops after that many rows when the set is larger and its rows
    // stream without sorting all of them first (the keyset is then better
    // read in chunks), and returns false (keys are left empty).
    bool loadKeys(int probe = 0)
    {
        dropCursor();
        keys.clear();
        deleted = 0;
        posMapValid = false;
        sqlite3_stmt* st = nullptr;
        const QByteArray q = keysetSql.toUtf8();
        int rc = sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            conn->fail(rc);
        }
        DaoConnection::bindValues(st, params);
        keys.reserve(probe > 0 ? size_t(probe) : 1024);
        while ((probe <= 0 || int(keys.size()) < probe) && (rc = sqlite3_step(st)) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        if (probe > 0 && int(keys.size()) >= probe) {
            if (!sortsWholeSet()) {
                sqlite3_finalize(st);
                keys.clear();
                return false;
            }
            // The order is already made: the rest comes at little cost.
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                keys.push_back(sqlite3_column_int64(st, 0));
        }
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(conn->db());
            sqlite3_finalize(st);
            dao::raiseSqlite(conn->db(), ext, conn->path());
        }
        sqlite3_finalize(st);
        keysLoaded = true;
        keysTotalChanges = sqlite3_total_changes64(conn->db());
        keysDataVersion = dataVersion();
        return true;
    }

    // Whether the keyset query sorts all its rows before giving the first.
    bool sortsWholeSet() const
    {
        bool whole = false;
        sqlite3_stmt* st = nullptr;
        const QByteArray q = (QStringLiteral("EXPLAIN QUERY PLAN ") + keysetSql).toUtf8();
        if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, nullptr) == SQLITE_OK) {
            while (!whole && sqlite3_step(st) == SQLITE_ROW)
                whole = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)), "USE TEMP B-TREE FOR ORDER BY") == 0;
        }
        sqlite3_finalize(st);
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
        std::erase(keys, kDeleted);
        std::erase(added, kDeleted);
        deleted = 0;
        posMapValid = false;
        pos = newPos;
    }

    int positionOf(qint64 rowid) const
    {
        if (computed)
            return (rowid >= 1 && rowid <= qint64(rows.size())) ? int(rowid - 1) : -1;
        if (!posMapValid) {
            posMap.clear();
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i] != kDeleted)
                    posMap.add(keys[i], int(i));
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
        while (p < 0 && cursor && !computed) {
            readMore(std::max(keysetChunk, int(keys.size())));
            p = positionOf(rowid);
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
            } else {
                curValues = fetch(cur, curMissing);
            }
            curLoaded = true;
        }
        if (curMissing)
            raise(vberr::RecordDeleted);
        return curValues;
    }

    QVariantList fetch(qint64 rowid, bool& missing) const
    {
        QVariantList out;
        if (!fetchStmt)
            fetchStmt = conn->cached(fetchSql);
        sqlite3_stmt* st = fetchStmt;
        sqlite3_bind_int64(st, 1, rowid);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const int n = int(fields.size());
            out.reserve(n);
            for (int i = 0; i < n; ++i)
                out.append(DaoConnection::columnValue(st, i, fields[i].Type, typeKnown[i]));
            missing = false;
        } else {
            missing = true;
            if (rc != SQLITE_DONE) {
                const int ext = sqlite3_extended_errcode(conn->db());
                sqlite3_reset(st);
                dao::raiseSqlite(conn->db(), ext, conn->path());
            }
        }
        sqlite3_reset(st);
        return out;
    }

    int column(const QString& name) const
    {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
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
        if (readOnly || computed || conn->readOnly())
            raise(vberr::ReadOnlyObject);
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
        if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &plan, nullptr) == SQLITE_OK) {
            while (!walks && sqlite3_step(plan) == SQLITE_ROW) {
                const QByteArray step(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
                walks = step.startsWith("SCAN ") && step.contains(" USING INDEX ");
            }
        }
        sqlite3_finalize(plan);
        return walks;
    }

    QVariant convert(int i, const QVariant& v) const;
    void cutOrderAtUniqueKey(const dao::SelectShape& shape, bool star, QString& rest);
    void setupTable(const QString& name);
    void setupSql(const QString& source);
    void seekTable(const QString& op, const QVariantList& keys);
    bool find(const QString& criteria, const QVariantList& findParams, int from, int direction);
};

void RecordsetData::setupTable(const QString& name)
{
    const TableDef* t = conn->table(name);
    if (!t)
        raise(vberr::TableNotFound, QStringLiteral("The input table or query '%1' cannot be found.").arg(name));
    def = *t;
    table = def.Name;
    for (int i = 0; i < def.Fields.size(); ++i) {
        names << def.Fields[i].Name;
        fields << def.Fields[i];
        typeKnown << true;
        baseColumn << i;
    }
    fetchSql = QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(dao::quoteIdent(table));
    keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(dao::quoteIdent(table));
    countSql = QStringLiteral("SELECT count(*) FROM %1").arg(dao::quoteIdent(table));
    orderClause = QStringLiteral("ORDER BY rowid");
    orderTerms = QStringList{QStringLiteral("rowid")};
    orderUnique = true;
}

// Once the order terms name every field of a unique key that holds no Null,
// no two rows tie on them and the terms after them cannot change the order:
// they are dropped, so an index that serves the terms up to the key gives
// the rows in order without sorting them.
void RecordsetData::cutOrderAtUniqueKey(const dao::SelectShape& shape, bool star, QString& rest)
{
    if (!shape.hasOrderBy || orderClause.contains(QLatin1Char('?')))
        return;
    // Terms must name the table's columns, not names given in the select list.
    if (!star)
        for (const QString& item : shape.items)
            if (def.FieldIndex(plainColumn(item)) < 0)
                return;
    QList<QStringList> keys;
    for (const IndexDef& index : std::as_const(def.Indexes)) {
        if (!index.Primary && !index.Unique)
            continue;
        const QStringList fields = index.FieldList();
        bool noNull = index.Primary;
        if (!noNull) {
            noNull = true;
            for (const QString& f : fields) {
                const int b = def.FieldIndex(f);
                noNull = noNull && b >= 0 && def.Fields[b].Required;
            }
        }
        if (noNull && !fields.isEmpty())
            keys << fields;
    }
    if (keys.isEmpty())
        return;
    static const QLatin1String orderBy("ORDER BY");
    QString list = orderClause.trimmed();
    if (!list.startsWith(orderBy, Qt::CaseInsensitive))
        return;
    list = list.mid(orderBy.size());
    const QStringList terms = splitOrderList(list);
    QStringList seen;
    for (int i = 0; i < terms.size(); ++i) {
        const QString col = plainColumn(withoutDirection(terms[i]));
        if (!col.isEmpty() && def.FieldIndex(col) >= 0)
            seen << col;
        for (const QStringList& key : std::as_const(keys)) {
            bool all = true;
            for (const QString& f : key)
                all = all && seen.contains(f, Qt::CaseInsensitive);
            if (!all)
                continue;
            orderUnique = true;
            if (i + 1 == terms.size())
                return;  // nothing follows the key
            const QStringList kept = terms.mid(0, i + 1);
            const int end = shape.limitAt >= 0 ? shape.limitAt : int(rest.size());
            orderClause = orderBy + QLatin1Char(' ') + kept.join(QStringLiteral(", "));
            rest = rest.left(shape.orderAt) + orderClause + QLatin1Char(' ') + rest.mid(end);
            orderTerms.clear();
            for (const QString& t : kept)
                orderTerms << withoutDirection(t);
            return;
        }
    }
}

void RecordsetData::setupSql(const QString& src)
{
    sql = TranslateJetSql(src);
    const dao::SelectShape shape = dao::analyzeSelect(sql);
    const TableDef* t = shape.simple ? conn->table(shape.table) : nullptr;
    if (t) {
        def = *t;
        table = def.Name;
        const QString qt = dao::quoteIdent(table);
        const bool star = shape.items.size() == 1
                          && (shape.items.first() == QLatin1String("*") || shape.items.first().endsWith(QLatin1String(".*")));
        const QString list = star ? QStringLiteral("*") : shape.selectList;
        selectList = star ? qt + QStringLiteral(".*") : shape.selectList;
        fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid = ?1").arg(list, qt);
        // Without an order of its own the set lists rows in stored order.
        QString rest = shape.rest;
        if (!shape.hasOrderBy) {
            const int at = shape.limitAt >= 0 ? shape.limitAt : int(rest.size());
            rest.insert(at, QStringLiteral(" ORDER BY %1.rowid ").arg(qt));
            orderClause = QStringLiteral("ORDER BY %1.rowid").arg(qt);
            orderTerms = QStringList{qt + QStringLiteral(".rowid")};
            orderUnique = true;
        } else {
            const int end = shape.limitAt >= 0 ? shape.limitAt : int(shape.rest.size());
            orderClause = shape.rest.mid(shape.orderAt, end - shape.orderAt).trimmed();
            orderTerms = shape.orderTerms;
            orderUnique = false;
        }
        cutOrderAtUniqueKey(shape, star, rest);
        keysetSql = QStringLiteral("SELECT %1.rowid FROM %1 %2").arg(qt, rest);
        // The same rows without their order, to count them. A set with a
        // LIMIT is read at once (it is small, and its count needs the order).
        QString unordered;
        if (shape.limitAt < 0) {
            unordered = shape.rest;
            if (shape.hasOrderBy)
                unordered = shape.rest.left(shape.orderAt);
            if (orderClause.contains(QLatin1Char('?')))
                unordered.clear();  // keep the numbering of unnumbered parameters
            else if (unordered.trimmed().isEmpty())
                unordered = QStringLiteral(" ");
        }
        if (!unordered.isEmpty())
            countSql = QStringLiteral("SELECT count(*) FROM %1 %2").arg(qt, unordered);
        sqlite3_stmt* probe = nullptr;
        QByteArray q = keysetSql.toUtf8();
        if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &probe, nullptr) != SQLITE_OK) {
            // ORDER BY or WHERE names a column alias of the select list.
            sqlite3_finalize(probe);
            probe = nullptr;
            keysetSql = QStringLiteral("SELECT %1.rowid, %2 FROM %1 %3").arg(qt, list, rest);
            if (!unordered.isEmpty())
                countSql = QStringLiteral("SELECT count(*) FROM (SELECT %1.rowid, %2 FROM %1 %3)").arg(qt, list, unordered);
            q = keysetSql.toUtf8();
            if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &probe, nullptr) != SQLITE_OK) {
                const int ext = sqlite3_extended_errcode(conn->db());
                sqlite3_finalize(probe);
                dao::raiseSqlite(conn->db(), ext, conn->path());
            }
        }
        sqlite3_finalize(probe);
        // Columns: from the fetch statement.
        sqlite3_stmt* st = conn->cached(fetchSql);
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
            int base = -1;
            if (star) {
                base = i;
            } else {
                const QString item = shape.items.value(i);
                const QString col = plainColumn(item);
                if (!col.isEmpty()) {
                    const int b = def.FieldIndex(col);
                    if (b >= 0 && def.Fields[b].Name.compare(name, Qt::CaseInsensitive) == 0)
                        base = b;
                }
            }
            names << name;
            if (base >= 0) {
                FieldDef f = def.Fields[base];
                f.Name = name;
                fields << f;
                typeKnown << true;
            } else {
                const char* decl = sqlite3_column_decltype(st, i);
                fields << dao::fieldFromDecl(name, decl ? QString::fromUtf8(decl) : QString());
                typeKnown << (decl != nullptr);
            }
            baseColumn << base;
        }
        return;
    }
    // A computed set: run it now and keep its rows.
    computed = true;
    readOnly = true;
    sqlite3_stmt* st = nullptr;
    const QByteArray q = sql.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, &tail);
    if (rc != SQLITE_OK) {
        const int ext = sqlite3_extended_errcode(conn->db());
        sqlite3_finalize(st);
        dao::raiseSqlite(conn->db(), ext, conn->path());
    }
    if (!st)
        raise(vberr::SyntaxInExpression, QStringLiteral("Syntax error in query: the SQL text is empty."));
    DaoConnection::bindValues(st, params);
    if (sqlite3_column_count(st) == 0) {
        sqlite3_finalize(st);
        raise(3219, QStringLiteral("Invalid operation: not a query that returns rows."));
    }
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* decl = sqlite3_column_decltype(st, i);
        names << name;
        fields << dao::fieldFromDecl(name, decl ? QString::fromUtf8(decl) : QString());
        typeKnown << (decl != nullptr);
        baseColumn << -1;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(DaoConnection::columnValue(st, i, fields[i].Type, typeKnown[i]));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(conn->db());
        sqlite3_finalize(st);
        dao::raiseSqlite(conn->db(), ext, conn->path());
    }
    sqlite3_finalize(st);
}

QVariant RecordsetData::convert(int i, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const FieldDef& f = fields[i];
    auto number = [&](double& out) {
        switch (v.typeId()) {
        case QMetaType::Bool:
            out = v.toBool() ? -1 : 0;
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Long:
            out = v.toDouble();
            return;
        default: {
            bool ok = false;
            const QString s = v.toString().trimmed();
            out = s.toDouble(&ok);
            if (!ok)
                raise(vberr::TypeMismatch);
        }
        }
    };
    switch (f.Type) {
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Byte:
    case FieldType::Boolean: {
        double d;
        number(d);
        const double r = vb::RoundHalfEven(d);
        double lo = -32768, hi = 32767;
        if (f.Type == FieldType::Long) {
            lo = -2147483648.0;
            hi = 2147483647.0;
        } else if (f.Type == FieldType::Byte) {
            lo = 0;
            hi = 255;
        } else if (f.Type == FieldType::Boolean) {
            return QVariant(r != 0 ? -1 : 0);
        }
        if (!(r >= lo && r <= hi))
            raise(vberr::Overflow);
        return QVariant(int(r));
    }
    case FieldType::Currency: {
        double d;
        number(d);
        if (!std::isfinite(d) || std::fabs(d) > 922337203685477.0)
            raise(vberr::Overflow);
        return QVariant(std::round(d * 10000.0) / 10000.0);
    }
    case FieldType::Double:
    case FieldType::Single: {
        double d;
        number(d);
        return QVariant(d);
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        const QString s = v.toString().trimmed();
        for (const char* fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "M/d/yyyy H:mm:ss", "M/d/yyyy"}) {
            QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
            if (dt.isValid())
                return dt;
        }
        raise(vberr::TypeMismatch);
    }
    case FieldType::Text: {
        const QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString();
        if (f.Size > 0 && s.size() > f.Size)
            raise(vberr::FieldTooSmall);
        return s;
    }
    case FieldType::Memo:
        return v.toString();
    }
    return v;
}

void RecordsetData::seekTable(const QString& op, const QVariantList& keyValues)
{
    if (type != RecordsetType::Table)
        raise(vberr::NotSupported);
    if (indexFields.isEmpty())
        raise(3019, QStringLiteral("Operation invalid without a current index."));
    if (keyValues.isEmpty() || keyValues.size() > indexFields.size())
        raise(3001, QStringLiteral("Invalid argument: wrong number of key values."));
    const QString o = op.trimmed();
    if (o != QLatin1String("=") && o != QLatin1String(">=") && o != QLatin1String(">") && o != QLatin1String("<=")
        && o != QLatin1String("<"))
        raise(3001, QStringLiteral("Invalid argument: unknown comparison '%1'.").arg(op));
    cancelPending();
    const int n = int(keyValues.size());
    static const QStringList ops = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"), QStringLiteral("<="),
                                    QStringLiteral("<")};
    const int opIndex = int(ops.indexOf(o));
    const bool backward = o.startsWith(QLatin1Char('<'));
    sqlite3_stmt* st = seekStmts.value(opIndex * 16 + n, nullptr);
    if (!st) {
        QStringList cols, params, order;
        for (int i = 0; i < n; ++i) {
            cols << dao::quoteIdent(indexFields[i]);
            params << QStringLiteral("?%1").arg(i + 1);
        }
        for (const QString& f : std::as_const(indexFields))
            order << dao::quoteIdent(f) + (backward ? QStringLiteral(" DESC") : QString());
        order << (backward ? QStringLiteral("rowid DESC") : QStringLiteral("rowid"));
        const QString lhs = n == 1 ? cols.first() : QLatin1Char('(') + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        const QString rhs = n == 1 ? params.first() : QLatin1Char('(') + params.join(QStringLiteral(", ")) + QLatin1Char(')');
        // The row comes with the look-up: a seek is usually followed by reading it.
        const QString q = QStringLiteral("SELECT rowid, * FROM %1 WHERE %2 %3 %4 ORDER BY %5 LIMIT 1")
                              .arg(dao::quoteIdent(table), lhs, o, rhs, order.join(QStringLiteral(", ")));
        st = conn->cached(q);
        seekStmts.insert(opIndex * 16 + n, st);
    } else {
        sqlite3_reset(st);
    }
    for (int i = 0; i < n; ++i) {
        // Keys are compared as the field's own type.
        const QVariant& k = keyValues[i];
        if (indexKeyIsText.value(i) && !k.isNull() && k.typeId() != QMetaType::QString)
            DaoConnection::bindValue(st, i + 1, k.toString());
        else
            DaoConnection::bindValue(st, i + 1, k);
    }
    const int rc = sqlite3_step(st);
    curLoaded = false;
    curDeleted = false;
    if (rc == SQLITE_ROW) {
        cur = sqlite3_column_int64(st, 0);
        const int nf = int(fields.size());
        curValues.clear();
        curValues.reserve(nf);
        for (int i = 0; i < nf; ++i)
            curValues.append(DaoConnection::columnValue(st, i + 1, fields[i].Type, true));
        curLoaded = true;
        curMissing = false;
        sqlite3_reset(st);
        noMatch = false;
        pos = keysLoaded ? positionOf(cur) : kUnknown;
        if (pos == -1)
            pos = kUnknown;
        return;
    }
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(conn->db());
        sqlite3_reset(st);
        dao::raiseSqlite(conn->db(), ext, conn->path());
    }
    sqlite3_reset(st);
    noMatch = true;
    cur = 0;
    pos = kUnknown;
}

namespace {

// One value of a sort key, as read from a statement.
struct KeyPart {
    int type = SQLITE_NULL;
    double number = 0;
    QByteArray text;
};

void readKey(sqlite3_stmt* st, int first, int count, std::vector<KeyPart>& key)
{
    key.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        KeyPart& k = key[size_t(i)];
        k.type = sqlite3_column_type(st, first + i);
        if (k.type == SQLITE_INTEGER || k.type == SQLITE_FLOAT)
            k.number = sqlite3_column_double(st, first + i);
        else if (k.type != SQLITE_NULL)
            k.text = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, first + i)), sqlite3_column_bytes(st, first + i));
    }
}

// Whether two sort keys may be equal for the set's ORDER BY: a conservative
// tie test (text equal without regard to ASCII case, numbers by value).
bool mayTie(const std::vector<KeyPart>& a, const std::vector<KeyPart>& b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        const KeyPart& x = a[i];
        const KeyPart& y = b[i];
        const bool xn = x.type == SQLITE_INTEGER || x.type == SQLITE_FLOAT;
        const bool yn = y.type == SQLITE_INTEGER || y.type == SQLITE_FLOAT;
        if (x.type == SQLITE_NULL || y.type == SQLITE_NULL) {
            if (x.type != y.type)
                return false;
        } else if (xn || yn) {
            if (xn != yn || x.number != y.number)
                return false;
        } else if (x.text.size() != y.text.size() || qstrnicmp(x.text.constData(), y.text.constData(), x.text.size()) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool RecordsetData::find(const QString& criteria, const QVariantList& findParams, int from, int direction)
{
    if (type == RecordsetType::Table)
        raise(vberr::NotSupported);
    // Once rows were added or changed, the keyset may no longer follow its
    // order: then every match is looked at.
    // (A criteria no index serves is looked for in stored order: see below.)
    const bool ordered = !computed && direction > 0 && !orderClause.isEmpty() && keysetInOrder()
                         && !unservedFinds.contains(criteria);
    sqlite3_stmt* st = ordered ? orderedFinds.value(criteria, nullptr) : nullptr;
    QString crit;
    if (!st) {
        auto tc = translatedCriteria.find(criteria);
        if (tc == translatedCriteria.end()) {
            if (translatedCriteria.size() > 64)
                translatedCriteria.clear();
            tc = translatedCriteria.insert(criteria, TranslateJetSql(criteria));
        }
        crit = *tc;
        if (crit.trimmed().isEmpty())
            raise(vberr::SyntaxInExpression, QStringLiteral("Syntax error in the find criteria (empty)."));
    }
    cancelPending();
    int best = -1;
    if (ordered) {
        // Matches in the set's own order: the first match at or after the
        // start wins, once the rows that tie with it on the sort key are seen.
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        } else {
            // Only the key columns, so an index that serves the criteria and
            // the order answers it without reading the rows.
            const QString sql = QStringLiteral("SELECT %1.rowid, %2 FROM %1 WHERE %3 %4")
                                    .arg(dao::quoteIdent(table), orderTerms.join(QStringLiteral(", ")), crit, orderClause);
            st = conn->tryCached(sql);
            if (st && walksRowsInOrder(st)) {
                st = nullptr;  // no index serves the criteria: look at every match below
                if (unservedFinds.size() > 64)
                    unservedFinds.clear();
                unservedFinds.insert(criteria);
            }
            if (st) {
                if (orderedFinds.size() > 64)
                    orderedFinds.clear();
                orderedFinds.insert(criteria, st);
            }
        }
        lastFindStmt = st;
        int rc = SQLITE_OK;
        if (st) {
            DaoConnection::bindValues(st, findParams, 1);
            const int nk = int(orderTerms.size());
            std::vector<KeyPart> bestKey, key;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const qint64 id = sqlite3_column_int64(st, 0);
                if (!orderUnique) {
                    readKey(st, 1, nk, key);
                    if (best >= 0 && !mayTie(key, bestKey))
                        break;
                }
                // Matches come in the keyset's order: one not read yet is
                // found by reading the keyset as far as it.
                int p = -1;
                try {
                    p = positionReading(id);
                } catch (...) {
                    sqlite3_reset(st);  // ends the statement's read of the file
                    throw;
                }
                if (p >= from && (best < 0 || p < best)) {
                    if (best < 0)
                        bestKey.swap(key);
                    best = p;
                    if (orderUnique)
                        break;  // no row ties with it
                }
            }
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                const int ext = sqlite3_extended_errcode(conn->db());
                sqlite3_reset(st);
                dao::raiseSqlite(conn->db(), ext, conn->path());
            }
            // The statement's own transaction shows whether another handle
            // changed the file since the keyset was read.
            const bool stillInOrder = keysetInOrder();
            sqlite3_reset(st);
            if (!stillInOrder)
                return find(criteria, findParams, from, direction);
            noMatch = best < 0;
            if (best >= 0) {
                setPos(best);
            }
            return best >= 0;
        }
        // The order names something of the select list: search unordered.
    }
    // Every match is looked at: the whole keyset must be known.
    completeKeys();
    if (computed) {
        lastFindStmt = nullptr;
        lastFindSql = QStringLiteral("SELECT qv_pos FROM (SELECT row_number() OVER () AS qv_pos, * FROM (%1)) WHERE %2")
                          .arg(sql, crit);
    } else {
        lastFindStmt = nullptr;
        lastFindSql = QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(dao::quoteIdent(table), crit);
    }
    st = nullptr;
    const QByteArray q = lastFindSql.toUtf8();
    int rc = sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        const int ext = sqlite3_extended_errcode(conn->db());
        sqlite3_finalize(st);
        dao::raiseSqlite(conn->db(), ext, conn->path());
    }
    // A computed set's own parameters come first in the combined text.
    DaoConnection::bindValues(st, computed ? this->params + findParams : findParams);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(st, 0);
        const int p = positionOf(id);
        if (p < 0)
            continue;
        if (direction > 0 ? (p >= from && (best < 0 || p < best)) : (p <= from && p > best))
            best = p;
    }
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(conn->db());
        sqlite3_finalize(st);
        dao::raiseSqlite(conn->db(), ext, conn->path());
    }
    sqlite3_finalize(st);
    noMatch = best < 0;
    if (best >= 0)
        setPos(best);
    return best >= 0;
}

Recordset::Recordset(std::shared_ptr<DaoConnection> conn, const QString& source, RecordsetType type, int options,
                     const QVariantList& params)
    : d(std::make_unique<RecordsetData>())
{
    d->conn = std::move(conn);
    d->params = params;
    d->source = source;
    d->type = type;
    d->options = options;
    d->readOnly = (options & RecordsetOption::ReadOnly) || type == RecordsetType::Snapshot;
    d->ensureOpen();
    const QString name = unbracket(source);
    const bool isTable = !name.contains(QLatin1Char(' ')) && d->conn->table(name) != nullptr;
    if (type == RecordsetType::Table) {
        if (!isTable)
            raise(3219, QStringLiteral("Invalid operation: a table-type recordset needs a table name."));
        d->setupTable(name);
        // Positioned on the first row without reading the whole table.
        sqlite3_stmt* st = d->conn->cached(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1").arg(dao::quoteIdent(d->table)));
        if (sqlite3_step(st) == SQLITE_ROW) {
            d->cur = sqlite3_column_int64(st, 0);
            d->pos = 0;
        } else {
            d->cur = 0;
            d->pos = -1;
        }
        sqlite3_reset(st);
        return;
    }
    if (isTable)
        d->setupTable(name);
    else
        d->setupSql(source);
    if (!d->computed)
        d->startKeys();
    d->setPos(d->size() > 0 ? 0 : -1);
}

Recordset::~Recordset() = default;

RecordsetType Recordset::Type() const
{
    return d->type;
}

bool Recordset::Updatable() const
{
    return !(d->readOnly || d->computed || d->conn->readOnly());
}

void Recordset::Close()
{
    d->closed = true;
    d->dropCursor();
    d->keys.clear();
    d->keys.shrink_to_fit();
    d->rows.clear();
    d->posMap.clear();
}

void Recordset::Requery()
{
    d->ensureOpen();
    d->cancelPending();
    if (d->computed) {
        const QString src = d->source;
        d->names.clear();
        d->fields.clear();
        d->typeKnown.clear();
        d->baseColumn.clear();
        d->rows.clear();
        d->computed = false;
        d->setupSql(src);
    } else if (d->type == RecordsetType::Table) {
        d->loadKeys();
    } else {
        d->startKeys();
    }
    d->setPos(d->size() > 0 ? 0 : -1);
}

bool Recordset::Bof() const
{
    d->ensureOpen();
    if (d->pos == kUnknown)
        return false;
    if (d->type == RecordsetType::Table && !d->keysLoaded)
        return d->pos < 0;
    return d->pos < 0 || d->size() - d->deleted == 0;
}

bool Recordset::Eof() const
{
    d->ensureOpen();
    if (d->pos == kUnknown)
        return false;
    if (d->type == RecordsetType::Table && !d->keysLoaded)
        return d->pos < 0;  // an empty table: both BOF and EOF
    return d->pos >= d->size() || d->size() - d->deleted == 0;
}

void Recordset::MoveFirst()
{
    d->ensureOpen();
    d->cancelPending();
    d->ensureKeys();
    const int p = d->live(0, 1);
    if (p >= d->size())
        raise(vberr::NoCurrentRecord);
    d->setPos(p);
}

void Recordset::MoveLast()
{
    d->ensureOpen();
    d->cancelPending();
    d->ensureKeys();
    d->completeKeys();
    const int p = d->live(d->size() - 1, -1);
    if (p < 0)
        raise(vberr::NoCurrentRecord);
    d->setPos(p);
}

void Recordset::MoveNext()
{
    d->ensureOpen();
    d->cancelPending();
    d->ensureKeys();
    if (d->pos == kUnknown || (d->cur == 0 && d->pos >= 0 && d->pos < d->size() && !d->curDeleted))
        raise(vberr::NoCurrentRecord);
    if (d->pos >= d->size())
        raise(vberr::NoCurrentRecord);
    const bool onSuccessor = d->curDeleted && !d->computed && d->pos >= 0 && d->keyAt(d->pos) != kDeleted;
    d->setPos(d->live(onSuccessor ? d->pos : d->pos + 1, 1));
}

void Recordset::MovePrevious()
{
    d->ensureOpen();
    d->cancelPending();
    d->ensureKeys();
    if (d->pos == kUnknown || d->pos < 0)
        raise(vberr::NoCurrentRecord);
    const int p = d->live(d->pos - 1, -1);
    d->setPos(p);
}

void Recordset::Move(int rows)
{
    d->ensureOpen();
    d->cancelPending();
    d->ensureKeys();
    d->compact();
    if (d->pos == kUnknown || (d->cur == 0 && rows != 0 && d->pos >= 0 && d->pos < d->size()))
        raise(vberr::NoCurrentRecord);
    if (rows == 0) {
        if (!d->hasCurrent())
            raise(vberr::NoCurrentRecord);
        d->curLoaded = false;
        return;
    }
    d->setPos(d->pos + rows);
}

int Recordset::RecordCount() const
{
    d->ensureOpen();
    if (d->type == RecordsetType::Table && !d->keysLoaded) {
        sqlite3_stmt* st = d->conn->cached(QStringLiteral("SELECT count(*) FROM %1").arg(dao::quoteIdent(d->table)));
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        sqlite3_reset(st);
        return n;
    }
    return d->size() - d->deleted;
}

int Recordset::AbsolutePosition() const
{
    d->ensureOpen();
    d->ensureKeys();
    d->compact();
    if (!d->hasCurrent() || d->pos < 0 || d->pos >= d->size())
        return -1;
    return d->pos;
}

void Recordset::SetAbsolutePosition(int position)
{
    d->ensureOpen();
    d->cancelPending();
    d->ensureKeys();
    d->compact();
    if (position < 0 || position >= d->size())
        raise(3001, QStringLiteral("Invalid argument: position out of range."));
    d->setPos(position);
}

Bookmark Recordset::GetBookmark() const
{
    d->ensureOpen();
    if (!d->hasCurrent())
        raise(vberr::NoCurrentRecord);
    return d->cur;
}

void Recordset::SetBookmark(Bookmark bookmark)
{
    d->ensureOpen();
    d->cancelPending();
    d->ensureKeys();
    const int p = d->positionReading(bookmark);
    if (p < 0)
        raise(vberr::InvalidBookmark);
    d->setPos(p);
}

Bookmark Recordset::LastModified() const
{
    return d->lastModified;
}

int Recordset::FieldCount() const
{
    return int(d->names.size());
}

QString Recordset::FieldName(int position) const
{
    d->checkPosition(position);
    return d->names[position];
}

int Recordset::FieldIndex(const QString& name) const
{
    return d->column(name);
}

FieldDef Recordset::FieldInfo(int position) const
{
    d->checkPosition(position);
    return d->fields[position];
}

QVariant Recordset::Value(int position) const
{
    d->ensureOpen();
    d->checkPosition(position);
    if (d->mode != ::EditMode::None)
        return d->editValues[position];
    return d->current()[position];
}

QVariant Recordset::Value(const QString& name) const
{
    return Value(d->columnOrRaise(name));
}

void Recordset::SetValue(int position, const QVariant& value)
{
    d->ensureOpen();
    d->checkPosition(position);
    if (d->mode == ::EditMode::None)
        raise(vberr::UpdateWithoutEdit);
    if (d->baseColumn[position] < 0)
        raise(3164, QStringLiteral("Field cannot be updated."));
    d->editValues[position] = d->convert(position, value);
    d->dirty[size_t(position)] = true;
}

void Recordset::SetValue(const QString& name, const QVariant& value)
{
    SetValue(d->columnOrRaise(name), value);
}

void Recordset::AddNew()
{
    d->ensureOpen();
    d->checkUpdatable();
    d->cancelPending();
    d->mode = ::EditMode::Add;
    d->editValues.clear();
    d->editValues.reserve(d->fields.size());
    for (const FieldDef& f : std::as_const(d->fields))
        d->editValues.append(f.DefaultValue);
    d->dirty.assign(d->fields.size(), false);
}

void Recordset::Edit()
{
    d->ensureOpen();
    d->checkUpdatable();
    const QVariantList& values = d->current();
    d->mode = ::EditMode::InProgress;
    d->editValues = values;
    d->dirty.assign(d->fields.size(), false);
}

void Recordset::Update()
{
    d->ensureOpen();
    if (d->mode == ::EditMode::None)
        raise(vberr::UpdateWithoutEdit);
    sqlite3* db = d->conn->db();
    const QString qt = dao::quoteIdent(d->table);
    if (d->mode == ::EditMode::Add) {
        quint64 mask = 0;
        QVariantList values;
        QStringList cols, params;
        for (size_t i = 0; i < d->dirty.size(); ++i) {
            if (!d->dirty[i])
                continue;
            if (i < 64)
                mask |= quint64(1) << i;
            values.append(d->editValues[int(i)]);
        }
        QString sql;
        auto it = d->dirty.size() <= 64 ? d->insertSql.find(mask) : d->insertSql.end();
        if (it != d->insertSql.end()) {
            sql = *it;
        } else {
            for (size_t i = 0; i < d->dirty.size(); ++i) {
                if (!d->dirty[i])
                    continue;
                cols << dao::quoteIdent(d->def.Fields[d->baseColumn[int(i)]].Name);
                params << QStringLiteral("?%1").arg(params.size() + 1);
            }
            sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qt)
                                 : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(qt, cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
            if (d->dirty.size() <= 64)
                d->insertSql.insert(mask, sql);
        }
        sqlite3_stmt* st = d->conn->cached(sql);
        DaoConnection::bindValues(st, values);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(db);
            sqlite3_reset(st);
            dao::raiseSqlite(db, ext, d->conn->path());
        }
        sqlite3_reset(st);
        const qint64 rowid = sqlite3_last_insert_rowid(db);
        d->lastModified = rowid;
        if (d->type == RecordsetType::Table) {
            if (d->indexFields.isEmpty() && d->keysLoaded) {
                d->keys.push_back(rowid);
                if (d->posMapValid)
                    d->posMap.add(rowid, int(d->keys.size()) - 1);
            } else if (d->keysLoaded) {
                d->keysLoaded = false;
                d->posMapValid = false;
                if (d->pos != -1)
                    d->pos = kUnknown;
            }
        } else {
            // A row added through a dynaset joins it at the end (after the
            // rows of the keyset not read yet).
            const bool atEof = d->pos >= d->size();
            if (d->keysComplete()) {
                d->keys.push_back(rowid);
            } else {
                d->added.push_back(rowid);
                d->addedIds.insert(rowid);
            }
            if (d->posMapValid)
                d->posMap.add(rowid, d->size() - 1);
            if (atEof)
                d->pos = d->size();
        }
        d->cancelPending();
        return;
    }
    // Edit
    QStringList sets;
    QVariantList values;
    bool keyChanged = false;
    for (size_t i = 0; i < d->dirty.size(); ++i) {
        if (!d->dirty[i])
            continue;
        const QString name = d->def.Fields[d->baseColumn[int(i)]].Name;
        sets << QStringLiteral("%1 = ?%2").arg(dao::quoteIdent(name)).arg(sets.size() + 1);
        values.append(d->editValues[int(i)]);
        if (d->indexFields.contains(name, Qt::CaseInsensitive))
            keyChanged = true;
    }
    if (!sets.isEmpty()) {
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3").arg(qt, sets.join(QStringLiteral(", "))).arg(sets.size() + 1);
        sqlite3_stmt* st = d->conn->cached(sql);
        DaoConnection::bindValues(st, values);
        sqlite3_bind_int64(st, int(values.size()) + 1, d->cur);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(db);
            sqlite3_reset(st);
            dao::raiseSqlite(db, ext, d->conn->path());
        }
        sqlite3_reset(st);
        if (keyChanged && d->type == RecordsetType::Table && d->keysLoaded) {
            d->keysLoaded = false;
            d->posMapValid = false;
            d->pos = kUnknown;
        }
    }
    d->lastModified = d->cur;
    d->curLoaded = false;
    d->cancelPending();
}

void Recordset::CancelUpdate()
{
    d->ensureOpen();
    if (d->mode == ::EditMode::None)
        raise(vberr::UpdateWithoutEdit);
    d->cancelPending();
}

void Recordset::Delete()
{
    d->ensureOpen();
    d->checkUpdatable();
    if (!d->hasCurrent())
        raise(d->curDeleted ? vberr::RecordDeleted : vberr::NoCurrentRecord);
    d->cancelPending();
    d->ensureKeys();  // so the next move knows where the deleted row stood
    sqlite3_stmt* st = d->conn->cached(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(dao::quoteIdent(d->table)));
    sqlite3_bind_int64(st, 1, d->cur);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(d->conn->db());
        sqlite3_reset(st);
        dao::raiseSqlite(d->conn->db(), ext, d->conn->path());
    }
    sqlite3_reset(st);
    if (d->keysLoaded) {
        int p = d->pos;
        if (p == kUnknown || p < 0 || p >= d->size() || d->keyAt(p) != d->cur)
            p = d->positionOf(d->cur);
        if (p >= 0) {
            if (d->posMapValid)
                d->posMap.remove(d->keyAt(p));
            d->keyAt(p) = kDeleted;
            d->deleted++;
            d->pos = p;
        }
    }
    d->curDeleted = true;
    d->curLoaded = false;
}

::EditMode Recordset::EditMode() const
{
    return d->mode;
}

void Recordset::SetIndex(const QString& indexName)
{
    d->ensureOpen();
    if (d->type != RecordsetType::Table)
        raise(vberr::NotSupported);
    d->cancelPending();
    d->seekStmts.clear();
    if (indexName.isEmpty()) {
        d->index.clear();
        d->indexFields.clear();
        d->keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(dao::quoteIdent(d->table));
    } else {
        const TableDef* t = d->conn->table(d->table);
        if (!t || !t->HasIndex(indexName))
            raise(vberr::IndexNotFound, QStringLiteral("'%1' is not an index in this table.").arg(indexName));
        const IndexDef& idx = t->Index(indexName);
        d->index = idx.Name;
        d->indexFields = idx.FieldList();
        d->indexKeyIsText.clear();
        for (const QString& f : std::as_const(d->indexFields)) {
            const int b = d->def.FieldIndex(f);
            d->indexKeyIsText << (b >= 0 && (d->def.Fields[b].Type == FieldType::Text || d->def.Fields[b].Type == FieldType::Memo));
        }
        QStringList order;
        for (const QString& f : std::as_const(d->indexFields))
            order << dao::quoteIdent(f);
        order << QStringLiteral("rowid");
        d->keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY %2").arg(dao::quoteIdent(d->table), order.join(QStringLiteral(", ")));
    }
    // Setting the index makes the first row of the new order current; the
    // order itself is read only when the recordset moves.
    d->keysLoaded = false;
    d->posMapValid = false;
    d->keys.clear();
    d->deleted = 0;
    QString first = d->keysetSql + QStringLiteral(" LIMIT 1");
    sqlite3_stmt* st = d->conn->cached(first);
    d->curLoaded = false;
    d->curDeleted = false;
    if (sqlite3_step(st) == SQLITE_ROW) {
        d->cur = sqlite3_column_int64(st, 0);
        d->pos = 0;
    } else {
        d->cur = 0;
        d->pos = -1;
    }
    sqlite3_reset(st);
}

QString Recordset::Index() const
{
    return d->index;
}

void Recordset::Seek(const QString& comparison, const QVariantList& keys)
{
    d->ensureOpen();
    d->seekTable(comparison, keys);
}

void Recordset::Seek(const QString& comparison, const QVariant& key1)
{
    Seek(comparison, QVariantList{key1});
}

void Recordset::Seek(const QString& comparison, const QVariant& key1, const QVariant& key2)
{
    Seek(comparison, QVariantList{key1, key2});
}

bool Recordset::NoMatch() const
{
    return d->noMatch;
}

void Recordset::FindFirst(const QString& criteria)
{
    FindFirst(criteria, {});
}

void Recordset::FindNext(const QString& criteria)
{
    FindNext(criteria, {});
}

void Recordset::FindLast(const QString& criteria)
{
    d->ensureOpen();
    d->find(criteria, {}, d->size() - 1, -1);
}

void Recordset::FindPrevious(const QString& criteria)
{
    d->ensureOpen();
    const int from = d->pos < 0 ? -1 : (d->pos >= d->size() ? d->size() - 1 : d->pos - 1);
    if (from < 0) {
        d->noMatch = true;
        return;
    }
    d->find(criteria, {}, from, -1);
}

void Recordset::FindFirst(const QString& criteria, const QVariantList& params)
{
    d->ensureOpen();
    d->find(criteria, params, 0, 1);
}

void Recordset::FindNext(const QString& criteria, const QVariantList& params)
{
    d->ensureOpen();
    const int from = d->pos < 0 ? 0 : d->pos + 1;
    if (from >= d->size()) {
        d->noMatch = true;
        return;
    }
    d->find(criteria, params, from, 1);
}

Bookmark Recordset::BookmarkAt(int position) const
{
    d->ensureOpen();
    d->ensureKeys();
    d->compact();
    if (position < 0 || position >= d->size())
        return NoBookmark;
    return d->computed ? Bookmark(position) + 1 : d->keyAt(position);
}

int Recordset::PositionOf(Bookmark bookmark) const
{
    d->ensureOpen();
    d->ensureKeys();
    d->compact();
    return d->positionReading(bookmark);
}

QVariantList Recordset::RowAt(int position) const
{
    d->ensureOpen();
    d->ensureKeys();
    d->compact();
    if (position < 0 || position >= d->size())
        return {};
    if (d->computed)
        return d->rows[size_t(position)];
    bool missing = false;
    QVariantList row = d->fetch(d->keyAt(position), missing);
    if (missing)
        row = QVariantList(d->fields.size());
    return row;
}

QList<QVariantList> Recordset::FetchRows(int first, int count) const
{
    QList<QVariantList> out;
    d->ensureOpen();
    d->ensureKeys();
    d->compact();
    const int last = std::min(d->size(), first + count);
    for (int p = std::max(0, first); p < last; ++p)
        out.append(RowAt(p));
    return out;
}

QString Recordset::LastFindPlan() const
{
    d->ensureOpen();
    const QString sql = d->lastFindStmt ? QString::fromUtf8(sqlite3_sql(d->lastFindStmt)) : d->lastFindSql;
    if (sql.isEmpty())
        return {};
    QString plan;
    sqlite3_stmt* st = nullptr;
    const QByteArray q = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    if (sqlite3_prepare_v2(d->conn->db(), q.constData(), int(q.size()), &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
    }
    sqlite3_finalize(st);
    return plan;
}

int Recordset::KeysetRowsRead() const
{
    if (d->computed)
        return int(d->rows.size());
    return int(d->keys.size() + d->added.size()) - d->deleted;
}

bool Recordset::KeysetComplete() const
{
    return d->keysComplete();
}

void Recordset::ReadKeyset(int rows)
{
    d->ensureOpen();
    d->readMore(std::max(1, rows));
}

int Recordset::KeysetChunk()
{
    return keysetChunk;
}

void Recordset::SetKeysetChunk(int rows)
{
    keysetChunk = std::max(1, rows);
}

QString Recordset::Source() const
{
    return d->source;
}

QString Recordset::TableName() const
{
    return d->computed ? QString() : d->table;
}
