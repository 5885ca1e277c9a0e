#pragma once

#include "platform/dao/database.h"

// Holds a transaction on one database for a scope: Begin on construction,
// Rollback on destruction unless Commit() ran. Nests like BeginTrans (each
// guard is one savepoint level), so a tool that runs inside another
// transaction rolls back only its own work.
//
//     TransactionGuard tx(db);
//     ... writes that may throw ...
//     tx.Commit();
class TransactionGuard {
public:
    explicit TransactionGuard(DatabasePtr db);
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
    DatabasePtr db_;
    bool active_ = false;
};
