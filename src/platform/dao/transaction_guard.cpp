#include "platform/dao/transaction_guard.h"
#include "platform/text/caught.h"

TransactionGuard::TransactionGuard(DatabasePtr db) : db_(std::move(db))
{
    db_->BeginTrans();
    active_ = true;
}

TransactionGuard::~TransactionGuard()
{
    Rollback();
}

void TransactionGuard::Commit()
{
    if (!active_)
        return;
    db_->CommitTrans();
    active_ = false;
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
        // The connection rolls back whatever is still open when it closes.
        TraceCaught("rolling back a transaction");
    }
}
