#pragma once

#include "platform/dao/database.h"

// Holds a transaction on one database for a scope: Begin on construction,
// Rollback on destruction unless Commit() ran. Nests like BeginTrans (each
// guard is one savepoint level), so a tool that runs inside another
// transaction rolls back only its own work. An outermost guard for bulk
// writes (many rows in key order of no index) gives the connection a page
// cache large enough for them while it runs, so a long transaction does not
// spill changed pages into the log before it commits.
//
//     TransactionGuard tx(db);
//     ... writes that may throw ...
//     tx.Commit();
class TransactionGuard {
public:
    enum class Writes { Few, Bulk };
    explicit TransactionGuard(DatabasePtr db, Writes writes = Writes::Few);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    // Commits this level. Throws the engine's error when the commit fails;
    // the destructor then rolls back.
    void Commit();
    // Rolls back now (the destructor then does nothing). A failure to roll
    // back is not thrown: the connection's close rolls back what is left.
    void Rollback() noexcept;
    bool Active() const { return active_; }

private:
    void restoreCache() noexcept;

    DatabasePtr db_;
    bool active_ = false;
    // The connection's page cache setting before the outermost guard raised
    // it for the writes of the transaction; 0 when not raised.
    qint64 savedCache_ = 0;
};

// Whether an error a per-row catch took may be passed over as a fault of
// that row alone: the engine refused the row by a rule of the row (a
// duplicate key, a text too long, a zero-length or Null value where none is
// allowed, a number out of range or of the wrong type, a validation rule).
// Anything else (a full disk, an error of the file, a file kept read-only,
// a transaction the engine ended) ends the work: the catch throws it on.
// (Once the engine has ended a transaction, every later write fails with its
// cause, so no row after it is ever taken for one refused.)
bool IsRowRefusal(const VbError& e);
