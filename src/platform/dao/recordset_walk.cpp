// Front-to-back walks of a set: rows read ahead in blocks, forward-only
// sets read by one statement, and finds that look at the set's positions
// block by block.
#include "platform/dao/recordset_data.h"

namespace {

// Rows fetched one after another before the rows ahead are read in blocks.
constexpr int kWalkAfter = 2;
// The first block, and the most a block grows to (it doubles each time).
constexpr int kFirstBlock = 32;
constexpr int kLargestBlock = 1024;
// A block whose rowids climb is read as one range of the table when the
// range holds at most this many rows per row wanted; otherwise by its rowids.
constexpr int kRangeSpread = 4;
// Rowids per statement of a block read by its rowids.
constexpr int kListIds = 64;

// Finds in blocks: the first block of positions, the largest, and the share
// of the set (1/n) looked at before the rest is looked at in one scan. A row
// looked up by its rowid reads a page of its own, where a scan reads a page
// for some twenty rows: with no match, the blocks cost a few hundredths of
// the scan that follows them.
constexpr int kFirstFindBlock = 64;
constexpr int kLargestFindBlock = 16384;
constexpr int kFindShare = 4096;

// Rows a forward-only set reads at a time (under one watch of a user's query).
constexpr int kForwardBatch = 256;

// Holds a connection's own lock (none for a handle that has none) while it
// lives.
class ConnectionHeld {
public:
    explicit ConnectionHeld(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(mutex_); }
    ~ConnectionHeld() { sqlite3_mutex_leave(mutex_); }
    ConnectionHeld(const ConnectionHeld&) = delete;
    ConnectionHeld& operator=(const ConnectionHeld&) = delete;

private:
    sqlite3_mutex* mutex_;
};

// A statement the set owns (finalized by the set); the engine's error when
// it does not prepare.
sqlite3_stmt* prepareOwn(DaoConnection& conn, const QString& sql)
{
    const QByteArray q = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(conn.db(), q.constData(), int(q.size()), &st, nullptr) != SQLITE_OK) {
        const int ext = sqlite3_extended_errcode(conn.db());
        sqlite3_finalize(st);
        dao::raiseSqlite(conn.db(), ext, conn.path());
    }
    return st;
}

QString parameterList(const QString& prefix, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += (i ? QStringLiteral(", :") : QStringLiteral(":")) + prefix + QString::number(i);
    return s;
}

bool climbs(const std::vector<qint64>& ids, qint64& lo, qint64& hi)
{
    lo = 0;
    hi = 0;
    for (qint64 id : ids) {
        if (id == 0)
            continue;
        if (lo == 0)
            lo = id;
        else if (id <= hi)
            return false;
        hi = id;
    }
    return lo != 0;
}

// A field's value as stored; its text or bytes are put in holder.
dao::StoredValue storedFrom(const QVariant& v, QByteArray& holder)
{
    dao::StoredValue s;
    using Kinds = dao::StoredValue::Kinds;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        s.Kind = Kinds::Integer;
        s.Integer = v.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        s.Kind = Kinds::Real;
        s.Real = v.toDouble();
        break;
    default:
        if (v.isNull())
            break;
        if (v.typeId() == QMetaType::QByteArray) {
            s.Kind = Kinds::Bytes;
            holder = v.toByteArray();
        } else {
            s.Kind = Kinds::Text;
            holder = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8()
                                                        : v.toString().toUtf8();
        }
        s.Data = holder.constData();
        s.Size = holder.size();
    }
    return s;
}

} // namespace

bool RecordsetData::blockHolds(int p, qint64 rowid) const
{
    if (block.ids.empty() || p < block.first || p >= block.first + int(block.ids.size()))
        return false;
    if (block.ids[size_t(p - block.first)] != rowid)
        return false;
    if (block.changes != sqlite3_total_changes64(conn->db()) || block.version != dataVersion()) {
        // The file changed under the block: the next block reads about as
        // many rows as this one served, so a walk among other writes reads
        // little more than it uses.
        block.size = std::max(1, p - block.first);
        block.clear();
        return false;
    }
    return true;
}

QVariantList RecordsetData::fetchAt(int p, qint64 rowid, bool& missing)
{
    // A dynaset shows each row as it is when visited; snapshots and tables
    // read the rows ahead of a walk.
    if (type == RecordsetType::Dynaset || walkSql.isEmpty() || rowsOneByOne)
        return fetch(rowid, missing);
    fetchRun = p == lastFetchPos + 1 ? fetchRun + 1 : 0;
    lastFetchPos = p;
    if (!blockHolds(p, rowid)) {
        if (fetchRun < kWalkAfter)
            return fetch(rowid, missing);
        readBlock(p);
        if (!blockHolds(p, rowid))
            return fetch(rowid, missing);
    }
    const size_t i = size_t(p - block.first);
    missing = !block.present[i];
    // Each row is handed out once: the holder keeps it as its current row.
    QVariantList out = std::move(block.rows[i]);
    block.ids[i] = 0;
    return out;
}

void RecordsetData::readBlock(int p)
{
    block.clear();
    block.size = block.size <= 0 ? kFirstBlock : std::min(kLargestBlock, block.size * 2);
    // Only positions whose rowids are known already: a block never waits for
    // the keyset's reader.
    int end = std::min(p + block.size, size());
    if (cursor)
        end = std::min(end, int(keys.size()));
    if (end <= p)
        return;
    dao::UserQueryScope userQuery(conn->db(), untrusted);
    block.first = p;
    block.ids.resize(size_t(end - p));
    std::unordered_map<qint64, int> at;
    at.reserve(block.ids.size());
    for (int q = p; q < end; ++q) {
        const qint64 id = keyAt(q);
        if (id == kDeleted || at.contains(id))
            continue;
        block.ids[size_t(q - p)] = id;
        at.emplace(id, q - p);
    }
    block.rows.assign(block.ids.size(), QVariantList());
    block.present.assign(block.ids.size(), false);
    // A row holding a value too long to load stops the block: the set then
    // reads its rows one by one (fetch reads such a row field by field).
    auto take = [&](sqlite3_stmt* st) {
        StatementScope scope(conn->db(), st, conn->path());
        StatementScope::Stepped stepped;
        while ((stepped = scope.StepOrTooLong()) == StatementScope::Stepped::Row) {
            const auto it = at.find(sqlite3_column_int64(st, 0));
            if (it == at.end())
                continue;
            readRow(st, 1, block.rows[size_t(it->second)]);
            block.present[size_t(it->second)] = true;
        }
        if (stepped == StatementScope::Stepped::TooLong)
            rowsOneByOne = true;
        return !rowsOneByOne;
    };
    try {
        qint64 lo = 0, hi = 0;
        if (climbs(block.ids, lo, hi) && hi - lo < qint64(kRangeSpread) * qint64(block.ids.size())) {
            sqlite3_stmt* st = conn->cached(walkSql + QStringLiteral(" BETWEEN ?1 AND ?2"));
            sqlite3_bind_int64(st, 1, lo);
            sqlite3_bind_int64(st, 2, hi);
            if (!take(st)) {
                block.clear();
                return;
            }
        } else {
            sqlite3_stmt* st = conn->cached(walkSql + QStringLiteral(" IN (%1)").arg(parameterList(QStringLiteral("qv"), kListIds)));
            size_t i = 0;
            while (i < block.ids.size()) {
                int bound = 0;
                qint64 last = 0;
                for (; i < block.ids.size() && bound < kListIds; ++i)
                    if (block.ids[i] != 0)
                        sqlite3_bind_int64(st, ++bound, last = block.ids[i]);
                if (bound == 0)
                    break;
                for (int b = bound; b < kListIds; ++b)
                    sqlite3_bind_int64(st, b + 1, last);  // a rowid again changes nothing
                if (!take(st)) {
                    block.clear();
                    return;
                }
            }
        }
    } catch (...) {
        block.clear();
        throw;
    }
    // The file's state as the rows were read.
    block.changes = sqlite3_total_changes64(conn->db());
    block.version = dataVersion();
}

void RecordsetData::startForward()
{
    forward.finish();
    forward.clear();
    forward.end = false;
    forward.stepped = 0;
    forward.byRowid = false;
    pos = -1;
    cur = 0;
    curLoaded = false;
    curDeleted = false;
    dao::UserQueryScope userQuery(conn->db(), untrusted);
    forward.st = prepareOwn(*conn, forwardSql);
    DaoConnection::bindValues(forward.st, params);
    forwardNext();
}

// The one place where a walk takes its values from the statement: per row
// its rowid, then each field as stored, its text or bytes copied into the
// batch's bytes (a value a query builds, cut as readValue cuts it). After a
// value too long to load the rows come by their rowids, each read bounded.
void RecordsetData::readForwardBatch()
{
    forward.clear();
    dao::UserQueryScope userQuery(conn->db(), untrusted);
    const int n = int(fields.size());
    forward.ids.reserve(kForwardBatch);
    forward.values.reserve(size_t(kForwardBatch) * size_t(n));
    // The bytes move with the batch: their place is kept, and the pointers
    // set once the batch is read.
    auto keep = [this](dao::StoredValue v) {
        if (v.Data) {
            v.Integer = qint64(forward.bytes.size());
            forward.bytes.append(v.Data, size_t(v.Size));
        }
        forward.values.push_back(v);
    };
    try {
        while (int(forward.ids.size()) < kForwardBatch) {
            const int rc = sqlite3_step(forward.st);
            if (rc == SQLITE_DONE) {
                forward.finish();  // the read of the file ends with the rows
                break;
            }
            if (rc == SQLITE_TOOBIG && !forward.byRowid) {
                forwardByRowid();
                if (!forward.st)
                    break;
                continue;
            }
            if (rc != SQLITE_ROW) {
                const int ext = sqlite3_extended_errcode(conn->db());
                forward.finish();
                dao::raiseSqlite(conn->db(), ext, conn->path());
            }
            ++forward.stepped;
            const qint64 id = sqlite3_column_int64(forward.st, 0);
            if (forward.byRowid) {
                bool missing = false;
                const QVariantList row = fetch(id, missing);
                if (missing)
                    continue;
                QByteArray holder;
                for (int c = 0; c < n; ++c)
                    keep(storedFrom(row.value(c), holder));
            } else {
                // The connection's lock is taken once for the row: each read
                // of a value then finds it held by this thread and passes at
                // once, where it would take it and give it back three times.
                const ConnectionHeld held(conn->db());
                for (int c = 0; c < n; ++c) {
                    dao::StoredValue v = dao::ColumnStored(forward.st, c + 1);
                    if (v.Data && v.Size > dao::LongValuePrefix && baseColumn.value(c, -1) < 0) {
                        dao::TellLongValues(conn->path(), false);
                        v.Size = dao::LongValuePrefix;
                        // A character cut at the end is left out.
                        if (v.Kind == dao::StoredValue::Kinds::Text)
                            while (v.Size > 0 && (static_cast<unsigned char>(v.Data[v.Size]) & 0xC0) == 0x80)
                                --v.Size;
                    }
                    keep(v);
                }
            }
            forward.ids.push_back(id);
        }
    } catch (...) {
        // Cancelled or failed: the set ends here.
        forward.finish();
        forward.clear();
        forward.end = true;
        cur = 0;
        curLoaded = false;
        throw;
    }
    const char* base = forward.bytes.data();
    for (dao::StoredValue& v : forward.values)
        if (v.Data) {
            v.Data = base + v.Integer;
            v.Integer = 0;
        }
}

void RecordsetData::forwardNext()
{
    if (forward.next >= forward.ids.size() && forward.st)
        readForwardBatch();
    ++pos;
    curDeleted = false;
    curLoaded = false;
    curValues.clear();
    if (forward.next < forward.ids.size()) {
        forward.row = forward.next++;
        cur = forward.ids[forward.row];
        curMissing = false;
    } else {
        forward.end = true;
        cur = 0;
    }
}

QVariantList RecordsetData::forwardValues() const
{
    const int n = int(fields.size());
    QVariantList out;
    out.reserve(n);
    const dao::StoredValue* row = forward.values.data() + forward.row * size_t(n);
    for (int c = 0; c < n; ++c)
        out.append(DaoConnection::storedValue(row[c], fields[c].Type, typeKnown[c]));
    return out;
}

dao::StoredValue RecordsetData::stored(int i) const
{
    if (forwardOnly && mode == ::EditMode::None) {
        if (!hasCurrent())
            raise(vberr::NoCurrentRecord);
        return forward.values[forward.row * size_t(fields.size()) + size_t(i)];
    }
    // Other sets: from the field's value.
    if (storedBytes.size() < size_t(fields.size()))
        storedBytes.resize(size_t(fields.size()));
    return storedFrom(mode != ::EditMode::None ? editValues[i] : current()[i], storedBytes[size_t(i)]);
}

bool RecordsetData::walkList(QString& list, QList<int>& base) const
{
    if (walkColumns.isEmpty())
        return false;
    QStringList items;
    base.clear();
    for (const QString& name : walkColumns) {
        const int b = def.FieldIndex(name);
        if (b < 0 || base.contains(b))
            continue;
        items << dao::quoteIdent(def.Fields[b].Name);
        base << b;
    }
    if (items.isEmpty())
        return false;  // none of them: the set reads its own columns
    list = items.join(QStringLiteral(", "));
    return true;
}

void RecordsetData::forwardByRowid()
{
    // The walking statement stopped at a row holding a value too long to
    // load. The set goes on with the same rows in the same order, by their
    // rowids, each row read on its own: the rows it gave already are passed
    // over. (The walk then sees the file as it is from here on.)
    forward.finish();
    sqlite3_stmt* st = prepareOwn(*conn, keysetSql);
    forward.st = st;
    forward.byRowid = true;
    DaoConnection::bindValues(st, params);
    for (qint64 passed = 0; passed < forward.stepped; ++passed) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            continue;
        const int ext = sqlite3_extended_errcode(conn->db());
        forward.finish();
        if (rc != SQLITE_DONE)
            dao::raiseSqlite(conn->db(), ext, conn->path());
        return;
    }
}

void RecordsetData::wroteRow(qint64 rowid, qint64 changesBefore)
{
    if (block.ids.empty())
        return;
    if (block.changes != changesBefore || sqlite3_total_changes64(conn->db()) != changesBefore + 1) {
        block.clear();
        return;
    }
    // The set's own write (its commit, outside a transaction, counts as a
    // change of the file too).
    block.changes = changesBefore + 1;
    block.version = dataVersion();
    for (qint64& id : block.ids)
        if (id == rowid)
            id = 0;
}

bool RecordsetData::findInBlocks(const QString& criteria, const QString& crit, const QVariantList& findParams, int from,
                                 int& found)
{
    found = -1;
    if (computed || table.isEmpty())
        return false;
    const QString qt = dao::quoteIdent(table);
    const QString rangeKey = QStringLiteral("\x01range\x01") + criteria;
    const QString listKey = QStringLiteral("\x01list\x01") + criteria;
    auto statement = [&](const QString& key, const QString& rowids) -> sqlite3_stmt* {
        if (sqlite3_stmt* st = orderedFinds.value(key))
            return st;
        const QByteArray q = QStringLiteral("SELECT %1.rowid FROM %1 WHERE (%2) AND %1.rowid %3").arg(qt, crit, rowids).toUtf8();
        sqlite3_stmt* st = nullptr;
        const int rc = sqlite3_prepare_v3(conn->db(), q.constData(), int(q.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) {
            const int ext = sqlite3_extended_errcode(conn->db());
            sqlite3_finalize(st);
            dao::raiseSqlite(conn->db(), ext, conn->path());
        }
        if (orderedFinds.size() > 64) {
            lastFindStmt = nullptr;
            orderedFinds.clear();
        }
        orderedFinds.insert(key, st);
        return st;
    };
    const int n = size();
    const int share = std::max(kFirstFindBlock, n / kFindShare);
    int looked = 0;
    int blockSize = kFirstFindBlock;
    std::vector<qint64> ids;
    std::unordered_map<qint64, int> at;
    for (int p = from; p < n; p += blockSize, blockSize = std::min(kLargestFindBlock, blockSize * 2)) {
        if (looked >= share)
            return false;
        blockSize = std::min(blockSize, share - looked);
        int end = std::min(n, p + blockSize);
        // Rows added through the set (after the unread part) are looked at
        // with the rest, never here.
        if (cursor || !added.empty()) {
            loadTo(std::min(end, int(keys.size()) + unread) - 1);
            end = std::min(end, int(keys.size()));
        }
        if (end <= p)
            return false;
        ids.clear();
        at.clear();
        for (int q = p; q < end; ++q) {
            const qint64 id = keyAt(q);
            if (id != kDeleted && at.emplace(id, q).second)
                ids.push_back(id);
        }
        looked += end - p;
        int best = -1;
        qint64 lo = 0, hi = 0;
        if (climbs(ids, lo, hi) && hi - lo < qint64(kRangeSpread) * qint64(ids.size())) {
            sqlite3_stmt* st = statement(rangeKey, QStringLiteral("BETWEEN :qvlo AND :qvhi"));
            lastFindStmt = st;
            StatementScope scope(conn->db(), st, conn->path());
            sqlite3_clear_bindings(st);
            DaoConnection::bindValues(st, findParams, 1);
            sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":qvlo"), lo);
            sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":qvhi"), hi);
            while (scope.Step()) {
                const auto it = at.find(sqlite3_column_int64(st, 0));
                if (it != at.end() && (best < 0 || it->second < best))
                    best = it->second;
            }
        } else {
            sqlite3_stmt* st = statement(listKey, QStringLiteral("IN (%1)").arg(parameterList(QStringLiteral("qv"), kListIds)));
            lastFindStmt = st;
            const int first = sqlite3_bind_parameter_index(st, ":qv0");
            // The rowids in position order: a match in an earlier group
            // ends the search before the later groups are looked at.
            for (size_t i = 0; i < ids.size() && best < 0; i += kListIds) {
                StatementScope scope(conn->db(), st, conn->path());
                sqlite3_clear_bindings(st);
                DaoConnection::bindValues(st, findParams, 1);
                const size_t m = std::min(ids.size() - i, size_t(kListIds));
                for (size_t k = 0; k < size_t(kListIds); ++k)
                    sqlite3_bind_int64(st, first + int(k), ids[i + std::min(k, m - 1)]);
                while (scope.Step()) {
                    const auto it = at.find(sqlite3_column_int64(st, 0));
                    if (it != at.end() && (best < 0 || it->second < best))
                        best = it->second;
                }
            }
        }
        if (best >= 0) {
            found = best;
            return true;
        }
        // Past the rows of the keyset read so far (rows added through the
        // set follow them): the rest is looked at in one scan.
        if (end < p + blockSize && end < n)
            return false;
    }
    return true;  // no row at or after `from` matches
}
