/*
 * Runs one use of a prepared statement: rows come from the step calls, and both a failed step and
 * the destructor go through end(), which resets or finalizes.
 */
#include "platform/dao/statement_scope.h"

#include "platform/dao/dao_connection.h"

#include <sqlite3.h>
#include <utility>

StatementScope::StatementScope(sqlite3* db, sqlite3_stmt* st, QString path, End end)
    : db_(db), st_(st), path_(std::move(path)), end_(end)
{
}

StatementScope::~StatementScope() { end(); }

void StatementScope::end()
{
    if (!st_)
        return;
    if (end_ == End::Finalize) {
        sqlite3_finalize(st_);
        // Fail() ends the statement before the destructor does, so the null pointer keeps it from
        // being finalized twice.
        st_ = nullptr;
    } else {
        sqlite3_reset(st_);
    }
}

bool StatementScope::Step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(rc);
}

StatementScope::Stepped StatementScope::StepOrTooLong()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return Stepped::Row;
    if (rc == SQLITE_DONE)
        return Stepped::Done;
    if (rc == SQLITE_TOOBIG) {
        // Only a reset, even under End::Finalize: get() stays usable for the caller, and the
        // destructor still finalizes.
        sqlite3_reset(st_);
        return Stepped::TooLong;
    }
    Fail(rc);
}

void StatementScope::Reset()
{
    if (st_)
        sqlite3_reset(st_);
}

void StatementScope::Fail(int rc)
{
    // The extended code is read before the statement ends: ending it may
    // replace the connection's last error.
    const int ext = db_ ? sqlite3_extended_errcode(db_) : rc;
    end();
    dao::raiseSqlite(db_, ext, path_);
}
