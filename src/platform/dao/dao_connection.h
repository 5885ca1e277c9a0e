#pragma once

#include "platform/dao/stored_value.h"
#include "platform/dao/table_def.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class Database;
class KeysetCursor;

// One SQLite connection of the database layer, shared by a Database handle
// and the recordsets opened on it. It owns every prepared statement, so
// closing it leaves nothing dangling: users check isOpen() (ensureOpen()).
class DaoConnection {
public:
    // Opens (or, with create, creates) a file; see OpenDatabase for errors.
    // unpublished: a new file nothing else may see yet, written straight
    // into the file (see NewFile::Unpublished).
    // accept, when given, looks at the handle before anything is written to
    // the file (its journal mode); when it throws, the handle is closed,
    // the file left as it was, and its error passed on.
    static std::shared_ptr<DaoConnection> open(
        const QString& path, bool exclusive, bool readOnly, bool create = false, bool unpublished = false,
        const std::function<void(const std::shared_ptr<DaoConnection>&)>& accept = {});
    ~DaoConnection();

    void close();
    bool isOpen() const { return db_ != nullptr; }
    void ensureOpen() const;   // VbError 3420 when closed
    sqlite3* db() const { return db_; }

    const QString& path() const { return path_; }
    bool readOnly() const { return readOnly_; }
    // Why the layer keeps a handle asked for read-write read-only (the file
    // lies on read-only media, or holds schema objects the layer does not
    // make); empty otherwise.
    const QString& readOnlyReason() const { return readOnlyReason_; }
    bool exclusive() const { return exclusive_; }
    // Refuses a write on the handle kept read-only: 3027 with the reason
    // (readOnlyReason, or the one given), which is then the file's notice
    // (SetOpenNotice is not told it again).
    [[noreturn]] void refuseWrite(const QString& reason = {}) const;
    // The file as a URI that another handle attaches to read it: as a file
    // that cannot change where its folder takes no files, else plainly (the
    // engine copies whole records into an empty table only from a file it
    // could write; one attached with mode=ro has every row and index entry
    // built again, some ten times slower).
    QByteArray readUri() const;
    // Whether the file is in WAL mode (readers and a writer side by side).
    bool walMode();
    // A keyset cursor reading this file: closed when this connection closes.
    void addCursor(const std::shared_ptr<KeysetCursor>& cursor);
    // A keyset reader's read-only handle of the file, kept when its reader
    // is done, so the next reader's page cache starts warm (the first set of
    // a file reads its pages from the disk, the next from memory): taken by
    // the next reader of the same trust (users' handles keep their guard);
    // nullptr when none is kept. A handle given while one is kept is closed.
    sqlite3* takeReader(bool untrusted);
    void keepReader(sqlite3* db, bool untrusted);
    // How long a handle of the file waits for another's lock.
    static constexpr int kBusyTimeoutMs = 5000;

    // Whether the path still names the file this handle opened (the same
    // device and inode): another program may have removed the file or put
    // another one in its place (a sync tool, another program saving), or
    // written over its content where it lies (a copy over it, as a backup
    // put back): Rewritten, which atPath alone does not tell.
    enum class AtPath { Same, Gone, Replaced, Rewritten };
    AtPath atPath() const;
    // A file's content as the engine keeps it: its size, its header (the
    // change counter, the page count, the schema cookie...) and a digest of
    // its pages (all of them up to kWholeDigestBytes, else the first and the
    // last kEndDigestBytes). No time stamp: a file system that keeps whole
    // seconds (or two) shows a copy made within one tick with the stamps of
    // the file it replaced.
    struct ContentStamp {
        qint64 Size = -1;
        QByteArray Header;
        quint64 Digest = 0;
        bool Known = false;
        bool operator==(const ContentStamp&) const = default;
    };
    static constexpr qint64 kWholeDigestBytes = qint64(4) << 20;
    static constexpr qint64 kEndDigestBytes = qint64(1) << 20;
    // The content of the file at a path that no handle of this process
    // holds, read through a handle of the engine's own (nothing else opens a
    // database's files here); not Known when it cannot be read.
    static ContentStamp stampOf(const QString& path);
    // What the log of a file in WAL mode says of the checkpoints that wrote
    // into the file: its salts (new at each restart of the log) and the
    // frames folded in, and set out to be folded in (set before a checkpoint
    // writes its first page into the file). In WAL mode nothing but a
    // checkpoint (this process's or another program's) writes into the file
    // itself, so a change of the content with the mark unmoved was made
    // without the engine: the file was written over.
    struct LogMark {
        quint32 Salt1 = 0, Salt2 = 0, Backfilled = 0, Attempted = 0;
        bool Known = false;
        bool operator==(const LogMark&) const = default;
    };
    // A file as the system names it: its device and inode (Known), or that
    // nothing is at the path (Missing); neither when it cannot be asked.
    struct Identity {
        quint64 Device = 0, Inode = 0;
        bool Known = false;
        bool Missing = false;
        bool operator==(const Identity&) const = default;
    };
    static Identity identityOf(const QString& path);
    // Whether no other handle (of this process or another program) has the
    // file open: the lock the engine itself takes to tell that it is the
    // last, asked without a transaction of this handle open.
    bool aloneOnFile();
    // Whether another handle (of this process, or of another program) holds
    // the database file at `path`, asked the same way by a handle of the
    // engine's own; false for a file the engine cannot open. A file held is
    // not replaced, nor are its log and shared-memory file removed: they are
    // that program's too.
    static bool heldElsewhere(const QString& path);
    // After a commit the engine failed (its log could not be synced or
    // written): the log's frames past the last commit that stands are cut
    // off, under the log's write lock, so that the failed commit is not
    // read back when the log is next recovered (the next open). Nothing
    // when another handle writes meanwhile (its frames take their place).
    void dropFramesPastCommit();
    // Before rows are added to a table of the file: the engine's quick check
    // of the table and its indexes (once, and again after another program's
    // commit); 3343 naming the file when it is damaged, so that nothing is
    // added to a table whose pages are damaged where an insert does not read
    // them.
    void ensureTableWhole(const QString& table);
    // The file's schema cookie: moved by every change of its schema, and by
    // the engine's rewrites of the whole file (VACUUM, a restore of a copy
    // through the engine), which give its rows other row ids.
    qint64 schemaCookie();
    // Called after each commit of a handle that watches its file's content
    // (the log's hook), with the log's length in frames: a log grown large
    // is folded back into the file, as the engine's own automatic checkpoint
    // does, but only into the content this handle found there (never into
    // one another program wrote over it).
    void logGrew(int frames);
    // Before work on the file: when the path no longer names it, the handle
    // is kept from writing for the rest of the run (every write then fails
    // with the reason) and the reason is raised (3027). Nothing is ever
    // written into the file the path names now.
    void checkAtPath(bool written = false);
    // Why an error of the disk met on the handle is the file's leaving its
    // path (another program removed or replaced it meanwhile, or, with
    // content, wrote over it): that, told once (the handle's close tells it
    // no more); "" while the path still names the file as it was.
    QString leftPathCause(bool content = true);
    // After a change made on its own (no transaction of the program's
    // open): when the file left its path while the change went down, the
    // handle is kept from writing and the reason raised, saying that the
    // change went into the file that was there before.
    void checkWrittenAtPath();

    // A prepared statement kept for the life of the connection, reset and
    // with its bindings cleared. Throws the mapped error when it does not
    // prepare. Asked for under the read-only guard (dao::UnderGuard), it is
    // one prepared under the guard, never one the program prepared without.
    sqlite3_stmt* cached(const QString& sql);
    // The same, but nullptr (and no error) when the SQL does not prepare.
    sqlite3_stmt* tryCached(const QString& sql);
    // Runs SQL without results (may hold several statements).
    void exec(const QString& sql);
    // Throws the VbError for a failed SQLite call on this connection.
    [[noreturn]] void fail(int rc) const;

    // Binds QVariant values to ?1..?n.
    static void bindValues(sqlite3_stmt* st, const QVariantList& values, int first = 1);
    static void bindValue(sqlite3_stmt* st, int index, const QVariant& value);
    // The same, each text written once, into `texts`, and bound from there
    // as it stands: the statement must be stepped (and its bindings cleared)
    // while `texts` stays as it is.
    static void bindValuesKept(sqlite3_stmt* st, std::span<const QVariant* const> values, std::string& texts);
    // A column value as a QVariant (type chosen from the field type when
    // known, else from the stored value).
    static QVariant columnValue(sqlite3_stmt* st, int column, FieldType type, bool typeKnown);
    // The same for a value already read from its row.
    static QVariant storedValue(const dao::StoredValue& v, FieldType type, bool typeKnown);

    // Schema of a table, cached until the schema changes; nullptr when there
    // is no such table. Names compare without regard to case.
    const TableDef* table(const QString& name);
    // SQLite name of a Jet index of a table.
    QString sqlIndexName(const QString& table, const QString& index);
    bool hasTable(const QString& name);
    void schemaChanged() { schema_.clear(); }

    int txLevel = 0;
    // Transactions of the program begun on the handle so far (its outermost
    // levels).
    quint64 transactionsBegun = 0;
    int recordsAffected = 0;
    // Set while the program's own COMMIT runs: inside the program's
    // transaction nothing else may commit (see open()).
    bool committing = false;
    // The program's last COMMIT failed: once its transaction is rolled back,
    // what the commit left in the log goes (dropFramesPastCommit).
    bool commitFailed = false;
    // Whether the engine ended the program's transaction under it (an error
    // of the disk or the file rolls the whole transaction back): what is
    // written next would be committed alone.
    bool transactionLost() const;

private:
    DaoConnection() = default;
    // The parts of open, in their order.
    // The registry's key of the file of identity id at this path.
    QString fileIdOf(const Identity& id) const;
    // Opens the handle of the file (name: its path or a URI) and sets it up
    // as the layer's; raises the system's cause when it does not open.
    void openHandle(const QByteArray& name, int flags);
    void closeHandle();
    // Opens the handle and makes its first read: a change another program
    // left unfinished undone first, a file in a folder that takes no files
    // read as one that cannot change (refused when rows of it wait in a
    // log); the handle closed and the cause raised when it fails.
    void openReading(int flags, bool fileWritable);
    // Closes the handle that failed with code and raises its cause.
    [[noreturn]] void failOpen(int code);
    // Why a file is kept from writing for where it lies or its format
    // ("" when it is not).
    QString placeNotice(bool create, bool fileWritable, bool readOnly) const;
    // Refuses a file whose schema is not read as the layer's own, and
    // tells (in notice) why one it may write is kept read-only.
    void reviewSchema(const std::shared_ptr<DaoConnection>& self, bool mayWrite, QString& notice);
    // Lets open's caller look at the handle (see open).
    void askAccept(const std::shared_ptr<DaoConnection>& self,
                   const std::function<void(const std::shared_ptr<DaoConnection>&)>& accept, const QString& notice);
    // Closes a handle refused before it was registered.
    void giveUpOpen();
    // The journal mode, the exclusive lock and the watch of a file the
    // handle writes; query_only on one kept read-only.
    void setUpWriting(bool writes, bool unpublished);
    // Counts the handle among the file's (refused when the file is held
    // exclusively meanwhile); a read-only notice told at once when asked.
    void registerOpen(bool toldAtOnce);
    // The cached statement for sql, prepared on first use; nullptr with *rc
    // set when it does not prepare.
    sqlite3_stmt* prepareCached(const QString& sql, int* rc);
    sqlite3* db_ = nullptr;
    QString path_;
    QString key_;
    bool readOnly_ = false;
    bool immutable_ = false;
    QString readOnlyReason_;
    bool exclusive_ = false;
    Identity identity_;
    // The registry's key of the file: its path and identity.
    QString fileId_;
    QString absolutePath_;
    bool openedForWriting_ = false;
    // The user was told that the file left its path (once per handle).
    bool goneTold_ = false;
    // Whether the handle watches its file's content (a file it writes in
    // WAL mode), and the content and log mark it last found standing
    // together (see whereNow).
    bool watchesContent_ = false;
    ContentStamp contentSeen_;
    LogMark markSeen_;
    ContentStamp contentNow() const;
    LogMark logMark() const;
    // Where the file stands: atPath, and for a handle that watches its
    // content, Rewritten when its content changed while the log's mark of
    // the checkpoints did not (no checkpoint explains it).
    AtPath whereNow();
    // The tables found whole by ensureTableWhole, with the file's data
    // version (other handles' commits) then, and the transaction of the
    // program under way then (no other handle commits inside it).
    QHash<QString, qint64> wholeTables_;
    QHash<QString, quint64> wholeInTransaction_;
    // Keeps the handle from writing for the rest of the run, for `reason`.
    void keepFromWriting(const QString& reason);
    QHash<QString, sqlite3_stmt*> stmts_;
    QHash<QString, sqlite3_stmt*> guardedStmts_;  // prepared under the read-only guard
    QHash<QString, std::shared_ptr<TableDef>> schema_;
    QHash<QString, QString> sqlIndexNames_;  // "table\nindex" (lower) -> sqlite index name
    int schemaVersion_ = -1;
    int wal_ = -1;  // -1 not asked yet
    std::vector<std::weak_ptr<KeysetCursor>> cursors_;
    // Read-only handles of the file kept for the next keyset reader: one
    // for the program's own queries, one for users' (see keepReader).
    sqlite3* readers_[2] = {nullptr, nullptr};
};

// Errors of the layer, with the engine's numbers.
namespace dao {
[[noreturn]] void raise(int number, const QString& text = {});
// The error for a failed SQLite call: constraint names, busy, read-only,
// unknown names and syntax mapped to the engine's numbers.
[[noreturn]] void raiseSqlite(sqlite3* db, int rc, const QString& path = {});
// The error of work whose transaction the engine ended under it (an error of
// the disk or the file rolled all of it back): the cause, when the handle
// met one, with the number it was raised with (3026 for a full disk).
[[noreturn]] void RaiseTransactionLost(sqlite3* db);
// Every handle on a card file: no extensions, no "..." names, defensive
// (the schema is written only through SQL), an untrusted schema (it may
// call only functions marked harmless), and no value longer than
// GuardedValueLimit loaded, stored or built (SQLITE_TOOBIG instead).
void ConfigureUntrusted(sqlite3* db);
// Returns the heap's free room to the system (after a large set let go of
// its rows), where the allocator allows it.
void ReleaseFreeMemory();
// The same on a thread of its own, so the caller goes on at once (a user's
// query stopped: the allocator may take a while over the room its long
// values took).
void ReleaseFreeMemoryLater();
// Called (once per file and run) when a file asked for read-write opens
// read-only, with the message that says why; the program shows it.
void SetOpenNotice(std::function<void(const QString&)> notice);
// The program's own look at a file opened to be written, before anything is
// written to it (after the layer's review of its schema found nothing
// foreign): why the file is to be kept read-only as a file of someone
// else's (its tables of types the program does not keep there), or "".
void SetFileJudge(std::function<QString(const ::Database& file)> judge);
// How many connections this process has opened on the file `path` (each
// open of the file by a handle, whether it then succeeds or not). Tests read
// it to count how often a command opens a file.
int ConnectionsOpened(const QString& path);
// Called once per file and run when a set reads a value longer than the
// program uses: a stored value over GuardedValueLimit (read as its first
// LongValuePrefix bytes), or a value a query builds over LongValuePrefix
// (kept as its first bytes). It may be called while a window paints the
// rows: the program shows the message later.
void SetValueNotice(std::function<void(const QString&)> notice);
// Gives that notice for a file: stored, or built by a query.
void TellLongValues(const QString& path, bool stored);
QString quoteIdent(const QString& name);     // "name" with " doubled
QString quoteLiteral(const QString& text);   // 'text' with ' doubled

// A field definition from a declared column type ("TEXT(40)", "SMALLINT"...).
FieldDef fieldFromDecl(const QString& name, const QString& declType);

// The shape of a translated SELECT: when it reads one table without
// grouping, joins or DISTINCT, its rows can be keyed by that table's rowid.
struct SelectShape {
    bool simple = false;
    QString table;              // the table as written (may be bracketed)
    QString selectList;         // text between SELECT and FROM
    QString rest;               // text after the table: WHERE ... ORDER BY ... LIMIT ...
    QStringList items;          // select list split at top-level commas
    bool hasOrderBy = false;
    int limitAt = -1;           // where LIMIT starts in rest, -1 when none
    QStringList orderTerms;     // ORDER BY expressions, without ASC/DESC
    int orderAt = -1;           // where ORDER BY starts in rest
};
SelectShape analyzeSelect(const QString& translatedSql);
} // namespace dao
