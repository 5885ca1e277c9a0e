#include "platform/dao/dao_connection.h"

#include "platform/dao/change_log.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/keyset_cursor.h"
#include "platform/dao/schema_check.h"
#include "platform/dao/statement_scope.h"
#include "platform/dao/temp_room.h"
#include "platform/text/vb_error.h"

#include <QDateTime>
#include <QtEndian>
#include <QHashFunctions>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <thread>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <vector>
#include <sqlite3.h>
#include <sys/stat.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Handles open on each file in this process, so that an exclusive opening
// refuses other handles and the last close can checkpoint the file.
struct OpenFile {
    int count = 0;
    bool exclusive = false;
};

// Both live until the process ends and are never destroyed: a database held
// by a static object is closed during static destruction, after function
// statics made later would already be gone.
QMutex& registryMutex()
{
    static QMutex* m = new QMutex;
    return *m;
}

QHash<QString, OpenFile>& registry()
{
    static auto* r = new QHash<QString, OpenFile>;
    return *r;
}

QString fileKey(const QString& path)
{
    QFileInfo fi(path);
    QString canon = fi.canonicalFilePath();
    return canon.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canon;
}

// Connections opened per file (fileKey), for ConnectionsOpened.
QHash<QString, int>& opensCounted()
{
    static auto* n = new QHash<QString, int>;
    return *n;
}

QString standardText(int number)
{
    switch (number) {
    case vberr::Overflow: return QStringLiteral("Overflow");
    case vberr::TypeMismatch: return QStringLiteral("Type mismatch");
    case vberr::TableExists: return QStringLiteral("Table already exists.");
    case vberr::ObjectNotFound: return QStringLiteral("The object could not be found.");
    case vberr::IndexNotFound: return QStringLiteral("Not an index in this table.");
    case vberr::UpdateWithoutEdit: return QStringLiteral("Update or CancelUpdate without AddNew or Edit.");
    case vberr::NoCurrentRecord: return QStringLiteral("No current record.");
    case vberr::DuplicateKey:
        return QStringLiteral("The changes were not made because they would create duplicate values in the index or primary key.");
    case vberr::FileNotFound: return QStringLiteral("Could not find the file.");
    case vberr::ReadOnlyObject: return QStringLiteral("Cannot update. Database or object is read-only.");
    case vberr::NoTransaction: return QStringLiteral("Commit or rollback without a transaction begun.");
    case vberr::FileInUse: return QStringLiteral("Could not use the file; file already in use.");
    case vberr::NullInKey: return QStringLiteral("Index or primary key cannot contain a Null value.");
    case vberr::InvalidBookmark: return QStringLiteral("Not a valid bookmark.");
    case vberr::FieldTooSmall:
        return QStringLiteral("The field is too small to accept the amount of data you attempted to add.");
    case vberr::RecordDeleted: return QStringLiteral("Record is deleted.");
    case vberr::FieldDefinedTwice: return QStringLiteral("Cannot define a field more than once.");
    case vberr::DatabaseExists: return QStringLiteral("Database already exists.");
    case vberr::NotSupported: return QStringLiteral("Operation is not supported for this type of object.");
    case vberr::FileLocked: return QStringLiteral("Could not update; currently locked.");
    case vberr::ItemNotFound: return QStringLiteral("Item not found in this collection.");
    case vberr::RequiredNull: return QStringLiteral("The field cannot contain a Null value.");
    case vberr::ZeroLength: return QStringLiteral("The field cannot be a zero-length string.");
    case vberr::UnrecognizedFormat: return QStringLiteral("Unrecognized database format.");
    case vberr::ObjectInvalid: return QStringLiteral("Object invalid or no longer set.");
    default: return QStringLiteral("Database error.");
    }
}

QString afterPrefix(const QString& s, const QString& prefix)
{
    int i = s.indexOf(prefix);
    return i < 0 ? QString() : s.mid(i + prefix.size()).trimmed();
}

FieldDef parseColumn(const QString& name, const QString& declType, const QString& tableSql, const QVariant& dflt)
{
    FieldDef f;
    f.Name = name;
    const QString t = declType.trimmed().toUpper();
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
    auto m = sizeRe.match(t);
    const int size = m.hasMatch() ? m.captured(1).toInt() : 0;
    const QString base = t.section(QLatin1Char('('), 0, 0).trimmed();
    if (base == "TEXT" || base == "VARCHAR" || base == "CHAR" || base == "NVARCHAR" || base == "CHARACTER") {
        if (size > 0) {
            f.Type = FieldType::Text;
            f.Size = size;
        } else {
            f.Type = FieldType::Memo;
        }
    } else if (base == "MEMO" || base == "LONGTEXT" || base == "CLOB") {
        f.Type = FieldType::Memo;
    } else if (base == "SMALLINT" || base == "SHORT") {
        f.Type = FieldType::Integer;
        f.Size = 2;
    } else if (base == "INTEGER" || base == "INT" || base == "LONG" || base == "BIGINT") {
        f.Type = FieldType::Long;
        f.Size = 4;
    } else if (base == "CURRENCY" || base == "MONEY") {
        f.Type = FieldType::Currency;
        f.Size = 8;
    } else if (base == "DATETIME" || base == "DATE" || base == "TIMESTAMP") {
        f.Type = FieldType::Date;
        f.Size = 8;
    } else if (base == "SINGLE") {
        f.Type = FieldType::Single;
        f.Size = 4;
    } else if (base == "BIT" || base == "BOOLEAN" || base == "YESNO") {
        f.Type = FieldType::Boolean;
        f.Size = 1;
    } else if (base == "BYTE" || base == "TINYINT") {
        f.Type = FieldType::Byte;
        f.Size = 1;
    } else {
        f.Type = FieldType::Double;
        f.Size = 8;
    }
    if (f.Type == FieldType::Text || f.Type == FieldType::Memo)
        f.AllowZeroLength = !tableSql.contains(dao::quoteIdent(QStringLiteral("qv_zls_") + name));
    f.Required = tableSql.contains(dao::quoteIdent(QStringLiteral("qv_req_") + name));
    if (!dflt.isNull()) {
        QString d = dflt.toString().trimmed();
        if (d.size() >= 2 && d.startsWith(QLatin1Char('\'')) && d.endsWith(QLatin1Char('\'')))
            f.DefaultValue = d.mid(1, d.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        else if (d.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0) {
            bool ok = false;
            double v = d.toDouble(&ok);
            f.DefaultValue = ok ? QVariant(v) : QVariant(d);
        }
    }
    return f;
}

// The log or journal with rows of the file that lies beside it; empty when
// there is none.
QString leftoverLog(const QString& path)
{
    for (const char* suffix : {"-wal", "-journal"}) {
        QFileInfo log(path + QLatin1String(suffix));
        if (log.exists() && log.size() > 0)
            return log.filePath();
    }
    return {};
}

// Undoes the change a program that ended while writing left in the file's
// rollback journal, as any handle that may write does on its first read.
// The engine's word when that failed; empty when it ran.
QString rollBackUnfinished(const QString& path)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, DaoConnection::kBusyTimeoutMs);
        dao::ConfigureUntrusted(db);
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    const QString why = rc == SQLITE_OK ? QString()
                        : db            ? QString::fromUtf8(sqlite3_errmsg(db))
                                        : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    return why;
}

// The file as a URI with the query given ("?mode=...").
QByteArray fileUri(const QString& path, const QByteArray& query)
{
    return QByteArrayLiteral("file:") + QFileInfo(path).absoluteFilePath().toUtf8().toPercentEncoding("/") + query;
}

// The file as a URI that opens it for reading only, as one that cannot
// change (no locks, no log, no shared-memory file).
QByteArray immutableUri(const QString& path)
{
    return fileUri(path, QByteArrayLiteral("?mode=ro&immutable=1"));
}

// The last handle of the file in this process is gone: the engine folds the
// write-ahead log back in and removes it with its shared-memory file when it
// closes the last handle of the file of all programs, so that the file
// stands alone. A read-only handle cannot do it itself: a handle that may
// write is opened and closed for it. While another program holds the file,
// the log and its shared memory are that program's too, and stay. Only into
// the file that was open: when the path names another file now (another
// program removed it or put one in its place), nothing is done.
void standAlone(const QString& path, const DaoConnection::Identity& opened)
{
    if (!QFileInfo::exists(path + QStringLiteral("-wal")) || !QFileInfo(path).isWritable())
        return;
    if (opened.Known && DaoConnection::identityOf(path) != opened)
        return;
    sqlite3* tmp = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &tmp, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && (!opened.Known || DaoConnection::identityOf(path) == opened)) {
        sqlite3_busy_timeout(tmp, 2000);
        // A read opens the log; the close does the rest.
        sqlite3_exec(tmp, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(tmp);
}

// After an open that failed: the log and shared-memory file the engine made
// for it, still empty, go when no handle here holds the file. (A
// shared-memory file in use holds at least one page of the log's index; one
// the engine could not set up, on a full disk, holds a few bytes at most.)
constexpr qint64 kLogIndexPage = 32768;
void dropUnusedCompanions(const QString& path, const QString& key)
{
    {
        QMutexLocker lock(&registryMutex());
        for (auto it = registry().cbegin(); it != registry().cend(); ++it)
            if (it.key().startsWith(key + QLatin1Char('\n')) && it->count > 0)
                return;
    }
    const QFileInfo shm(path + QStringLiteral("-shm"));
    if (!shm.exists() || shm.size() >= kLogIndexPage)
        return;
    if (const QFileInfo wal(path + QStringLiteral("-wal")); wal.exists() && wal.size() == 0)
        QFile::remove(wal.filePath());
    QFile::remove(shm.filePath());
}

// Whether this process holds the file open (a descriptor of the engine's):
// asked of the system's list of the process's descriptors, without opening
// the file (closing a descriptor of it would drop the engine's locks).
bool heldHere(const DaoConnection::Identity& file)
{
    if (!file.Known)
        return false;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (DaoConnection::identityOf(fds.filePath(fd)) == file)
            return true;
    return false;
}

// What the user is told when the path no longer names the file a handle
// opened.
QString leftPathMessage(const QString& path, DaoConnection::AtPath where)
{
    if (where == DaoConnection::AtPath::Rewritten)
        return QStringLiteral("The file '%1' was written over: another program changed its content after it was opened "
                              "here (as a copy over it does). It is read-only now: nothing is written to it, and the "
                              "file is left as that program wrote it.")
            .arg(path);
    if (where == DaoConnection::AtPath::Gone)
        return QStringLiteral("The file '%1' is no longer there: another program removed or moved it after it was "
                              "opened here. It is read-only now: nothing more is written to it.")
            .arg(path);
    return QStringLiteral("The file '%1' was replaced: another program put another file in its place after it was "
                          "opened here. It is read-only now: nothing is written to it, and the file now at that name "
                          "is left as it is.")
        .arg(path);
}

// The last error of the disk or the file on a handle (the cause of a
// transaction the engine ended), by handle.
struct FileFault {
    int Number = 0;
    QString Text;
};
QHash<sqlite3*, FileFault>& fileFaults()
{
    static auto* f = new QHash<sqlite3*, FileFault>;
    return *f;
}

// Inside the program's transaction only its own COMMIT ends it. After the
// engine rolled that transaction back (a full disk, an error of the file),
// each later statement would be committed on its own: it is refused.
int refuseLoneCommit(void* connection)
{
    const auto* c = static_cast<const DaoConnection*>(connection);
    return c->txLevel > 0 && !c->committing ? 1 : 0;
}

// The log's size (in pages) at which a commit folds it back into the file,
// as the engine's own automatic checkpoint does.
constexpr int kCheckpointFrames = 1000;

// After each commit of a handle that watches its file's content.
int walCommitted(void* connection, sqlite3* db, const char*, int frames)
{
    dao::ChangesCommitted(db);
    static_cast<DaoConnection*>(connection)->logGrew(frames);
    return SQLITE_OK;
}

// The shared-memory index of a log: two copies of its header (a reader takes
// them when they agree), then what the checkpoints did. Offsets as the
// engine's WAL format lays them out, values in the machine's own order (but
// the salts, kept as the log's header has them).
constexpr int kIndexHeaderBytes = 48;
constexpr int kIndexSaltAt = 32;
constexpr int kCheckpointInfoAt = 2 * kIndexHeaderBytes;
constexpr int kBackfilledAt = kCheckpointInfoAt;
constexpr int kAttemptedAt = kCheckpointInfoAt + 4 + 5 * 4 + 8;
constexpr int kIndexFramesAt = 16;
constexpr int kIndexPageSizeAt = 14;
constexpr int kIndexRegionBytes = 32768;

// The engine's own handle of a handle's main file.
sqlite3_file* mainFileOf(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return nullptr;
    return file;
}

// The log index's header and checkpoint record as they stand (the header's
// two copies agreeing); false when the file has no index mapped.
struct LogIndex {
    unsigned char Header[kIndexHeaderBytes];
    unsigned char Checkpoints[kAttemptedAt + 4 - kCheckpointInfoAt];
    quint32 at(const unsigned char* from, int offset) const
    {
        quint32 v = 0;
        std::memcpy(&v, from + offset, sizeof v);
        return v;
    }
};
bool readLogIndex(sqlite3* db, LogIndex& out)
{
    sqlite3_file* file = mainFileOf(db);
    if (!file || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return false;
    void volatile* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, kIndexRegionBytes, 0, &region) != SQLITE_OK || !region)
        return false;
    const auto* index = static_cast<const volatile unsigned char*>(region);
    unsigned char second[kIndexHeaderBytes];
    for (int tries = 0; tries < 8; ++tries) {
        file->pMethods->xShmBarrier(file);
        for (int i = 0; i < kIndexHeaderBytes; ++i)
            out.Header[i] = index[i];
        for (int i = 0; i < int(sizeof out.Checkpoints); ++i)
            out.Checkpoints[i] = index[kCheckpointInfoAt + i];
        file->pMethods->xShmBarrier(file);
        for (int i = 0; i < kIndexHeaderBytes; ++i)
            second[i] = index[kIndexHeaderBytes + i];
        // Initialised, and not being written just then.
        if (out.Header[12] == 1 && std::memcmp(out.Header, second, sizeof second) == 0)
            return true;
    }
    return false;
}

// The layer's connection of each main handle, for what an error of the
// disk on it leaves to undo (see dao::raiseSqlite).
QHash<sqlite3*, DaoConnection*>& connections()
{
    static auto* c = new QHash<sqlite3*, DaoConnection*>;
    return *c;
}

// The system's cause of a failure to open or write a file, where it is one
// the user can act on (and the engine's own words do not name): a file
// system mounted read-only, a folder the user may not write in.
QString systemCause(int sysErrno, const QString& path)
{
    if (sysErrno == EROFS)
        return QStringLiteral("The file '%1' could not be written: it lies on a read-only file system (read-only "
                              "media, or a disk mounted read-only).")
            .arg(path);
    if (sysErrno == EACCES || sysErrno == EPERM)
        return QStringLiteral("The file '%1' could not be opened or written: you have no permission to change it or "
                              "its folder.")
            .arg(path);
    return {};
}

// Why a handle is read-only, for the error of a write it refuses.
QHash<sqlite3*, QString>& readOnlyReasons()
{
    static auto* r = new QHash<sqlite3*, QString>;
    return *r;
}

// The file (its key) of each handle kept read-only, so that a refused
// write's error counts as the file's notice.
QHash<sqlite3*, QString>& readOnlyFiles()
{
    static auto* f = new QHash<sqlite3*, QString>;
    return *f;
}

// Files whose read-only notice was given this run.
QSet<QString>& noticesGiven()
{
    static auto* n = new QSet<QString>;
    return *n;
}

std::function<void(const QString&)>& openNotice()
{
    static auto* f = new std::function<void(const QString&)>;
    return *f;
}

std::function<QString(const Database&)>& fileJudge()
{
    static auto* f = new std::function<QString(const Database&)>;
    return *f;
}

std::function<void(const QString&)>& valueNotice()
{
    static auto* f = new std::function<void(const QString&)>;
    return *f;
}

// Files (with the kind of value) whose long-value notice was given this run.
QSet<QString>& valueNoticesGiven()
{
    static auto* n = new QSet<QString>;
    return *n;
}

} // namespace

namespace dao {

void ConfigureUntrusted(sqlite3* db)
{
    // A stored value longer than the program can use is never loaded.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, GuardedValueLimit);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}

// Under AddressSanitizer the heap is the sanitizer's, not glibc's: there is
// nothing of glibc's to give back, and its trim walks arenas no allocation
// ever set up (it has crashed there).
#if defined(__SANITIZE_ADDRESS__)
#define QV_GLIBC_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_GLIBC_HEAP 0
#endif
#endif
#if !defined(QV_GLIBC_HEAP) && defined(__GLIBC__)
#define QV_GLIBC_HEAP 1
#endif

void ReleaseFreeMemory()
{
#if QV_GLIBC_HEAP
    malloc_trim(0);
#endif
}

void ReleaseFreeMemoryLater()
{
    std::thread([] { ReleaseFreeMemory(); }).detach();
}

void SetOpenNotice(std::function<void(const QString&)> notice)
{
    QMutexLocker lock(&registryMutex());
    openNotice() = std::move(notice);
}

void SetFileJudge(std::function<QString(const Database&)> judge)
{
    QMutexLocker lock(&registryMutex());
    fileJudge() = std::move(judge);
}

void SetValueNotice(std::function<void(const QString&)> notice)
{
    QMutexLocker lock(&registryMutex());
    valueNotice() = std::move(notice);
}

void TellLongValues(const QString& path, bool stored)
{
    std::function<void(const QString&)> tell;
    {
        QMutexLocker lock(&registryMutex());
        const QString key = (stored ? QStringLiteral("stored\n") : QStringLiteral("built\n")) + fileKey(path);
        if (valueNoticesGiven().contains(key))
            return;
        valueNoticesGiven().insert(key);
        tell = valueNotice();
    }
    if (!tell)
        return;
    const int prefixKb = LongValuePrefix / 1024;
    if (stored)
        tell(QStringLiteral("\"%1\" holds values too long for the program to use (more than %2 MB). Only the first %3 KB "
                            "of each is shown and copied; the file keeps them whole.")
                 .arg(path)
                 .arg(GuardedValueLimit / (1024 * 1024))
                 .arg(prefixKb));
    else
        tell(QStringLiteral("A query on \"%1\" builds values longer than the program shows (%2 KB). Only the first "
                            "%2 KB of each is shown and copied.")
                 .arg(path)
                 .arg(prefixKb));
}

FieldDef fieldFromDecl(const QString& name, const QString& declType)
{
    FieldDef f = parseColumn(name, declType, QString(), QVariant());
    return f;
}

void raise(int number, const QString& text)
{
    throw VbError(number, text.isEmpty() ? standardText(number) : text);
}

QString quoteIdent(const QString& name)
{
    // Made in one piece: a set's every edit quotes its table and fields.
    QString s;
    s.reserve(name.size() + 2);
    s += QLatin1Char('"');
    if (name.contains(QLatin1Char('"')))
        s += QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""));
    else
        s += name;
    s += QLatin1Char('"');
    return s;
}

QString quoteLiteral(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void raiseSqlite(sqlite3* db, int rc, const QString& given)
{
    // A file named in the message is the handle's own when the caller gives none.
    const char* own = db && given.isEmpty() ? sqlite3_db_filename(db, "main") : nullptr;
    const QString path = own && *own ? QString::fromUtf8(own) : given;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // A write the system refused for want of room is a full disk, whatever
    // the engine was writing (its shared-memory file gives an I/O error).
    const int primary = (rc & 0xFF) == SQLITE_IOERR && db && sqlite3_system_errno(db) == ENOSPC ? SQLITE_FULL : rc & 0xFF;
    if (rc == SQLITE_CONSTRAINT_COMMITHOOK)
        RaiseTransactionLost(db);
    if (primary == SQLITE_CONSTRAINT) {
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            raise(vberr::DuplicateKey);
        if (rc == SQLITE_CONSTRAINT_NOTNULL)
            raise(vberr::RequiredNull, QStringLiteral("The field cannot contain a Null value (%1).").arg(afterPrefix(msg, QStringLiteral("failed:"))));
        const QString name = msg.startsWith(QLatin1String("qv_")) ? msg : afterPrefix(msg, QStringLiteral("CHECK constraint failed:"));
        if (name.startsWith(QLatin1String("qv_size_")))
            raise(vberr::FieldTooSmall);
        if (name.startsWith(QLatin1String("qv_zls_")))
            raise(vberr::ZeroLength, QStringLiteral("Field '%1' cannot be a zero-length string.").arg(name.mid(7)));
        if (name.startsWith(QLatin1String("qv_range_")))
            raise(vberr::Overflow);
        if (name.startsWith(QLatin1String("qv_type_")))
            raise(vberr::TypeMismatch);
        if (name.startsWith(QLatin1String("qv_req_")))
            raise(vberr::RequiredNull, QStringLiteral("The field '%1' cannot contain a Null value.").arg(name.mid(7)));
        if (name.startsWith(QLatin1String("qv_pk_")))
            raise(vberr::NullInKey);
        raise(3317, QStringLiteral("One or more values are prohibited by a validation rule (%1).").arg(msg));
    }
    if (primary == SQLITE_FULL && dao::TempRoomRefused())
        dao::RaiseTempRoom();
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR) {
        // An error of the disk: told with the file it concerns, and kept as
        // the cause of the transaction the engine may have ended with it.
        QString file = path;
        if (file.isEmpty() && db)
            if (const char* name = sqlite3_db_filename(db, "main"))
                file = QString::fromUtf8(name);
        const QString cause = systemCause(db ? sqlite3_system_errno(db) : 0, file);
        const FileFault fault =
            primary == SQLITE_FULL
                ? FileFault{vberr::NoRoomOnDisk,
                            QStringLiteral("Not enough space on disk: '%1' could not be written, the disk is full.").arg(file)}
            : !cause.isEmpty() ? FileFault{vberr::ReadOnlyObject, cause}
            : rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_DIR_FSYNC
                ? FileFault{vberr::DiskIo, QStringLiteral("Disk or network error: '%1' could not be saved to the disk "
                                                          "(the system could not sync it: %2).")
                                               .arg(file, msg)}
                : FileFault{vberr::DiskIo, QStringLiteral("Disk or network error: '%1' could not be read or written (%2).")
                                               .arg(file, msg)};
        DaoConnection* conn = nullptr;
        if (db) {
            QMutexLocker lock(&registryMutex());
            conn = connections().value(db);
        }
        // An error of a file another program removed or replaced meanwhile
        // is told as that: its cause.
        const QString left = conn && primary == SQLITE_IOERR ? conn->leftPathCause() : QString();
        const FileFault told = left.isEmpty() ? fault : FileFault{vberr::ReadOnlyObject, left};
        if (db) {
            QMutexLocker lock(&registryMutex());
            fileFaults().insert(db, told);
        }
        // A commit the engine failed may have left its frames in the log.
        if (conn && sqlite3_get_autocommit(db))
            conn->dropFramesPastCommit();
        raise(told.Number, told.Text);
    }
    if (primary == SQLITE_TOOBIG)
        raise(dao::ResourceExceeded, QStringLiteral("A text or value was refused: it is longer than the program "
                                                    "can use (%1 MB). The file holds such a value where the work "
                                                    "reads it whole (to compare, sort or copy it, or to change its "
                                                    "row), or the query would build one.")
                                         .arg(dao::GuardedValueLimit / (1024 * 1024)));
    if (primary == SQLITE_INTERRUPT)
        raise(dao::QueryCanceled, QStringLiteral("Operation canceled by user."));
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        raise(vberr::FileLocked);
    QString readOnlyReason;
    // A write refused for the reason a handle is kept read-only tells that
    // reason as its error: the file's notice is given so.
    const bool refusedForReason =
        primary == SQLITE_READONLY || msg.startsWith(QLatin1String("no such collation sequence"));
    if (db) {
        QMutexLocker lock(&registryMutex());
        readOnlyReason = readOnlyReasons().value(db);
        if (refusedForReason && !readOnlyReason.isEmpty() && readOnlyFiles().contains(db))
            noticesGiven().insert(readOnlyFiles().value(db));
    }
    if (primary == SQLITE_READONLY)
        raise(vberr::ReadOnlyObject, readOnlyReason);
    // A write on a file kept read-only for an index of someone else's
    // collation does not get as far as the file: it is refused for the same
    // reason.
    if (!readOnlyReason.isEmpty() && refusedForReason)
        raise(vberr::ReadOnlyObject, readOnlyReason);
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        // A file another program removed or replaced meanwhile reads as
        // damaged: its cause is told. (A file whose content changed in
        // place is told as damaged: a failing disk changes it so too.)
        DaoConnection* conn = nullptr;
        if (db) {
            QMutexLocker lock(&registryMutex());
            conn = connections().value(db);
        }
        if (const QString left = conn ? conn->leftPathCause(false) : QString(); !left.isEmpty())
            raise(vberr::ReadOnlyObject, left);
    }
    if (primary == SQLITE_CORRUPT)
        raise(vberr::UnrecognizedFormat,
              QStringLiteral("Unrecognized database format '%1': the file is damaged (%2).").arg(path, msg));
    if (primary == SQLITE_NOTADB)
        raise(vberr::UnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    if (primary == SQLITE_CANTOPEN) {
        if (const QString cause = systemCause(db ? sqlite3_system_errno(db) : 0, path); !cause.isEmpty())
            raise(vberr::ReadOnlyObject, cause);
        raise(vberr::FileNotFound, QStringLiteral("Could not find or open the file '%1'.").arg(path));
    }
    if (msg.startsWith(QLatin1String("no such column:")))
        raise(vberr::UnknownName, QStringLiteral("Unknown field name '%1' in the query.").arg(afterPrefix(msg, QStringLiteral(":"))));
    if (msg.startsWith(QLatin1String("no such table:")))
        raise(vberr::TableNotFound, QStringLiteral("The input table or query '%1' cannot be found.").arg(afterPrefix(msg, QStringLiteral(":"))));
    if (msg.startsWith(QLatin1String("no such function:")))
        raise(3085, QStringLiteral("Undefined function '%1' in expression.").arg(afterPrefix(msg, QStringLiteral(":"))));
    if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input"))
        || msg.contains(QLatin1String("unrecognized token")) || msg.contains(QLatin1String("wrong number of arguments")))
        raise(vberr::SyntaxInExpression, QStringLiteral("Syntax error in query expression (%1).").arg(msg));
    // The guard's refusal of a function comes as a plain error.
    if (primary == SQLITE_AUTH || msg.startsWith(QLatin1String("not authorized to use function:")))
        raise(vberr::QueryRefused, QStringLiteral("The query is refused: %1.").arg(msg));
    raise(3000, QStringLiteral("Database error: %1.").arg(msg));
}

void RaiseTransactionLost(sqlite3* db)
{
    FileFault cause;
    if (db) {
        QMutexLocker lock(&registryMutex());
        cause = fileFaults().value(db);
    }
    const QString undone = QStringLiteral("The whole transaction was undone: nothing of this work was kept.");
    if (cause.Number == 0)
        raise(vberr::NoTransaction, QStringLiteral("An error of the disk or the file ended the work's transaction. ") + undone);
    raise(cause.Number, cause.Text + QLatin1Char(' ') + undone);
}

int ConnectionsOpened(const QString& path)
{
    QMutexLocker lock(&registryMutex());
    return opensCounted().value(fileKey(path));
}

} // namespace dao

namespace {

// Refuses a path that names no file to open (or, with create, one that
// exists already).
void checkPathToOpen(const QString& path, const QFileInfo& fi, bool create)
{
    if (path.isEmpty())
        dao::raise(vberr::FileNotFound, QStringLiteral("Could not find the file ''."));
    if (create) {
        if (fi.exists())
            dao::raise(vberr::DatabaseExists);
    } else if (!fi.exists() || !fi.isFile()) {
        dao::raise(vberr::FileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
    } else if (fi.size() == 0) {
        // SQLite would take an empty file for a new database and write to it.
        dao::raise(vberr::UnrecognizedFormat, QStringLiteral("Unrecognized database format '%1'.").arg(path));
    }
}

// Refuses a file held here exclusively, or held at all when it is to be
// held so.
void refuseIfHeld(const QString& fileId, const QString& path, bool exclusive)
{
    QMutexLocker lock(&registryMutex());
    auto it = registry().find(fileId);
    if (it != registry().end() && it->count > 0 && (it->exclusive || exclusive))
        dao::raise(vberr::FileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(path));
}

// A read that begins the handle's first read transaction.
int firstRead(sqlite3* db)
{
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

} // namespace

QString DaoConnection::fileIdOf(const Identity& id) const
{
    // Handles are counted per file, not per path: a file another program
    // put in the place of one held here is another file.
    return key_ + QLatin1Char('\n') + QString::number(id.Device) + QLatin1Char(':') + QString::number(id.Inode);
}

void DaoConnection::openHandle(const QByteArray& name, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString cause = systemCause(db ? sqlite3_system_errno(db) : 0, path_);
        sqlite3_close_v2(db);
        if (!cause.isEmpty())
            dao::raise(vberr::ReadOnlyObject, cause);
        dao::raiseSqlite(nullptr, rc, path_);
    }
    db_ = db;
    sqlite3_commit_hook(db, refuseLoneCommit, this);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    dao::ConfigureUntrusted(db);
    RegisterJetFunctions(db);
}

void DaoConnection::closeHandle()
{
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void DaoConnection::failOpen(int code)
{
    // The system's own cause goes with the code: the handle is gone next.
    if ((code & 0xFF) == SQLITE_IOERR && sqlite3_system_errno(db_) == ENOSPC)
        code = SQLITE_FULL;
    const QString cause = (code & 0xFF) == SQLITE_FULL ? QString() : systemCause(sqlite3_system_errno(db_), path_);
    closeHandle();
    dropUnusedCompanions(absolutePath_, key_);
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
        dao::raise(vberr::FileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(path_));
    if (!cause.isEmpty())
        dao::raise(vberr::ReadOnlyObject, cause);
    dao::raiseSqlite(nullptr, code, path_);
}

void DaoConnection::openReading(int flags, bool fileWritable)
{
    openHandle(absolutePath_.toUtf8(), flags);
    if (exclusive_) {
        char* err = nullptr;
        sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, &err);
        sqlite3_free(err);
    }
    int rc = firstRead(db_);
    if (rc == SQLITE_READONLY_ROLLBACK && fileWritable) {
        // A change left unfinished by a program that ended while writing (a
        // hot rollback journal): a handle that may write undoes it on its
        // first read, as one opening the file to show it does. A handle
        // asked for reading only cannot, so the file is recovered first.
        closeHandle();
        const QString why = rollBackUnfinished(path_);
        openHandle(absolutePath_.toUtf8(), flags);
        rc = firstRead(db_);
        if (rc == SQLITE_READONLY_ROLLBACK) {
            closeHandle();
            throw FileRefused(vberr::PathAccess,
                              QStringLiteral("The file '%1' holds a change that a program left unfinished when it "
                                             "ended while writing (in its journal '%1-journal'), and the change could "
                                             "not be undone here (%2).")
                                  .arg(path_, why.isEmpty() ? QStringLiteral("the file could not be written") : why));
        }
    }
    if (rc != SQLITE_OK && !fileWritable) {
        const QString log = leftoverLog(path_);
        if (!log.isEmpty()) {
            // Rows of the file wait in its log, and a log is read through a
            // shared-memory file that this folder cannot take: reading the
            // file alone would show it without them.
            closeHandle();
            throw FileRefused(vberr::PathAccess,
                              QStringLiteral("The file '%1' cannot be read where it lies: changes to it are still in "
                                             "its log '%2', and a log can only be read in a folder that takes new "
                                             "files (this one is on read-only media or in a folder you may not "
                                             "change). Copy the file together with '%2' into a folder you may change "
                                             "and open it there.")
                                  .arg(path_, log));
        }
        // A file in WAL mode needs its shared-memory file, which a read-only
        // folder cannot take; with no log beside it the file alone holds
        // every row, so it is read as a file that cannot change.
        closeHandle();
        openHandle(immutableUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX);
        immutable_ = true;
        rc = firstRead(db_);
    }
    if (rc != SQLITE_OK)
        failOpen(rc);
}

QString DaoConnection::placeNotice(bool create, bool fileWritable, bool readOnly) const
{
    QString notice;
    if (!fileWritable && !readOnly)
        notice = QStringLiteral("The file '%1' is on read-only media or in a folder you may not change. It is open "
                                "read-only: its cards can be viewed and copied, but nothing is written to it.")
                     .arg(path_);
    // A file of a later format than the engine writes (its header's write
    // version) takes no writes: the engine refuses each without a word why.
    if (!create && fileWritable && !readOnly) {
        unsigned char version = 0;
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods
            && file->pMethods->xRead(file, &version, 1, 18) == SQLITE_OK && version > 2)
            notice = QStringLiteral("The file '%1' is of a later format than this program writes (its write version "
                                    "is %2). It is open read-only: its cards can be viewed and copied, but nothing is "
                                    "written to it.")
                         .arg(path_)
                         .arg(version);
    }
    return notice;
}

void DaoConnection::giveUpOpen()
{
    // A handle given up before it was registered: the empty log and
    // shared-memory file it made go with it; a log someone else left is not
    // folded into a file refused.
    for (auto* list : {&stmts_, &guardedStmts_}) {
        for (sqlite3_stmt* st : std::as_const(*list))
            sqlite3_finalize(st);
        list->clear();
    }
    schema_.clear();
    closeHandle();
    bool held = false;
    {
        QMutexLocker lock(&registryMutex());
        held = registry().value(fileId_).count > 0;
    }
    if (!held && QFileInfo(path_ + QStringLiteral("-wal")).size() == 0)
        standAlone(path_, identity_);
}

void DaoConnection::reviewSchema(const std::shared_ptr<DaoConnection>& self, bool mayWrite, QString& notice)
{
    // Nothing is written to a file from outside (not even its journal mode)
    // before its schema is known to be the layer's own; and a file whose
    // tables may be stood in for by objects of someone else is not read at
    // all, even when it is only to be read.
    const dao::SchemaReview review = dao::ReviewSchema(db_);
    if (review.Refused()) {
        giveUpOpen();
        // The refusal is the error: whoever reports it names the cause.
        throw FileRefused(vberr::UnrecognizedFormat, dao::RefusedSchemaMessage(path_, review));
    }
    if (mayWrite && !review.foreign.isEmpty())
        notice = dao::ForeignSchemaMessage(path_, review.foreign);
    // The program's own look at a file it may write (its tables' types).
    std::function<QString(const Database&)> judge;
    {
        QMutexLocker lock(&registryMutex());
        judge = fileJudge();
    }
    if (mayWrite && notice.isEmpty() && judge) {
        try {
            notice = judge(Database(self));
        } catch (...) {
            giveUpOpen();  // nothing was written to the file
            throw;
        }
    }
}

void DaoConnection::askAccept(const std::shared_ptr<DaoConnection>& self,
                              const std::function<void(const std::shared_ptr<DaoConnection>&)>& accept,
                              const QString& notice)
{
    // The handle says why it would be kept read-only, so that accept may
    // refuse such a file at once (nothing of the refusal is told here).
    readOnlyReason_ = notice;
    try {
        accept(self);
    } catch (const VbError& e) {
        // A file refused for the reason it would be kept read-only: the
        // refusal tells it, as the file's notice.
        if (!notice.isEmpty() && e.description() == notice) {
            QMutexLocker lock(&registryMutex());
            noticesGiven().insert(key_);
        }
        giveUpOpen();  // nothing was written to the file
        throw;
    } catch (...) {
        giveUpOpen();  // nothing was written to the file
        throw;
    }
}

void DaoConnection::setUpWriting(bool writes, bool unpublished)
{
    int rc = SQLITE_OK;
    if (writes) {
        // A file nobody else sees yet has its pages written once, straight
        // into it: its rollback journal stays in memory (a rollback still
        // works; a crash leaves only a file that is never put in place).
        rc = sqlite3_exec(db_, unpublished ? "PRAGMA journal_mode=MEMORY" : "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failOpen(rc);
    }
    if (exclusive_ && writes) {
        // Take the file's lock now, so other processes are kept out from the start.
        rc = sqlite3_exec(db_, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failOpen(rc);
    }
    if (readOnly_)
        sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    openedForWriting_ = writes;
    // A file written in WAL mode (and shared: one held exclusively keeps its
    // log's index to itself) has its content watched from now on (see
    // whereNow); the log's hook folds the log in as it grows, and its
    // changes are recorded for the file's history (change_log.h).
    watchesContent_ = openedForWriting_ && !exclusive_ && walMode();
    if (watchesContent_) {
        sqlite3_wal_hook(db_, walCommitted, this);
        whereNow();  // the content as found
        dao::WatchChanges(db_, absolutePath_, identity_.Device, identity_.Inode);
    }
}

void DaoConnection::registerOpen(bool toldAtOnce)
{
    QMutexLocker lock(&registryMutex());
    OpenFile& of = registry()[fileId_];
    if (of.count > 0 && (of.exclusive || exclusive_)) {
        lock.unlock();
        closeHandle();
        dao::raise(vberr::FileInUse, QStringLiteral("Could not use '%1'; file already in use.").arg(path_));
    }
    of.count++;
    of.exclusive = exclusive_;
    connections().insert(db_, this);
    std::function<void(const QString&)> tell;
    if (!readOnlyReason_.isEmpty()) {
        readOnlyReasons().insert(db_, readOnlyReason_);
        readOnlyFiles().insert(db_, key_);
        // A file opened to be shown (tested by accept) says so at once. A
        // file a command opens to work on says so when a write is refused,
        // as that write's error: one failure, one message (work that only
        // reads it loses nothing).
        if (toldAtOnce && !noticesGiven().contains(key_)) {
            noticesGiven().insert(key_);
            tell = openNotice();
        }
    }
    lock.unlock();
    dao::InstallGuard(db_);
    if (tell)
        tell(readOnlyReason_);
}

std::shared_ptr<DaoConnection> DaoConnection::open(
    const QString& path, bool exclusive, bool readOnly, bool create, bool unpublished,
    const std::function<void(const std::shared_ptr<DaoConnection>&)>& accept)
{
    const QFileInfo fi(path);
    checkPathToOpen(path, fi, create);
    dao::BoundTempRoom();
    std::shared_ptr<DaoConnection> c(new DaoConnection);
    c->path_ = path;
    c->absolutePath_ = fi.absoluteFilePath();
    c->key_ = fileKey(path);
    c->fileId_ = c->fileIdOf(identityOf(path));
    c->exclusive_ = exclusive;
    c->readOnly_ = readOnly;
    refuseIfHeld(c->fileId_, path, exclusive);

    // A file on read-only media, or in a folder that takes no new files (its
    // journal or shared-memory file), is read where it lies. A file asked
    // for reading only is opened so: nothing is written to it, not even its
    // journal mode (a file the kind test refuses stays as it was). One held
    // exclusively keeps its log in memory, which only a handle that may
    // write can set up: it stays read-write, kept from writing.
    const bool fileWritable = create || (fi.isWritable() && QFileInfo(fi.absolutePath()).isWritable());
    // URIs, so that a file attached to this handle can be opened as this
    // one may be (AttachedFile); the file itself by its absolute path,
    // which no URI begins like.
    int flags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI;
    flags |= fileWritable && (!readOnly || exclusive) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    {
        QMutexLocker lock(&registryMutex());
        ++opensCounted()[c->key_];
    }
    c->openReading(flags, fileWritable);
    // The file as it was opened: work by its path later checks that the
    // path still names it.
    c->identity_ = identityOf(path);
    c->fileId_ = c->fileIdOf(c->identity_);
    QString notice = c->placeNotice(create, fileWritable, readOnly);
    if (!create)
        c->reviewSchema(c, fileWritable && !readOnly, notice);
    if (accept)
        c->askAccept(c, accept, notice);
    const bool writable = fileWritable && notice.isEmpty();
    if (!notice.isEmpty()) {
        c->readOnly_ = true;
        c->readOnlyReason_ = notice;
    }
    c->setUpWriting(writable && !readOnly, unpublished);
    c->registerOpen(bool(accept));
    return c;
}

DaoConnection::~DaoConnection()
{
    close();
}

void DaoConnection::close()
{
    if (!db_)
        return;
    // Readers first, so this handle's close can fold the log back in.
    for (const std::weak_ptr<KeysetCursor>& w : cursors_)
        if (std::shared_ptr<KeysetCursor> c = w.lock()) {
            c->close();
            c->waitEnded();  // a reader let go ends at its next look
        }
    cursors_.clear();
    for (sqlite3*& reader : readers_) {
        sqlite3_close_v2(reader);
        reader = nullptr;
    }
    for (sqlite3_stmt* st : std::as_const(stmts_))
        sqlite3_finalize(st);
    stmts_.clear();
    for (sqlite3_stmt* st : std::as_const(guardedStmts_))
        sqlite3_finalize(st);
    guardedStmts_.clear();
    dao::ForgetGuard(db_);
    dao::ForgetChanges(db_);
    {
        QMutexLocker lock(&registryMutex());
        readOnlyReasons().remove(db_);
        readOnlyFiles().remove(db_);
        fileFaults().remove(db_);
        connections().remove(db_);
    }
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    txLevel = 0;
    // Where the path no longer names the file, the engine's log is folded
    // into the file this handle holds (never into the one at the path now),
    // so that nothing of it is left for that one to read. A file another
    // program wrote over takes nothing of the log: its changes were made to
    // the content that is gone.
    const AtPath where = openedForWriting_ ? whereNow() : AtPath::Same;
    bool only = false;
    {
        QMutexLocker lock(&registryMutex());
        only = registry().value(fileId_).count <= 1;
    }
    if (where == AtPath::Rewritten)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    else if (where != AtPath::Same && only)
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // The engine leaves its log and shared-memory files beside a path whose
    // file has moved or was written over: those this handle used go with it,
    // but only while no other handle uses them (no other program holds the
    // file, and no handle here holds the file now at the path): another
    // program's log is never taken from it.
    QStringList ours;
    const bool alone = where != AtPath::Same && only && aloneOnFile();
    if ((where == AtPath::Replaced || where == AtPath::Rewritten) && alone) {
        bool pathHeld = false;
        {
            QMutexLocker lock(&registryMutex());
            for (auto it = registry().cbegin(); it != registry().cend(); ++it)
                pathHeld = pathHeld || (it.key() != fileId_ && it.key().startsWith(key_ + QLatin1Char('\n')));
        }
        for (const char* companion : {"-wal", "-shm"}) {
            const QString file = absolutePath_ + QLatin1String(companion);
            if (!pathHeld && heldHere(identityOf(file)))
                ours << file;
        }
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
    schema_.clear();
    wholeTables_.clear();
    wholeInTransaction_.clear();

    bool last = false;
    std::function<void(const QString&)> tell;
    {
        QMutexLocker lock(&registryMutex());
        auto it = registry().find(fileId_);
        if (it != registry().end()) {
            if (--it->count <= 0) {
                registry().erase(it);
                last = true;
            }
        }
        // The user hears once that the file left its path, unless a refused
        // write already told it.
        const QString told = QStringLiteral("left\n") + key_;
        if (where != AtPath::Same && !goneTold_ && !noticesGiven().contains(told)) {
            noticesGiven().insert(told);
            tell = openNotice();
        }
    }
    if (last && where == AtPath::Same) {
        standAlone(path_, identity_);
    } else if (last && alone && where == AtPath::Gone && identityOf(path_).Missing) {
        // Nothing is left beside a path whose file is gone: a log or
        // shared-memory file there would be read as part of the next file
        // put at that name.
        for (const char* companion : {"-wal", "-shm"})
            QFile::remove(absolutePath_ + QLatin1String(companion));
    }
    for (const QString& file : std::as_const(ours))
        QFile::remove(file);
    if (tell)
        tell(leftPathMessage(path_, where));
}

QByteArray DaoConnection::readUri() const
{
    // Never made by the attach: mode=rw opens only a file that is there (and
    // one the system keeps from writing, read-only).
    return immutable_ ? immutableUri(path_) : fileUri(path_, QByteArrayLiteral("?mode=rw"));
}

bool DaoConnection::walMode()
{
    if (wal_ < 0 && db_) {
        dao::LayerStatementScope own(db_);
        sqlite3_stmt* st = nullptr;
        wal_ = 0;
        if (sqlite3_prepare_v2(db_, "PRAGMA main.journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            wal_ = mode && qstricmp(mode, "wal") == 0 ? 1 : 0;
        }
        sqlite3_finalize(st);
    }
    return wal_ == 1;
}

sqlite3* DaoConnection::takeReader(bool untrusted)
{
    sqlite3*& kept = readers_[untrusted ? 1 : 0];
    sqlite3* db = kept;
    kept = nullptr;
    return db;
}

void DaoConnection::keepReader(sqlite3* db, bool untrusted)
{
    sqlite3*& kept = readers_[untrusted ? 1 : 0];
    if (!db_ || kept) {
        sqlite3_close_v2(db);
        return;
    }
    kept = db;
}

void DaoConnection::addCursor(const std::shared_ptr<KeysetCursor>& cursor)
{
    // Drop the ones that are gone, so the list stays short.
    std::erase_if(cursors_, [](const std::weak_ptr<KeysetCursor>& w) {
        const std::shared_ptr<KeysetCursor> c = w.lock();
        return !c || !c->isOpen();
    });
    cursors_.push_back(cursor);
}

void DaoConnection::ensureOpen() const
{
    if (!db_)
        dao::raise(vberr::ObjectInvalid);
}

DaoConnection::Identity DaoConnection::identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &st) != 0) {
        Identity none;
        none.Missing = errno == ENOENT || errno == ENOTDIR;
        return none;
    }
    Identity id;
    id.Device = quint64(st.st_dev);
    id.Inode = quint64(st.st_ino);
    id.Known = true;
    return id;
}

DaoConnection::AtPath DaoConnection::atPath() const
{
    if (!identity_.Known)
        return AtPath::Same;
    const Identity now = identityOf(absolutePath_);
    if (now.Missing)
        return AtPath::Gone;
    if (!now.Known)
        return AtPath::Same;  // the system cannot say: taken as it was
    return now == identity_ ? AtPath::Same : AtPath::Replaced;
}

namespace {

// The content of a file as the engine's handle of it reads it: its size,
// its header and a digest of its pages (see ContentStamp).
DaoConnection::ContentStamp contentThrough(sqlite3_file* file)
{
    DaoConnection::ContentStamp now;
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return now;
    QByteArray header(100, '\0');
    int rc = file->pMethods->xRead(file, header.data(), int(header.size()), 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return now;
    std::vector<char> buffer(size_t(64) * 1024);
    size_t digest = 0;
    const auto digestOf = [&](qint64 from, qint64 to) {
        for (qint64 at = from; at < to;) {
            const int n = int(std::min<qint64>(qint64(buffer.size()), to - at));
            const int read = file->pMethods->xRead(file, buffer.data(), n, at);
            if (read != SQLITE_OK && read != SQLITE_IOERR_SHORT_READ)
                return false;
            digest = qHashBits(buffer.data(), size_t(n), digest);
            at += n;
        }
        return true;
    };
    const bool read = size <= DaoConnection::kWholeDigestBytes
                          ? digestOf(0, size)
                          : digestOf(0, DaoConnection::kEndDigestBytes)
                                && digestOf(size - DaoConnection::kEndDigestBytes, size);
    if (!read)
        return now;
    now.Size = qint64(size);
    now.Header = header;
    now.Digest = quint64(digest);
    now.Known = true;
    return now;
}

} // namespace

DaoConnection::ContentStamp DaoConnection::contentNow() const
{
    if (!db_)
        return {};
    // Only the file this handle opened: a file gone or replaced is atPath's.
    if (identity_.Known && identityOf(absolutePath_) != identity_)
        return {};
    // Read through the engine's own handle of the file: a descriptor of
    // ours, closed, would end the engine's locks on it.
    sqlite3_mutex_enter(sqlite3_db_mutex(db_));
    sqlite3_file* file = mainFileOf(db_);
    const ContentStamp now = file ? contentThrough(file) : ContentStamp{};
    sqlite3_mutex_leave(sqlite3_db_mutex(db_));
    return now;
}

DaoConnection::ContentStamp DaoConnection::stampOf(const QString& path)
{
    // A handle of the engine's that starts no transaction: it reads the
    // file's bytes, writes nothing and takes no lock.
    sqlite3* db = nullptr;
    ContentStamp stamp;
    if (sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK)
        if (sqlite3_file* file = mainFileOf(db))
            stamp = contentThrough(file);
    sqlite3_close_v2(db);
    return stamp;
}

DaoConnection::LogMark DaoConnection::logMark() const
{
    LogMark mark;
    if (!db_)
        return mark;
    sqlite3_mutex_enter(sqlite3_db_mutex(db_));
    LogIndex index;
    if (readLogIndex(db_, index)) {
        // (The salts are kept as the log's header has them, big-endian: a
        // restart adds one to the first.)
        mark.Salt1 = qFromBigEndian(index.at(index.Header, kIndexSaltAt));
        mark.Salt2 = qFromBigEndian(index.at(index.Header, kIndexSaltAt + 4));
        mark.Backfilled = index.at(index.Checkpoints, kBackfilledAt - kCheckpointInfoAt);
        mark.Attempted = index.at(index.Checkpoints, kAttemptedAt - kCheckpointInfoAt);
        mark.Known = true;
    }
    sqlite3_mutex_leave(sqlite3_db_mutex(db_));
    return mark;
}

namespace {

// Restarts of a log told apart from the fresh salts of a new one: each
// restart adds one to the first salt.
constexpr quint32 kRestartsMost = 1u << 16;

// Whether the log's mark moved as it moves when a checkpoint writes into the
// file: a checkpoint sets out (or goes on) to fold frames in; or the log
// restarted, which it does only after a checkpoint folded frames in (perhaps
// before the mark was seen: taken as the cause all the same). The fresh
// salts of a new log's first frames (no restart) come with no write into the
// file.
bool checkpointedSince(const DaoConnection::LogMark& seen, const DaoConnection::LogMark& now)
{
    if (!seen.Known || !now.Known)
        return true;
    if (now.Salt1 == seen.Salt1 && now.Salt2 == seen.Salt2)
        return now.Attempted != seen.Attempted || now.Backfilled != seen.Backfilled;
    const quint32 restarts = now.Salt1 - seen.Salt1;
    if (restarts >= 1 && restarts <= kRestartsMost)
        return true;
    return now.Attempted != 0 || now.Backfilled != 0;
}

} // namespace

DaoConnection::AtPath DaoConnection::whereNow()
{
    const AtPath where = atPath();
    if (where != AtPath::Same || !watchesContent_ || !db_)
        return where;
    // The mark read before and after the content: a checkpoint that writes
    // into the file moves it first (and again once it is done), so a content
    // read between two equal marks is one no checkpoint was writing. A
    // change of the content that the mark does not explain was made without
    // the engine.
    for (int tries = 0; tries < 3; ++tries) {
        const LogMark before = logMark();
        const ContentStamp now = contentNow();
        const LogMark after = logMark();
        if (!before.Known || !now.Known)
            return AtPath::Same;  // the system cannot say: taken as it was
        if (before != after)
            continue;  // a checkpoint at work: looked at again
        if (contentSeen_.Known && now != contentSeen_ && !checkpointedSince(markSeen_, after))
            return AtPath::Rewritten;
        // A checkpoint still at work (it has set out to fold in more frames
        // than it has folded in): the content read is not yet the one it
        // leaves, and is not taken as the file's.
        if (after.Attempted != after.Backfilled)
            return AtPath::Same;
        contentSeen_ = now;
        markSeen_ = after;
        return AtPath::Same;
    }
    return AtPath::Same;  // checkpoints kept on writing: theirs to explain
}

void DaoConnection::logGrew(int frames)
{
    if (frames >= kCheckpointFrames && whereNow() == AtPath::Same)
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

namespace {

// Whether the handle's file is held by no other handle: asked as the engine
// asks it before it folds in and removes a log on its last close (every
// handle of a file in WAL mode keeps a shared lock on it, so only the last
// can take it whole). Taken and given back at once.
bool onlyHandleOf(sqlite3* db)
{
    sqlite3_mutex_enter(sqlite3_db_mutex(db));
    bool alone = false;
    if (sqlite3_file* file = mainFileOf(db)) {
        if (file->pMethods->xLock(file, SQLITE_LOCK_SHARED) == SQLITE_OK) {
            alone = file->pMethods->xLock(file, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK;
            file->pMethods->xUnlock(file, SQLITE_LOCK_SHARED);
        }
    }
    sqlite3_mutex_leave(sqlite3_db_mutex(db));
    return alone;
}

} // namespace

bool DaoConnection::aloneOnFile()
{
    return db_ && sqlite3_get_autocommit(db_) && onlyHandleOf(db_);
}

bool DaoConnection::heldElsewhere(const QString& path)
{
    {
        const QString key = fileKey(path);
        QMutexLocker lock(&registryMutex());
        for (auto it = registry().cbegin(); it != registry().cend(); ++it)
            if (it.key().startsWith(key + QLatin1Char('\n')) && it->count > 0)
                return true;
    }
    // A handle of the engine's own, which reads the file's schema and so
    // joins its log as any other handle does; its close, when it is the
    // last, folds the log in and removes it.
    sqlite3* db = nullptr;
    bool held = false;
    if (sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        dao::ConfigureUntrusted(db);
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            held = !onlyHandleOf(db);
        else
            held = (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
    }
    sqlite3_close_v2(db);
    return held;
}

void DaoConnection::dropFramesPastCommit()
{
    if (!db_ || exclusive_ || readOnly_ || !sqlite3_get_autocommit(db_) || !walMode())
        return;
    // Not while a statement of the handle still reads (its read would end).
    for (sqlite3_stmt* st = sqlite3_next_stmt(db_, nullptr); st; st = sqlite3_next_stmt(db_, st))
        if (sqlite3_stmt_busy(st))
            return;
    // The log's write lock: no other handle writes frames meanwhile. (One
    // that writes now puts its frames in the place of the failed ones.)
    sqlite3_busy_timeout(db_, 0);
    const int begun = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (begun != SQLITE_OK)
        return;
    sqlite3_mutex_enter(sqlite3_db_mutex(db_));
    LogIndex index;
    sqlite3_file* log = nullptr;
    if (readLogIndex(db_, index) && sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK
        && log && log->pMethods) {
        const quint32 frames = index.at(index.Header, kIndexFramesAt);
        quint16 pageSize = 0;
        std::memcpy(&pageSize, index.Header + kIndexPageSizeAt, sizeof pageSize);
        // (A page size of 64 KiB is kept as 1.)
        const qint64 page = pageSize == 1 ? 65536 : pageSize;
        // The log's header, then each frame: its own header and a page.
        const qint64 standing = frames == 0 ? 0 : 32 + qint64(frames) * (24 + page);
        sqlite3_int64 size = 0;
        if (page >= 512 && log->pMethods->xFileSize(log, &size) == SQLITE_OK && size > standing)
            log->pMethods->xTruncate(log, standing);
    }
    sqlite3_mutex_leave(sqlite3_db_mutex(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void DaoConnection::ensureTableWhole(const QString& table)
{
    ensureOpen();
    const QString key = table.toLower();
    if (txLevel > 0 && wholeInTransaction_.value(key, 0) == transactionsBegun)
        return;
    // The version other handles' commits move: a table found whole stays so
    // while only this handle writes it.
    qint64 version = -1;
    {
        dao::LayerStatementScope own(db_);
        sqlite3_stmt* st = cached(QStringLiteral("PRAGMA data_version"));
        StatementScope scope(db_, st, path_);
        if (scope.Step())
            version = sqlite3_column_int64(st, 0);
    }
    const auto found = [&] {
        if (txLevel > 0)
            wholeInTransaction_.insert(key, transactionsBegun);
    };
    if (version >= 0 && wholeTables_.value(key, -1) == version) {
        found();
        return;
    }
    QStringList problems;
    {
        dao::LayerStatementScope own(db_);
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("PRAGMA main.quick_check(%1)").arg(dao::quoteIdent(table)).toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            fail(sqlite3_extended_errcode(db_));
        }
        StatementScope scope(db_, st, path_, StatementScope::End::Finalize);
        while (scope.Step()) {
            const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            if (line != QLatin1String("ok") && problems.size() < 3)
                problems << line;
        }
    }
    if (!problems.isEmpty())
        dao::raise(vberr::UnrecognizedFormat, QStringLiteral("Unrecognized database format '%1': the file is damaged "
                                                             "(%2). Nothing was added to it.")
                                                  .arg(path_, problems.join(QStringLiteral("; "))));
    if (version >= 0)
        wholeTables_.insert(key, version);
    found();
}

qint64 DaoConnection::schemaCookie()
{
    ensureOpen();
    dao::LayerStatementScope own(db_);
    sqlite3_stmt* st = cached(QStringLiteral("PRAGMA schema_version"));
    StatementScope scope(db_, st, path_);
    return scope.Step() ? sqlite3_column_int64(st, 0) : -1;
}

QString DaoConnection::leftPathCause(bool content)
{
    if (!db_)
        return {};
    const AtPath where = content ? whereNow() : atPath();
    if (where == AtPath::Same)
        return {};
    goneTold_ = true;
    {
        QMutexLocker lock(&registryMutex());
        noticesGiven().insert(QStringLiteral("left\n") + key_);
    }
    return leftPathMessage(path_, where) + QStringLiteral(" The changes just made were not kept.");
}

void DaoConnection::checkWrittenAtPath()
{
    if (txLevel == 0)
        checkAtPath(true);
}

void DaoConnection::checkAtPath(bool written)
{
    if (!db_ || readOnly_)
        return;
    const AtPath where = whereNow();
    if (where == AtPath::Same)
        return;
    QString why = leftPathMessage(path_, where);
    if (written && where == AtPath::Rewritten)
        why += QStringLiteral(" The changes just made were not kept.");
    else if (written)
        why += QStringLiteral(" The changes just made went into the file that was there before, not into one at that "
                              "name now.");
    keepFromWriting(why);
    // The error is what the user is told: the file's close tells no more.
    goneTold_ = true;
    {
        QMutexLocker lock(&registryMutex());
        noticesGiven().insert(QStringLiteral("left\n") + key_);
    }
    dao::raise(vberr::ReadOnlyObject, why);
}

void DaoConnection::refuseWrite(const QString& reason) const
{
    const QString why = reason.isEmpty() ? readOnlyReason_ : reason;
    if (!why.isEmpty()) {
        QMutexLocker lock(&registryMutex());
        noticesGiven().insert(key_);
    }
    dao::raise(vberr::ReadOnlyObject, why);
}

void DaoConnection::keepFromWriting(const QString& reason)
{
    readOnly_ = true;
    readOnlyReason_ = reason;
    {
        QMutexLocker lock(&registryMutex());
        readOnlyReasons().insert(db_, reason);
        readOnlyFiles().insert(db_, key_);
    }
    sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
}

bool DaoConnection::transactionLost() const
{
    return db_ && txLevel > 0 && sqlite3_get_autocommit(db_) != 0;
}

sqlite3_stmt* DaoConnection::cached(const QString& sql)
{
    int rc = SQLITE_OK;
    sqlite3_stmt* st = prepareCached(sql, &rc);
    if (!st)
        fail(rc);
    return st;
}

sqlite3_stmt* DaoConnection::tryCached(const QString& sql)
{
    int rc = SQLITE_OK;
    return prepareCached(sql, &rc);
}

sqlite3_stmt* DaoConnection::prepareCached(const QString& sql, int* rc)
{
    ensureOpen();
    // A statement asked for under the read-only guard is prepared under it
    // and kept apart: one the program prepared outside the guard was never
    // checked, and a user's text that reads the same must not get it.
    QHash<QString, sqlite3_stmt*>& stmts = dao::UnderGuard(db_) ? guardedStmts_ : stmts_;
    auto it = stmts.find(sql);
    if (it != stmts.end()) {
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    *rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (*rc != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    stmts.insert(sql, st);
    return st;
}

void DaoConnection::exec(const QString& sql)
{
    ensureOpen();
    int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

void DaoConnection::fail(int rc) const
{
    dao::raiseSqlite(db_, sqlite3_extended_errcode(db_) ? sqlite3_extended_errcode(db_) : rc, path_);
}

void DaoConnection::bindValue(sqlite3_stmt* st, int index, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, index, v.toBool() ? -1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        sqlite3_bind_int64(st, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QDateTime:
        sqlite3_bind_text16(st, index, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).utf16(), -1,
                            SQLITE_TRANSIENT);
        break;
    case QMetaType::QDate:
        sqlite3_bind_text16(st, index, v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")).utf16(), -1,
                            SQLITE_TRANSIENT);
        break;
    default: {
        const QByteArray u = v.toString().toUtf8();
        // A text longer than the handle takes is refused, never stored as Null.
        if (const int rc = sqlite3_bind_text(st, index, u.constData(), int(u.size()), SQLITE_TRANSIENT); rc != SQLITE_OK)
            dao::raiseSqlite(nullptr, rc);
        break;
    }
    }
}

void DaoConnection::bindValues(sqlite3_stmt* st, const QVariantList& values, int first)
{
    for (int i = 0; i < values.size(); ++i)
        bindValue(st, first + i, values[i]);
}

void DaoConnection::bindValuesKept(sqlite3_stmt* st, std::span<const QVariant* const> values, std::string& texts)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // Room for every text first: the bytes never move while they are bound.
    qsizetype room = 0;
    for (const QVariant* v : values)
        if (v->typeId() == QMetaType::QString)
            room += utf8.requiredSpace(static_cast<const QString*>(v->constData())->size()) + 1;
    if (texts.size() < size_t(room))
        texts.resize(size_t(room));
    char* out = texts.data();
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant& v = *values[size_t(i)];
        if (v.typeId() != QMetaType::QString || v.isNull()) {
            bindValue(st, i + 1, v);
            continue;
        }
        char* const start = out;
        out = utf8.appendToBuffer(out, *static_cast<const QString*>(v.constData()));
        // Ended by a NUL, as the engine keeps its own texts (so it need not
        // copy one to end it): a text holding a NUL itself is copied.
        const int n = int(out - start);
        *out++ = '\0';
        if (std::memchr(start, 0, size_t(n)))
            sqlite3_bind_text(st, i + 1, start, n, SQLITE_TRANSIENT);
        else
            sqlite3_bind_text(st, i + 1, start, -1, SQLITE_STATIC);
    }
}

dao::StoredValue dao::ColumnStored(sqlite3_stmt* st, int col)
{
    StoredValue v;
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        break;
    case SQLITE_INTEGER:
        v.Kind = StoredValue::Kinds::Integer;
        v.Integer = sqlite3_column_int64(st, col);
        break;
    case SQLITE_FLOAT:
        v.Kind = StoredValue::Kinds::Real;
        v.Real = sqlite3_column_double(st, col);
        break;
    case SQLITE_BLOB:
        v.Kind = StoredValue::Kinds::Bytes;
        v.Data = static_cast<const char*>(sqlite3_column_blob(st, col));
        v.Size = sqlite3_column_bytes(st, col);
        break;
    default:
        v.Kind = StoredValue::Kinds::Text;
        v.Data = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        v.Size = sqlite3_column_bytes(st, col);
    }
    return v;
}

QVariant DaoConnection::columnValue(sqlite3_stmt* st, int col, FieldType type, bool typeKnown)
{
    return storedValue(dao::ColumnStored(st, col), type, typeKnown);
}

QVariant DaoConnection::storedValue(const dao::StoredValue& v, FieldType type, bool typeKnown)
{
    using Kinds = dao::StoredValue::Kinds;
    if (v.Kind == Kinds::Null)
        return QVariant();
    if (typeKnown) {
        switch (type) {
        case FieldType::Integer:
        case FieldType::Byte:
        case FieldType::Long:
        case FieldType::Boolean:
            if (v.Kind == Kinds::Integer)
                return QVariant(int(v.Integer));
            break;
        case FieldType::Currency:
        case FieldType::Double:
        case FieldType::Single:
            if (v.IsNumber())
                return QVariant(v.Number());
            break;
        case FieldType::Date:
            if (v.Kind == Kinds::Text) {
                const QString s = v.Text();
                QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (!dt.isValid())
                    dt = QDateTime::fromString(s, Qt::ISODate);
                if (dt.isValid())
                    return dt;
                return s;
            }
            break;
        case FieldType::Text:
        case FieldType::Memo:
            break;
        }
    }
    switch (v.Kind) {
    case Kinds::Integer:
        if (v.Integer >= INT_MIN && v.Integer <= INT_MAX)
            return QVariant(int(v.Integer));
        return QVariant(v.Integer);
    case Kinds::Real:
        return QVariant(v.Real);
    case Kinds::Bytes:
        return QByteArray(v.Data, v.Size);
    default:
        return v.Text();
    }
}

const TableDef* DaoConnection::table(const QString& name)
{
    ensureOpen();
    dao::LayerStatementScope own(db_);
    // A step of the layer's own reading of the schema: an error the engine
    // meets on the way (a full disk, which may end the transaction) is
    // raised, never taken for the end of the rows.
    auto step = [this](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            sqlite3_reset(s);
            fail(rc);
        }
        return rc == SQLITE_ROW;
    };
    {
        sqlite3_stmt* v = cached(QStringLiteral("PRAGMA schema_version"));
        int ver = step(v) ? sqlite3_column_int(v, 0) : -1;
        sqlite3_reset(v);
        if (ver != schemaVersion_) {
            schema_.clear();
            sqlIndexNames_.clear();
            schemaVersion_ = ver;
        }
    }
    const QString key = name.toLower();
    auto it = schema_.find(key);
    if (it != schema_.end())
        return it->get();

    sqlite3_stmt* st = cached(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    bindValue(st, 1, name);
    if (!step(st)) {
        sqlite3_reset(st);
        return nullptr;
    }
    auto def = std::make_shared<TableDef>();
    def->Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_reset(st);

    sqlite3_stmt* ti = cached(QStringLiteral("SELECT name, type, dflt_value FROM pragma_table_info(?1)"));
    bindValue(ti, 1, def->Name);
    while (step(ti)) {
        const QString col = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ti, 0)));
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ti, 1)));
        QVariant dflt = columnValue(ti, 2, FieldType::Text, false);
        def->Fields.append(parseColumn(col, type, sql, dflt));
    }
    sqlite3_reset(ti);

    // Jet names and flags of the indexes, where the system table knows them.
    struct JetIndex { QString name, fields; bool primary, unique; };
    QHash<QString, JetIndex> jet;
    QStringList jetOrder;
    if (hasTable(QStringLiteral("MSysIndexes"))) {
        sqlite3_stmt* mi = nullptr;
        const QByteArray q = "SELECT SqlName, IndexName, Fields, IsPrimary, IsUnique FROM MSysIndexes WHERE TableName = ?1 COLLATE NOCASE ORDER BY rowid";
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> held(
            sqlite3_prepare_v2(db_, q.constData(), -1, &mi, nullptr) == SQLITE_OK ? mi : nullptr, sqlite3_finalize);
        if (held) {
            bindValue(mi, 1, def->Name);
            while (step(mi)) {
                JetIndex j;
                const QString sqlName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(mi, 0)));
                j.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(mi, 1)));
                j.fields = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(mi, 2)));
                j.primary = sqlite3_column_int(mi, 3) != 0;
                j.unique = sqlite3_column_int(mi, 4) != 0;
                jet.insert(sqlName.toLower(), j);
                jetOrder << sqlName.toLower();
            }
        }
    }
    sqlite3_stmt* il = cached(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1) ORDER BY seq DESC"));
    bindValue(il, 1, def->Name);
    QList<std::pair<QString, bool>> sqlIndexes;
    while (step(il))
        sqlIndexes.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(il, 0))),
                           sqlite3_column_int(il, 1) != 0});
    sqlite3_reset(il);
    // Known indexes first, in the order they were made.
    std::stable_sort(sqlIndexes.begin(), sqlIndexes.end(), [&](const auto& a, const auto& b) {
        int ia = jetOrder.indexOf(a.first.toLower()), ib = jetOrder.indexOf(b.first.toLower());
        if (ia < 0) ia = INT_MAX;
        if (ib < 0) ib = INT_MAX;
        return ia < ib;
    });
    for (const auto& [sqlName, unique] : sqlIndexes) {
        IndexDef idx;
        auto j = jet.find(sqlName.toLower());
        // Indexes named qv_... serve the program's own queries; they are part
        // of the file's storage, not indexes of the table's definition.
        if (j == jet.end() && sqlName.startsWith(QLatin1String("qv_"), Qt::CaseInsensitive))
            continue;
        if (j != jet.end()) {
            idx.Name = j->name;
            idx.Fields = j->fields;
            idx.Primary = j->primary;
            idx.Unique = j->unique;
        } else {
            idx.Name = sqlName.startsWith(def->Name + QLatin1Char('.'), Qt::CaseInsensitive) ? sqlName.mid(def->Name.size() + 1) : sqlName;
            QStringList cols;
            sqlite3_stmt* ii = cached(QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"));
            bindValue(ii, 1, sqlName);
            while (step(ii))
                cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ii, 0)));
            sqlite3_reset(ii);
            idx.Fields = cols.join(QLatin1Char(';'));
            idx.Unique = unique;
        }
        def->Indexes.append(idx);
        sqlIndexNames_.insert(def->Name.toLower() + QLatin1Char('\n') + idx.Name.toLower(), sqlName);
    }

    if (hasTable(QStringLiteral("MSysObjects"))) {
        sqlite3_stmt* mo = cached(QStringLiteral("SELECT DateCreated FROM MSysObjects WHERE Name = ?1 COLLATE NOCASE AND Type = 1"));
        bindValue(mo, 1, def->Name);
        if (step(mo)) {
            const QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(mo, 0)));
            def->DateCreated = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
        sqlite3_reset(mo);
    }
    schema_.insert(key, def);
    return def.get();
}

bool DaoConnection::hasTable(const QString& name)
{
    dao::LayerStatementScope own(db_);
    sqlite3_stmt* st = cached(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
    bindValue(st, 1, name);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlite3_reset(st);
        fail(rc);
    }
    const bool found = rc == SQLITE_ROW;
    sqlite3_reset(st);
    return found;
}

QString DaoConnection::sqlIndexName(const QString& tableName, const QString& index)
{
    if (!table(tableName))
        return {};
    return sqlIndexNames_.value(tableName.toLower() + QLatin1Char('\n') + index.toLower());
}
