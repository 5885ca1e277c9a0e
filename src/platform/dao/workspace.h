#pragma once

#include "platform/dao/database.h"

#include <QList>
#include <memory>

// A workspace: databases opened through it get connections of their own,
// and its transaction spans all of them. Releasing a workspace (Close or
// destruction) with a transaction still open rolls it back.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    DatabasePtr OpenDatabase(const QString& path, bool exclusive = false, bool readOnly = false);

    // One transaction over every open database of the workspace.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const;

    // Rolls back a pending transaction and closes the databases opened here.
    void Close();

private:
    QList<std::weak_ptr<Database>> databases_;
    int level_ = 0;
};
