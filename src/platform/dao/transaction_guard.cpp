#include "platform/dao/transaction_guard.h"
#include "platform/dao/dao_connection.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

#include <sqlite3.h>

namespace {
// The page cache of a connection inside an outermost guard, in KiB (SQLite's
// negative cache_size form).
constexpr qint64 kBulkCacheKiB = 32 * 1024;

qint64 cacheSetting(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    qint64 v = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA cache_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

void setCache(sqlite3* db, qint64 value)
{
    sqlite3_exec(db, QByteArray("PRAGMA cache_size = " + QByteArray::number(value)).constData(), nullptr, nullptr, nullptr);
}
} // namespace

TransactionGuard::TransactionGuard(DatabasePtr db, Writes writes) : db_(std::move(db))
{
    const bool outermost = db_->TransactionLevel() == 0 && writes == Writes::Bulk;
    db_->BeginTrans();
    active_ = true;
    if (outermost) {
        sqlite3* raw = db_->connection()->db();
        const qint64 before = cacheSetting(raw);
        // A positive setting counts pages; a negative one KiB.
        const qint64 pageSize = 4096;
        const qint64 beforeKiB = before < 0 ? -before : before * pageSize / 1024;
        if (before != 0 && beforeKiB < kBulkCacheKiB) {
            setCache(raw, -kBulkCacheKiB);
            savedCache_ = before;
        }
    }
}

void TransactionGuard::restoreCache() noexcept
{
    if (savedCache_ != 0 && db_->IsOpen())
        setCache(db_->connection()->db(), savedCache_);
    savedCache_ = 0;
}

TransactionGuard::~TransactionGuard()
{
    Rollback();
}

void TransactionGuard::Commit()
{
    if (!active_)
        return;
    const int level = db_->TransactionLevel();
    try {
        db_->CommitTrans();
    } catch (...) {
        // A commit that went down and was then found to have gone into a
        // file no longer at its path has nothing left to roll back.
        if (db_->TransactionLevel() < level) {
            active_ = false;
            restoreCache();
        }
        throw;
    }
    active_ = false;
    restoreCache();
}

void TransactionGuard::Rollback() noexcept
{
    if (!active_)
        return;
    active_ = false;
    try {
        if (db_->IsOpen())
            db_->Rollback();
    } catch (...) {
        // A rollback runs while the work's own error (or a cancel) is on its
        // way, and that is what the user is told; the connection rolls back
        // whatever is still open when it closes.
        TraceCaught("rolling back a transaction");
    }
    restoreCache();
}

bool IsRowRefusal(const VbError& e)
{
    switch (e.number()) {
    case vberr::DuplicateKey:
    case vberr::FieldTooSmall:
    case vberr::ZeroLength:
    case vberr::RequiredNull:
    case vberr::NullInKey:
    case vberr::Overflow:
    case vberr::TypeMismatch:
    case vberr::ValidationRule:
        return true;
    default:
        return false;
    }
}
