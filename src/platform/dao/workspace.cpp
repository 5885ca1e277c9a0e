#include "platform/dao/workspace.h"

#include "platform/dao/dao_connection.h"
#include "platform/text/vb_error.h"
#include "platform/text/caught.h"

Workspace::Workspace() = default;

Workspace::~Workspace()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot pass a failure on: work that needs its close
        // to succeed closes the workspace itself and hears of it there. An
        // open transaction goes with the connection (the engine rolls back).
        TraceCaught("closing a workspace");
    }
}

DatabasePtr Workspace::OpenDatabase(const QString& path, bool exclusive, bool readOnly)
{
    DatabasePtr db = ::OpenDatabase(path, exclusive, readOnly);
    for (int i = 0; i < level_; ++i)
        db->BeginTrans();
    databases_.append(db);
    return db;
}

void Workspace::BeginTrans()
{
    for (const auto& w : std::as_const(databases_))
        if (auto db = w.lock(); db && db->IsOpen())
            db->BeginTrans();
    ++level_;
}

void Workspace::CommitTrans()
{
    if (level_ == 0)
        dao::raise(vberr::NoTransaction);
    for (const auto& w : std::as_const(databases_))
        if (auto db = w.lock(); db && db->IsOpen() && db->TransactionLevel() > 0)
            db->CommitTrans();
    --level_;
}

void Workspace::Rollback()
{
    if (level_ == 0)
        dao::raise(vberr::NoTransaction);
    for (const auto& w : std::as_const(databases_))
        if (auto db = w.lock(); db && db->IsOpen() && db->TransactionLevel() > 0)
            db->Rollback();
    --level_;
}

bool Workspace::InTransaction() const
{
    return level_ > 0;
}

void Workspace::Close()
{
    while (level_ > 0) {
        try {
            Rollback();
        } catch (...) {
            // The databases close next, and closing rolls back what is open;
            // the work that left it open fails with its own error.
            level_ = 0;
        }
    }
    for (const auto& w : std::as_const(databases_))
        if (auto db = w.lock())
            db->Close();
    databases_.clear();
}
