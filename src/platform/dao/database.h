#pragma once

#include "platform/dao/dao_types.h"
#include "platform/dao/table_def.h"
#include "platform/text/vb_error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Recordset;
class Workspace;
class DaoConnection;

// A file the layer does not open, for a reason it names: objects of someone
// else that would be read in place of its tables or tables it cannot read
// (3343), rows of the file waiting in a log it cannot read, or a change left
// unfinished in its journal that cannot be undone (75). The description says why and
// what the user can do; nothing else is told about the refusal.
class FileRefused : public VbError {
public:
    using VbError::VbError;
};

// An index taken out of its table for a bulk load, to be made again after
// the rows in one sorted pass instead of entry by entry: what the file kept
// of it. Unset when there was no such index to take out.
struct AsideIndex {
    QString Table;
    QString Sql;    // the statement the file kept
    // Its columns (quoted), and each with its collation, in key order.
    QStringList Columns, Collated;
    bool Unique = false;
    bool Set() const { return !Sql.isEmpty(); }
};

// A row that a unique index made again refused: its rowid, and the text of
// the column the caller names it by.
struct RefusedRow {
    qint64 Rowid = 0;
    QString Text;
};

class Database;
using DatabasePtr = std::shared_ptr<Database>;
using RecordsetPtr = std::shared_ptr<Recordset>;

// An open database file: one SQLite connection (WAL, busy timeout, the Jet
// SQL functions registered). Several handles may hold one file in one
// process; a file opened exclusively refuses other handles (3045).
// Errors are thrown as VbError with the engine's numbers.
class Database : public std::enable_shared_from_this<Database> {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Closes the connection (a pending transaction rolls back). Recordsets
    // opened on it become unusable (3420). Idempotent. When the last handle
    // of the file in this process closes, the file is checkpointed so it
    // stands alone again (no -wal beside it).
    void Close();
    bool IsOpen() const;

    QString Name() const;      // the path as opened
    bool ReadOnly() const;
    // Why a file asked for writing is read-only for this run (read-only
    // media, objects of someone else in it); empty when it was asked for
    // reading or takes writes.
    QString ReadOnlyReason() const;
    bool Exclusive() const;

    // Runs one Jet SQL action statement (translated first). Returns the
    // number of rows it changed (also kept in RecordsAffected()).
    // Parameters bind to "?" placeholders in order.
    int Execute(const QString& sql, const QVariantList& params = {});
    int RecordsAffected() const;

    // A number kept in the file's header for the changes the program makes
    // to a file once, on its first open (SQLite's user_version; 0 in a new
    // file). Setting it is a write like any other (in the open transaction).
    int FormatStamp() const;
    void SetFormatStamp(int stamp);

    // Transactions on this connection; they nest (savepoints).
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int TransactionLevel() const;
    // Whether the engine ended the transaction under the program: an error
    // of the disk or the file rolled all of it back. Nothing more can be
    // kept in it; every write and the commit fail with the cause.
    bool TransactionLost() const;

    // Source is a table name (Table type allowed only then) or a Jet SELECT.
    // Without a type: Table for a table name, Dynaset for SQL.
    RecordsetPtr OpenRecordset(const QString& source);
    RecordsetPtr OpenRecordset(const QString& source, RecordsetType type, int options = RecordsetOption::None);
    // The same with values bound to "?" placeholders of the SQL (never parsed as SQL).
    RecordsetPtr OpenRecordset(const QString& source, RecordsetType type, int options, const QVariantList& params);
    // A walk: a forward-only snapshot of source (a table name or a SELECT of
    // every column, "SELECT * ...") that reads only the columns named, for a
    // command that reads every row once (read them with Recordset::Stored).
    // Its fields are the named columns the table has, in the order named
    // (FieldIndex of another name is -1). A SELECT that lists its own
    // columns, or is read whole at open (grouped, joined), keeps them all.
    RecordsetPtr OpenWalk(const QString& source, const QStringList& columns, int options = RecordsetOption::None,
                          const QVariantList& params = {});

    // --- Table definitions -------------------------------------------------
    // User tables (system tables MSys* and sqlite_* are left out), in
    // creation order.
    QStringList TableNames() const;
    bool HasTable(const QString& name) const;
    // Definition of an existing table: fields in order with type, size,
    // AllowZeroLength, Required, default; indexes; DateCreated.
    // VbError 3265 when there is no such table.
    ::TableDef TableDef(const QString& name) const;
    // Creates a table with its fields and indexes (TableDefs.Append).
    // 3010 when it exists; 3191 for a field defined twice.
    void AppendTableDef(const ::TableDef& def);
    // Adds a field at the end of an existing table (Fields.Append).
    void AppendField(const QString& table, const FieldDef& field);
    // Adds an index to an existing table (Indexes.Append); 3022 when the
    // rows already break a unique index.
    void AppendIndex(const QString& table, const IndexDef& index);
    // Drops a table (TableDefs.Delete).
    void DeleteTableDef(const QString& name);

    // Takes index `name` (as the file names it) out for a bulk load; unset
    // when the file has none of that name or it is partial or of
    // expressions (such an index stays).
    AsideIndex SetIndexAside(const QString& name);
    // Makes an index taken out again, as the file kept it. A unique one
    // first loses the rows it would have refused had it been there as they
    // were added (every row after the first of its key, in rowid order):
    // they are returned, each with the text of column `told`.
    std::vector<RefusedRow> RestoreIndex(const AsideIndex& aside, const QString& told);

    // The internal connection (for the recordset and workspace code).
    std::shared_ptr<DaoConnection> connection() const { return conn_; }

    // Use OpenDatabase / CreateDatabase / Workspace::OpenDatabase.
    explicit Database(std::shared_ptr<DaoConnection> conn);

private:
    std::shared_ptr<DaoConnection> conn_;
};

// How a new database file is written while it is made.
enum class NewFile {
    // Open shared, in WAL mode from the start.
    Shared,
    // A file nothing else may see until it is complete (built under a name
    // of its own, then moved into place): its pages are written straight
    // into it rather than first into a write-ahead log and then again into
    // the file. Its rollback journal is kept in memory, so a
    // rollback still works, but a crash may leave it damaged: it is only
    // ever removed then. It takes WAL mode when it is next opened.
    Unpublished,
};

// Creates a new database file and returns it open (shared, read-write, or
// as `mode` says). Refuses an existing file (3204) and leaves nothing behind
// on failure.
DatabasePtr CreateDatabase(const QString& path, NewFile mode = NewFile::Shared);

// Opens a database file in the default workspace. A missing file gives
// 3024, a file that is no database 3343, a file held exclusively (or held
// at all, when asking for exclusive) 3045.
DatabasePtr OpenDatabase(const QString& path, bool exclusive = false, bool readOnly = false);

// Opens a file shared and read-write, as OpenDatabase does, and first has
// `accept` look at it (its tables, read through the handle given, and why it
// would be kept read-only for the run, ReadOnlyReason): a file that `accept`
// refuses by throwing is closed before anything is written to it, not even
// its journal mode, and the error is passed on (the read-only notice is not
// given then).
DatabasePtr OpenDatabaseIf(const QString& path, const std::function<void(const Database&)>& accept);

// CheckReadOnlySelect (jet_sql.h) on a database's own connection: throws
// VbError 3129 unless the SQL is one read-only SELECT; returns it translated.
QString CheckReadOnlySelect(const DatabasePtr& db, const QString& jetSql);

// Writes a compacted copy of src to dst (VACUUM INTO). dst must not exist
// (3204). src must not be held exclusively by another handle.
void CompactDatabase(const QString& src, const QString& dst);

// Makes a closed file stand alone, for a file about to be moved into place:
// its write-ahead log folded into it whole and taken out of WAL mode, so the
// file alone holds every row. Throws the engine's error when it cannot (3026
// when the disk is full, 3343 for a file whose rollback journal says it was
// never written to its end); the file and its log are then left as they are.
void MakeStandAlone(const QString& path);

// Checks a file's integrity and rebuilds its indexes when they are damaged.
// Returns what it repaired (empty when the file was sound). Damage that
// cannot be repaired is thrown as VbError 3343 listing the problems.
QStringList RepairDatabase(const QString& path);
