#include "platform/dao/keyset_cursor.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/temp_room.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Page caches of a reader's handle, in KiB. A keyset's count and its rowids
// pass each page once, so a small cache serves them: every page of a new
// cache is memory the system must hand over the first time it is touched,
// which costs more than reading the page again from the system's file cache.
// A user's query (joins, lookups) gets the engine's usual cache.
constexpr int kPassOnceCacheKiB = 256;
constexpr int kQueryCacheKiB = 2000;

// Sets a reader's page cache (the layer's own statement: a kept handle's
// guard is off, a taken one's is taken off first).
void setPageCache(sqlite3* db, int cacheKiB)
{
    sqlite3_exec(db, QByteArray("PRAGMA cache_size = -" + QByteArray::number(cacheKiB)).constData(), nullptr, nullptr,
                 nullptr);
}

// A read-only handle of the file for a reader, its page cache cacheKiB: one
// the file's connection kept, else a new one. One thread at a time uses it,
// so it takes no locks of its own.
sqlite3* readerHandle(DaoConnection& conn, const char* file, bool untrusted, int cacheKiB)
{
    sqlite3* db = conn.takeReader(untrusted);
    if (!db) {
        if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, DaoConnection::kBusyTimeoutMs);
        dao::ConfigureUntrusted(db);
        RegisterJetFunctions(db);
    }
    setPageCache(db, cacheKiB);
    return db;
}

// Ends a reader's statement and read transaction, and takes its guard and
// watch off, so the handle can be kept for the next reader.
void endReading(sqlite3* db, sqlite3_stmt*& st)
{
    sqlite3_finalize(st);
    st = nullptr;
    sqlite3_set_authorizer(db, nullptr, nullptr);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Rows per block handed over by the reader: the first small, so the set's
// first rows come at once, then larger.
// (Below the allocator's threshold for mapping blocks of their own; rowids
// are held in 4 bytes while they fit, as in the set's own keyset.)
constexpr size_t kReaderFirstBlock = 256;
constexpr size_t kReaderBlock = 8192;
// VM steps between two looks of the reader thread at its stop flag.
constexpr int kReaderWatchSteps = 10000;
// How the reading ended when it reached the keyset row limit (no SQLite code).
constexpr int kRowLimitError = -1;
// Rows after which closing the cursor returns the freed blocks to the system.
constexpr qint64 kTrimAfterRows = 1'000'000;

// The data version of the connection's file (as a set takes it): it moves
// when the file is changed, by any handle; -2 when it cannot be had.
qint64 dataVersionOf(DaoConnection& conn)
{
    unsigned int v = 0;
    if (sqlite3_file_control(conn.db(), "main", SQLITE_FCNTL_DATA_VERSION, &v) != SQLITE_OK)
        return -2;
    return qint64(v);
}

} // namespace

void (*KeysetCursor::beforeTakingOver)() = nullptr;

sqlite3* KeysetCursor::openReader(DaoConnection& conn, bool untrusted, bool passOnce)
{
    const char* file = possible(conn) ? sqlite3_db_filename(conn.db(), "main") : nullptr;
    if (!file || !*file)
        return nullptr;
    dao::BoundTempRoom();
    sqlite3* db = readerHandle(conn, file, untrusted, passOnce ? kPassOnceCacheKiB : kQueryCacheKiB);
    if (db && untrusted)
        dao::GuardConnection(db);
    return db;
}

void KeysetCursor::giveBackReader(DaoConnection& conn, sqlite3* db, bool untrusted, sqlite3_stmt* st)
{
    endReading(db, st);
    if (sqlite3_get_autocommit(db))
        conn.keepReader(db, untrusted);
    else
        sqlite3_close_v2(db);
}

bool KeysetCursor::prepareOn(sqlite3* db, const QString& sql, sqlite3_stmt** st)
{
    const QByteArray q = sql.toUtf8();
    if (sqlite3_prepare_v2(db, q.constData(), int(q.size()), st, nullptr) != SQLITE_OK || !*st) {
        sqlite3_finalize(*st);
        *st = nullptr;
        return false;
    }
    return true;
}

bool KeysetCursor::sortsFirst(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* plan = nullptr;
    if (!prepareOn(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, &plan))
        return true;
    bool sorts = false;
    while (!sorts && sqlite3_step(plan) == SQLITE_ROW)
        sorts = qstrncmp(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)), "USE TEMP B-TREE", 15) == 0;
    sqlite3_finalize(plan);
    return sorts;
}

bool KeysetCursor::possible(DaoConnection& conn)
{
    // Inside a transaction the set must show the connection's own pending
    // changes, which another connection cannot see.
    return conn.isOpen() && !conn.exclusive() && sqlite3_get_autocommit(conn.db()) && conn.walMode();
}

std::shared_ptr<KeysetCursor> KeysetCursor::start(DaoConnection& conn, const QString& keysetSql, const QString& countSql,
                                                  const QVariantList& params, bool untrusted, int firstRows,
                                                  Begun* begun, const Counter& counter)
{
    // A reading begun before: its statement (while it may go on) and rows.
    sqlite3_stmt* going = nullptr;
    RowidList goingRows;
    sqlite3* goingDb = nullptr;
    if (begun && begun->db) {
        if (beforeTakingOver)
            beforeTakingOver();
        goingDb = std::exchange(begun->db, nullptr);
        going = std::exchange(begun->st, nullptr);
        goingRows = std::move(begun->rows);
        begun->rows = {};
    }
    const char* file = possible(conn) ? sqlite3_db_filename(conn.db(), "main") : nullptr;
    if (!file || !*file) {
        if (goingDb)
            giveBackReader(conn, goingDb, untrusted, going);
        return nullptr;
    }
    dao::BoundTempRoom();
    std::shared_ptr<KeysetCursor> c(new KeysetCursor);
    c->path_ = conn.path();
    c->untrusted_ = untrusted;
    c->owner_ = &conn;
    // Used by the caller's thread, then only by the reader's until it has
    // ended.
    if (goingDb) {
        c->db_ = goingDb;
        // The handle as a new reader's: no guard, no watch (see below).
        sqlite3_set_authorizer(goingDb, nullptr, nullptr);
        sqlite3_progress_handler(goingDb, 0, nullptr, nullptr);
        setPageCache(goingDb, kPassOnceCacheKiB);
    } else {
        c->db_ = readerHandle(conn, file, untrusted, kPassOnceCacheKiB);
    }
    if (!c->db_)
        return nullptr;
    sqlite3* db = c->db_;
    c->connected_ = true;
    // A start that fails ends the reading begun before, then closes the
    // cursor (whose handle may be kept for the next reader: it must hold no
    // statement and no transaction).
    const auto closeAll = [&] {
        sqlite3_finalize(std::exchange(going, nullptr));
        c->close();
    };

    // The reading begun before goes on where it sees the file as a reading
    // begun now would: since the begun reading's state was taken nothing was
    // committed to the file, by another handle (its data version) or by the
    // connection (its total changes). (A commit after this look moves the
    // state the set took before the start, so the set never takes the rows
    // for the file's order as it is then.) Else it is ended (with the read
    // transaction it held) and the reading starts again, in a transaction of
    // its own. (The connection's data version moves as one of its reads
    // begins: a read here brings it up to the file.)
    if (going) {
        const dao::LayerStatementScope own(conn.db());
        sqlite3_exec(conn.db(), "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
    }
    if (going
        && (begun->version < 0 || dataVersionOf(conn) != begun->version
            || sqlite3_total_changes64(conn.db()) != begun->changes)) {
        endReading(db, going);
        goingRows.release();
    }

    // One read transaction for the count and every row of the keyset.
    sqlite3_stmt* count = nullptr;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        closeAll();
        return nullptr;
    }
    // From here on the connection runs only statements made from the query.
    if (untrusted) {
        dao::GuardConnection(db);
        // Rows read on the caller's thread are watched like any user query;
        // the reader thread must not call the program's watch, so its steps
        // run unwatched (a wait for their rows is watched: see give).
    }
    if (!prepareOn(db, countSql, &count)) {
        closeAll();
        return nullptr;
    }
    DaoConnection::bindValues(count, params);
    // The count and the first rows run while the watch of a user's query
    // is asked by time, however long the engine takes over one row.
    int rc = SQLITE_OK;
    int counted = 0;
    qint64 rows = 0;
    try {
        dao::RunWatched(untrusted ? db : nullptr, [&] {
            if (counter)
                counted = counter(db, rows);
            if (counted == 0)
                rc = sqlite3_step(count);
        });
    } catch (...) {
        // Cancelled: the handle goes with nothing of the count left open.
        sqlite3_finalize(count);
        closeAll();
        throw;
    }
    if (counted < 0 || (counted == 0 && rc != SQLITE_ROW)) {
        // Let the caller read the keyset on its own connection, where the
        // error (if it is one of the query) is reported.
        sqlite3_finalize(count);
        closeAll();
        return nullptr;
    }
    c->count_ = counted > 0 ? rows : sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    RowidList first;
    first.reserve(size_t(std::max(firstRows, 0)));
    if (going && qint64(goingRows.size()) <= c->count_ && goingRows.size() > 0) {
        // Its rows are the first; the reading goes on after them.
        c->st_ = std::exchange(going, nullptr);
        first = std::move(goingRows);
        c->rowsRead_ = qint64(first.size());
    } else {
        if (going) {
            // (Cannot be: the count runs in the same transaction.)
            closeAll();
            return nullptr;
        }
        if (!prepareOn(db, keysetSql, &c->st_)) {
            closeAll();
            return nullptr;
        }
        DaoConnection::bindValues(c->st_, params);
    }
    bool more = false;
    dao::RunWatched(untrusted ? db : nullptr, [&] { more = c->readFront(first, size_t(std::max(firstRows, 0))); });
    {
        std::lock_guard lock(c->mutex_);
        c->publish(first);
        if (!more)
            c->ended();
    }
    conn.addCursor(c);
    return c;
}

KeysetCursor::~KeysetCursor()
{
    close();
}

bool KeysetCursor::step(RowidList& block)
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
        if (untrusted_ && rowsRead_ >= dao::KeysetRowLimit()) {
            // A user's query gives no more rows than a set may hold.
            endError_ = kRowLimitError;
            return false;
        }
        block.push_back(sqlite3_column_int64(st_, 0));
        ++rowsRead_;
        return true;
    }
    // The end is published with the rows read before it (see ended), so a
    // taker never sees the query done while its last rows are still held here.
    endError_ = rc == SQLITE_DONE ? 0 : sqlite3_extended_errcode(db_);
    if (endError_ == 0) {
        // Done: end the read transaction now, so the log can be folded back
        // in while the set takes its rows.
        sqlite3_finalize(st_);
        st_ = nullptr;
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    return false;
}

bool KeysetCursor::readFront(RowidList& block, size_t n)
{
    while (block.size() < n)
        if (!step(block))
            return false;
    return true;
}

void KeysetCursor::publish(RowidList& block)
{
    queued_ += block.size();
    if (!block.empty())
        blocks_.push_back(std::move(block));
}

void KeysetCursor::ended()
{
    done_ = true;
    error_ = endError_;
}

void KeysetCursor::run()
{
    size_t limit = kReaderFirstBlock;
    for (;;) {
        {
            // Reads on while a holder takes every row as it comes (a grid),
            // else only as far as the rows asked for and a block beyond.
            std::unique_lock lock(mutex_);
            wanted_.wait(lock, [this] { return stop_ || everyRow_ || given_ + queued_ < demand_; });
            if (stop_)
                break;
        }
        RowidList block;
        block.reserve(limit);
        const bool more = readFront(block, limit);
        std::lock_guard lock(mutex_);
        publish(block);
        if (!more)
            ended();
        more_.notify_all();
        if (notice_ && noticeDue_ && !stop_) {
            noticeDue_ = false;
            notice_();
        }
        if (!more || stop_)
            break;
        limit = kReaderBlock;
    }
}

void KeysetCursor::readAhead()
{
    {
        std::lock_guard lock(mutex_);
        demand_ = std::max<size_t>(demand_, 1);  // its first step sorts the rows
    }
    if (db_ && !reader_.joinable() && !done_)
        startReader();
}

void KeysetCursor::watchByStopFlag(sqlite3* db)
{
    if (untrusted_)
        sqlite3_progress_handler(db, kReaderWatchSteps, [](void* self) {
            return static_cast<KeysetCursor*>(self)->stopping_.load() ? 1 : 0;
        }, this);
}

void KeysetCursor::enterReaderThread()
{
    dao::SetThreadStopFlag(&stopping_);
    if (untrusted_)
        dao::MarkUserQueryThread();  // its sorts take room of the user's query
}

void KeysetCursor::startReader()
{
    // The reader thread must not call the program's watch (it belongs to the
    // holder's thread); it is watched by its own flag instead, which close()
    // sets, so a query that runs long between two rows stops as soon as the
    // holder lets the set go or cancels a wait.
    watchByStopFlag(db_);
    reader_ = std::thread([this] {
        enterReaderThread();
        run();
        // A cursor let go is held by itself until here.
        std::shared_ptr<KeysetCursor> keep;
        {
            std::unique_lock lock(mutex_);
            if (abandoned_) {
                lock.unlock();
                closeConnection();
                lock.lock();
            }
            readerEnded_ = true;
            keep = std::move(keepAlive_);
            ended_.notify_all();
        }
    });
}

bool KeysetCursor::read(int n, RowidList& out, size_t* taken)
{
    return give(n, out, true, taken);
}

bool KeysetCursor::take(int n, RowidList& out, size_t* taken)
{
    return give(n, out, false, taken);
}

bool KeysetCursor::give(int n, RowidList& out, bool wait, size_t* taken)
{
    const size_t at = out.size();
    if (taken)
        *taken = 0;
    if (!db_)
        return false;
    std::unique_lock lock(mutex_);
    size_t want = size_t(std::max(n, 0));
    // The rows past those read at the start come from the loader: started
    // by the first look that could use them. A holder that takes rows
    // without waiting takes every row; one that waits asks for as many as it
    // waits for, and the loader reads a block beyond them.
    if (!wait)
        everyRow_ = true;
    else if (queued_ < want)
        demand_ = std::max(demand_, given_ + want + kReaderBlock);
    wanted_.notify_all();
    if (!reader_.joinable() && !done_ && !closed_ && (!wait || queued_ < want))
        startReader();
    noticeDue_ = true;
    for (;;) {
        if (wait && untrusted_ && want > 0 && reader_.joinable() && !done_ && !closed_ && queued_ < want) {
            // The rows asked for are not read yet: wait for the loader. A
            // user query's wait is watched, as running it here would be. The
            // watch may give the progress box a turn, and what runs then may
            // use the set: the watch is asked without the lock, and no row is
            // taken before all asked for are there. The watch is asked as the
            // wait begins and then every 20 ms: it decides by its own clock
            // when its box shows.
            dao::QueryWatch* watch = dao::CurrentQueryWatch();
            if (!watch) {
                more_.wait(lock);
                continue;
            }
            lock.unlock();
            const bool goOn = watch->Continue();
            lock.lock();
            if (!goOn && !done_ && !closed_) {
                // Stopped before the holder has any row (the set being
                // opened): the reader is let go at once, as a sort may take
                // long before it looks again. A set already held keeps its
                // reader, so its rows still come: only this wait ends.
                const bool held = given_ > 0;
                lock.unlock();
                if (!held)
                    abandon();
                dao::raiseSqlite(nullptr, SQLITE_INTERRUPT, path_);
            }
            if (!done_ && !closed_ && queued_ < want)
                more_.wait_for(lock, std::chrono::milliseconds(20));
            continue;
        }
        if (closed_)
            return false;  // closed while this waited: no more rows come
        while (want > 0 && !blocks_.empty()) {
            RowidList& b = blocks_.front();
            const size_t k = std::min(want, b.size() - front_);
            out.append(b, front_, k);
            front_ += k;
            queued_ -= k;
            given_ += k;
            want -= k;
            if (front_ == b.size()) {
                blocks_.pop_front();
                front_ = 0;
            }
        }
        if (taken)
            *taken = out.size() - at;
        if (want == 0 && !blocks_.empty())
            return true;
        if (done_ && blocks_.empty())
            break;
        if (want == 0 || !wait)
            return true;
        // The rows asked for are not read yet: wait for the loader (nothing
        // else runs meanwhile).
        more_.wait(lock);
    }
    lock.unlock();
    finish();
    return false;
}

qint64 KeysetCursor::findRead(qint64 rowid, size_t before, size_t after, std::vector<qint64>& run, size_t* runStart)
{
    std::lock_guard lock(mutex_);
    // The blocks not taken, from the first row not taken on.
    size_t place = 0;  // rows not taken before the block
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const size_t first = b == 0 ? front_ : 0;
        const size_t i = blocks_[b].indexOf(rowid, first);
        if (i == blocks_[b].size()) {
            place += blocks_[b].size() - first;
            continue;
        }
        const size_t at = place + (i - first);
        const size_t from = at - std::min(at, before);
        const size_t to = std::min(at + after, queued_);
        run.clear();
        run.reserve(to - from);
        // Copies the places from..to, walking the blocks from the first.
        size_t p = 0;
        for (size_t c = 0; c < blocks_.size() && p < to; ++c) {
            const size_t f = c == 0 ? front_ : 0;
            const RowidList& block = blocks_[c];
            for (size_t k = f; k < block.size() && p < to; ++k, ++p)
                if (p >= from)
                    run.push_back(block[k]);
        }
        *runStart = from;
        return qint64(at);
    }
    return -1;
}

bool KeysetCursor::frontFrontier(qint64* rowid, qint64* notTaken)
{
    std::lock_guard lock(mutex_);
    if (queued_ == 0)
        return false;
    *rowid = blocks_.back()[blocks_.back().size() - 1];
    *notTaken = qint64(queued_);
    return true;
}

qint64 KeysetCursor::rowsWaiting()
{
    std::lock_guard lock(mutex_);
    return qint64(queued_);
}

bool KeysetCursor::stillReading()
{
    std::lock_guard lock(mutex_);
    return !closed_ && !abandoned_ && !(done_ && error_ != 0);
}

// The reader is done and every row was taken: report how it ended.
void KeysetCursor::finish()
{
    if (reader_.joinable())
        reader_.join();
    const int error = error_;
    if (error == kRowLimitError) {
        close();
        dao::RaiseKeysetRowLimit();
    }
    if (error != 0) {
        try {
            dao::raiseSqlite(db_, error, path_);
        } catch (...) {
            close();
            throw;
        }
    }
    close();
}

void KeysetCursor::onRows(std::function<void()> notice)
{
    std::lock_guard lock(mutex_);
    notice_ = std::move(notice);
    noticeDue_ = true;
}

void KeysetCursor::abandon()
{
    stopping_ = true;
    std::unique_lock lock(mutex_);
    notice_ = nullptr;
    if (abandoned_ || !reader_.joinable()) {
        lock.unlock();
        if (!abandoned_)
            close();
        return;
    }
    stop_ = true;
    wanted_.notify_all();
    abandoned_ = true;
    keepAlive_ = shared_from_this();
    if (db_)
        sqlite3_interrupt(db_);
    blocks_.clear();
    queued_ = 0;
    reader_.detach();
}

void KeysetCursor::waitEnded()
{
    std::unique_lock lock(mutex_);
    if (abandoned_)
        ended_.wait(lock, [this] { return readerEnded_; });
}

void KeysetCursor::close()
{
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        notice_ = nullptr;
        if (abandoned_)
            return;  // the reader closes it
    }
    if (reader_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            wanted_.notify_all();
        }
        if (db_)
            sqlite3_interrupt(db_);
        reader_.join();
    }
    closeConnection();
}

void KeysetCursor::closeConnection()
{
    if (!db_)
        return;
    endReading(db_, st_);
    // The file's connection keeps a clean handle for its next reader; a
    // reader let go closes its own on its thread, as the connection may be
    // going meanwhile.
    if (owner_ && !abandoned_ && sqlite3_get_autocommit(db_))
        owner_->keepReader(db_, untrusted_);
    else
        sqlite3_close_v2(db_);
    owner_ = nullptr;
    db_ = nullptr;
    connected_ = false;
    std::lock_guard lock(mutex_);
    blocks_.clear();
    blocks_.shrink_to_fit();
    queued_ = 0;
    closed_ = true;
    more_.notify_all();
    // The blocks of a long read were small allocations: hand the room they
    // took back to the system, not only to the allocator.
    if (rowsRead_ >= kTrimAfterRows)
        dao::ReleaseFreeMemory();
}
