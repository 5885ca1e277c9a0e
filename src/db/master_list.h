#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <QString>

struct AppState;
class CommandQuestions;

// The master card list the program looks cards up in (slot 3): its path, the
// open file and its table-type Cards recordset (PrimaryKey its current
// index). Everyone reads it through the const accessors; only its own
// methods write it: it opens its file, closes its handles and lets the file
// go.
class MasterList {
public:
    // The file's path; "" when no master list is open.
    const QString& Path() const { return path_; }
    // The open file and its Cards table (PrimaryKey index); null when none.
    const DatabasePtr& Database() const { return db_; }
    const RecordsetPtr& Table() const { return table_; }

    // Opens `path` as the master list, in place of the one held: the file is
    // checked, an earlier layout upgraded, its key index selected and its
    // first field must be Name. `opened` is a handle the caller's kind test
    // opened the file with (of kind `kind`), taken instead of a new one. A
    // file that cannot be the master list leaves none (its path ""); the
    // outcome says why. An empty path just lets the held one go.
    [[nodiscard]] Outcome Open(AppState& state, const QString& path, CommandQuestions& questions,
                               DatabasePtr opened = nullptr, DatabaseKind kind = DatabaseKind::None);
    // Closes the handles; the path stays, so that the file can be opened
    // again (a command that holds the file alone, the shutdown).
    void CloseHandles();
    // Lets the file go: the handles closed and no path (the setup's change
    // of databases).
    void Close();

private:
    QString path_;
    DatabasePtr db_;
    RecordsetPtr table_;
};
