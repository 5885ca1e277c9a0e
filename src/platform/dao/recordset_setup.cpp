#include "platform/dao/recordset_data.h"

#include "platform/dao/keyset_cursor.h"

#include <QScopeGuard>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Bytes a computed set of a user's query may hold per row of the keyset row
// limit (a keyset row takes 4 to 8 bytes).
constexpr size_t kComputedBytesPerKeysetRow = 16;
// The room a text or blob value takes besides its characters.
constexpr size_t kValueHeaderBytes = 32;

} // namespace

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
        itemSql << dao::quoteIdent(def.Fields[i].Name);
    }
    fetchSql = QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(dao::quoteIdent(table));
    walkSql = QStringLiteral("SELECT %1.rowid, * FROM %1 WHERE %1.rowid").arg(dao::quoteIdent(table));
    keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(dao::quoteIdent(table));
    QString walk = QStringLiteral("*");
    QList<int> walkBase;
    if (walkList(walk, walkBase)) {
        names.clear();
        fields.clear();
        typeKnown.clear();
        baseColumn.clear();
        itemSql.clear();
        for (int b : std::as_const(walkBase)) {
            names << def.Fields[b].Name;
            fields << def.Fields[b];
            typeKnown << true;
            baseColumn << b;
            itemSql << dao::quoteIdent(def.Fields[b].Name);
        }
        // A row read on its own (after a value too long to load) has the
        // walk's fields too.
        fetchSql = QStringLiteral("SELECT %2 FROM %1 WHERE rowid = ?1").arg(dao::quoteIdent(table), walk);
        walkSql = QStringLiteral("SELECT %1.rowid, %2 FROM %1 WHERE %1.rowid").arg(dao::quoteIdent(table), walk);
    }
    forwardSql = QStringLiteral("SELECT %1.rowid, %2 FROM %1 ORDER BY %1.rowid").arg(dao::quoteIdent(table), walk);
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
    dao::UserQueryScope userQuery(conn->db(), untrusted);
    sql = TranslateJetSql(src);
    if (untrusted)
        dao::RefuseFileReaders(sql);
    const dao::SelectShape shape = dao::analyzeSelect(sql);
    const TableDef* t = shape.simple ? conn->table(shape.table) : nullptr;
    if (t) {
        def = *t;
        table = def.Name;
        const QString qt = dao::quoteIdent(table);
        const bool star = shape.items.size() == 1
                          && (shape.items.first() == QLatin1String("*") || shape.items.first().endsWith(QLatin1String(".*")));
        QString list = star ? QStringLiteral("*") : shape.selectList;
        // A walk over every column reads only those it names.
        QList<int> walkBase;
        const bool walk = star && walkList(list, walkBase);
        selectList = star ? qt + QStringLiteral(".*") : shape.selectList;
        fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid = ?1").arg(list, qt);
        walkSql = QStringLiteral("SELECT %2.rowid, %1 FROM %2 WHERE %2.rowid").arg(list, qt);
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
        forwardSql = QStringLiteral("SELECT %1.rowid, %2 FROM %1 %3").arg(qt, list, rest);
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
        // Preparing the keyset query checks it; a failed prepare raises the
        // engine's error when asked to.
        auto prepares = [&](const QString& sqlText, bool raiseOnError) {
            sqlite3_stmt* probe = nullptr;
            const QByteArray q = sqlText.toUtf8();
            const int rc = sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &probe, nullptr);
            StatementScope scope(conn->db(), probe, conn->path(), StatementScope::End::Finalize);
            if (rc != SQLITE_OK && raiseOnError)
                scope.Fail(rc);
            return rc == SQLITE_OK;
        };
        tailSql.clear();
        if (prepares(keysetSql, false)) {
            // The same rows backwards, when no two of them tie on the order.
            static const QLatin1String orderBy("ORDER BY");
            const QString terms = orderClause.trimmed();
            if (orderUnique && !unordered.isEmpty() && terms.startsWith(orderBy, Qt::CaseInsensitive)) {
                QStringList reversed;
                for (const QString& term : splitOrderList(terms.mid(orderBy.size()))) {
                    const QString bare = withoutDirection(term);
                    const bool desc = bare != term.trimmed() && term.trimmed().endsWith(QLatin1String("DESC"), Qt::CaseInsensitive);
                    reversed << bare + (desc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
                }
                tailSql = QStringLiteral("SELECT %1.rowid FROM %1 %2 ORDER BY %3")
                              .arg(qt, unordered, reversed.join(QStringLiteral(", ")));
                if (!prepares(tailSql, false))
                    tailSql.clear();
            }
        } else {
            // ORDER BY or WHERE names a column alias of the select list.
            keysetSql = QStringLiteral("SELECT %1.rowid, %2 FROM %1 %3").arg(qt, list, rest);
            if (!unordered.isEmpty())
                countSql = QStringLiteral("SELECT count(*) FROM (SELECT %1.rowid, %2 FROM %1 %3)").arg(qt, list, unordered);
            prepares(keysetSql, true);
        }
        // Columns: from the fetch statement.
        sqlite3_stmt* st = conn->cached(fetchSql);
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
            int base = -1;
            if (walk) {
                base = walkBase.value(i, -1);
            } else if (star) {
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
            if (star)
                itemSql << qt + QLatin1Char('.') + dao::quoteIdent(def.Fields[base].Name);
            else if (shape.items.size() == n)
                itemSql << shape.items.value(i);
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
    StatementScope scope(conn->db(), st, conn->path(), StatementScope::End::Finalize);
    DaoConnection::bindValues(st, params);
    if (sqlite3_column_count(st) == 0)
        raise(3219, QStringLiteral("Invalid operation: not a query that returns rows."));
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* decl = sqlite3_column_decltype(st, i);
        names << name;
        fields << dao::fieldFromDecl(name, decl ? QString::fromUtf8(decl) : QString());
        typeKnown << (decl != nullptr);
        baseColumn << -1;
    }
    // A user's query keeps no more than a set may hold: its rows, and their
    // bytes (a row of a computed set holds its values, not only a rowid).
    const size_t rowLimit = untrusted ? size_t(dao::KeysetRowLimit()) : std::numeric_limits<size_t>::max();
    const size_t byteLimit = untrusted ? rowLimit * kComputedBytesPerKeysetRow : std::numeric_limits<size_t>::max();
    size_t bytes = 0;
    try {
        // A user's rows are made on a handle of their own where the file
        // allows it, so a Cancel leaves the engine to end its step there.
        if (untrusted && readComputedApart(q, rowLimit, byteLimit))
            return;
        // Else here, while the watch is asked by time, however long the
        // engine takes over one of them.
        dao::RunWatched(conn->db(), [&] {
            while (scope.Step()) {
                QVariantList row;
                row.reserve(n);
                bytes += sizeof(QVariantList) + size_t(n) * sizeof(QVariant);
                for (int i = 0; i < n; ++i) {
                    row.append(readValue(st, i, i));
                    if (sqlite3_column_type(st, i) == SQLITE_TEXT || sqlite3_column_type(st, i) == SQLITE_BLOB)
                        bytes += kValueHeaderBytes + size_t(std::min(sqlite3_column_bytes(st, i), dao::LongValuePrefix)) * 2;
                }
                rows.push_back(std::move(row));
                if (rows.size() > rowLimit || bytes > byteLimit)
                    dao::RaiseKeysetRowLimit();
            }
        });
    } catch (...) {
        // Cancelled, failed or too large: the rows read so far go back.
        rows = {};
        dao::ReleaseFreeMemoryLater();
        throw;
    }
}

namespace {

// A user's rows read on a reader's handle of their own, on a thread that may
// be let go (dao::RunWatchedLettingGo): what that thread uses, it owns with
// the caller, and whichever of the two is done with it last closes it.
struct ApartReading {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    QString path;
    int rc = SQLITE_OK;
    int ext = 0;
    bool tooMany = false;
    std::mutex mutex;
    bool read = false;   // the thread is done
    bool letGo = false;  // the caller no longer waits for it
    // What was read, for a computed set or a keyset.
    std::vector<QVariantList> rows;
    RowidList keys;
    std::vector<FieldType> types;
    std::vector<bool> known;

    ~ApartReading() { close(); }
    // Forgets what was read and closes the handle (the thread is let go).
    void drop()
    {
        rows = {};
        keys.release();
        close();
    }
    void close()
    {
        sqlite3_finalize(st);
        st = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
    }
    // Done with, its thread ended: the handle goes back to the file's
    // connection, for the reader that comes next.
    void giveBack(DaoConnection& conn)
    {
        KeysetCursor::giveBackReader(conn, std::exchange(db, nullptr), true, std::exchange(st, nullptr));
    }
    // Prepares sql on a reader's handle of the connection's file; false when
    // it cannot be read so (the caller then reads on its own connection,
    // which reports any error).
    bool open(DaoConnection& conn, const QByteArray& sql, const QVariantList& params)
    {
        db = KeysetCursor::openReader(conn, true);
        if (!db)
            return false;
        path = conn.path();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
            close();
            return false;
        }
        DaoConnection::bindValues(st, params);
        return true;
    }
    // Runs read on the reader's thread while the watch is asked; a stop
    // lets the thread go (it frees what it read and closes the handle).
    static void run(const std::shared_ptr<ApartReading>& job, const std::function<void(ApartReading&)>& read)
    {
        {
            std::lock_guard lock(job->mutex);
            job->read = false;
        }
        try {
            dao::RunWatchedLettingGo(job->db, [job, read] {
                read(*job);
                job->ext = sqlite3_extended_errcode(job->db);
                std::lock_guard lock(job->mutex);
                job->read = true;
                if (job->letGo) {
                    job->drop();
                    dao::ReleaseFreeMemory();
                }
            });
        } catch (...) {
            std::lock_guard lock(job->mutex);
            job->letGo = true;
            if (job->read)
                job->drop();
            dao::ReleaseFreeMemoryLater();
            throw;
        }
    }
    // Raises what ended the reading, if anything but its end did.
    void raiseEnding()
    {
        if (tooMany || (rc != SQLITE_DONE && rc != SQLITE_ROW)) {
            rows = {};
            keys.release();
            dao::ReleaseFreeMemoryLater();
            if (tooMany)
                dao::RaiseKeysetRowLimit();
            dao::raiseSqlite(db, ext, path);
        }
    }
};

} // namespace

bool RecordsetData::readComputedApart(const QByteArray& sql, size_t rowLimit, size_t byteLimit)
{
    auto job = std::make_shared<ApartReading>();
    if (!job->open(*conn, sql, params))
        return false;
    if (sqlite3_column_count(job->st) != fields.size())
        return false;
    for (int i = 0; i < fields.size(); ++i) {
        job->types.push_back(fields[i].Type);
        job->known.push_back(typeKnown[i]);
    }
    ApartReading::run(job, [rowLimit, byteLimit](ApartReading& r) {
        size_t bytes = 0;
        const int n = sqlite3_column_count(r.st);
        while ((r.rc = sqlite3_step(r.st)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(n);
            bytes += sizeof(QVariantList) + size_t(n) * sizeof(QVariant);
            for (int i = 0; i < n; ++i) {
                row.append(readBuiltValue(r.st, i, r.types[size_t(i)], r.known[size_t(i)], r.path));
                if (sqlite3_column_type(r.st, i) == SQLITE_TEXT || sqlite3_column_type(r.st, i) == SQLITE_BLOB)
                    bytes += kValueHeaderBytes + size_t(std::min(sqlite3_column_bytes(r.st, i), dao::LongValuePrefix)) * 2;
            }
            r.rows.push_back(std::move(row));
            if (r.rows.size() > rowLimit || bytes > byteLimit) {
                r.tooMany = true;
                return;
            }
        }
    });
    job->raiseEnding();
    rows = std::move(job->rows);
    return true;
}

std::optional<bool> RecordsetData::loadKeysApart(int probe)
{
    auto job = std::make_shared<ApartReading>();
    if (!job->open(*conn, keysetSql.toUtf8(), params))
        return std::nullopt;
    const size_t limit = size_t(dao::KeysetRowLimit());
    const auto upTo = [limit](size_t most) {
        return [limit, most](ApartReading& r) {
            while (r.keys.size() < most && (r.rc = sqlite3_step(r.st)) == SQLITE_ROW) {
                if (r.keys.size() >= limit) {
                    r.tooMany = true;
                    return;
                }
                r.keys.push_back(sqlite3_column_int64(r.st, 0));
            }
        };
    };
    job->keys.reserve(probe > 0 ? size_t(probe) : 1024);
    ApartReading::run(job, upTo(probe > 0 ? size_t(probe) : std::numeric_limits<size_t>::max()));
    job->raiseEnding();
    if (probe > 0 && int(job->keys.size()) >= probe) {
        if (!sortsWholeSet()) {
            // Read in chunks by a cursor, which takes this handle: with the
            // statement where it stands and its rows, while the step made
            // last gave a row (it may go on from there, see startKeys).
            if (job->rc == SQLITE_ROW) {
                probed.db = std::exchange(job->db, nullptr);
                probed.st = std::exchange(job->st, nullptr);
                probed.rows = std::move(job->keys);
                job->keys = {};
            } else {
                job->giveBack(*conn);
            }
            return false;
        }
        // The order is already made: the rest comes at little cost.
        ApartReading::run(job, upTo(std::numeric_limits<size_t>::max()));
        job->raiseEnding();
    }
    keys = std::move(job->keys);
    return true;
}
