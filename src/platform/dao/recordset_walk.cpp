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
    forward.ids.clear();
    forward.rows.clear();
    forward.next = 0;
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

void RecordsetData::forwardNext()
{
    if (forward.next >= forward.ids.size() && forward.st) {
        forward.ids.clear();
        forward.rows.clear();
        forward.next = 0;
        dao::UserQueryScope userQuery(conn->db(), untrusted);
        try {
            while (int(forward.ids.size()) < kForwardBatch) {
                const int rc = sqlite3_step(forward.st);
                if (rc == SQLITE_DONE) {
                    forward.finish();  // the read of the file ends with the rows
                    break;
                }
                if (rc == SQLITE_TOOBIG && !forward.byRowid) {
                    forwardByRowid();
                    continue;
                }
                if (rc != SQLITE_ROW) {
                    const int ext = sqlite3_extended_errcode(conn->db());
                    forward.finish();
                    dao::raiseSqlite(conn->db(), ext, conn->path());
                }
                ++forward.stepped;
                const qint64 id = sqlite3_column_int64(forward.st, 0);
                QVariantList row;
                if (forward.byRowid) {
                    bool missing = false;
                    row = fetch(id, missing);
                    if (missing)
                        continue;
                } else {
                    readRow(forward.st, 1, row);
                }
                forward.ids.push_back(id);
                forward.rows.push_back(std::move(row));
            }
        } catch (...) {
            // Cancelled or failed: the set ends here.
            forward.finish();
            forward.ids.clear();
            forward.rows.clear();
            forward.end = true;
            cur = 0;
            curLoaded = false;
            throw;
        }
    }
    ++pos;
    curDeleted = false;
    if (forward.next < forward.ids.size()) {
        cur = forward.ids[forward.next];
        curValues = std::move(forward.rows[forward.next]);
        ++forward.next;
        curLoaded = true;
        curMissing = false;
    } else {
        forward.end = true;
        cur = 0;
        curLoaded = false;
        curValues.clear();
    }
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
