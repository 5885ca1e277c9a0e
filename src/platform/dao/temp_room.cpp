#include "platform/dao/temp_room.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/vfs_layer.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Growth of the counted files between two looks at the free space.
constexpr qint64 kFreeSpaceLookEvery = 64LL * 1024 * 1024;

// SQLite's own file layer, and ours over it.
sqlite3_vfs* g_inner = nullptr;
sqlite3_vfs g_vfs;

std::atomic<qint64> g_inUse{0};
std::atomic<bool> g_refused{false};
// The room as last worked out, and the bytes in use at which it is worked
// out again (free space changes as other programs write).
std::mutex g_roomMutex;
qint64 g_room = 0;
qint64 g_lookAgainAt = 0;

// The folder SQLite puts its temporary files in, as its Unix file layer
// chooses it.
QString temporaryFolder()
{
    const QByteArray env[] = {qgetenv("SQLITE_TMPDIR"), qgetenv("TMPDIR")};
    QStringList candidates;
    for (const QByteArray& e : env)
        if (!e.isEmpty())
            candidates << QString::fromLocal8Bit(e);
    candidates << QStringLiteral("/var/tmp") << QStringLiteral("/usr/tmp") << QStringLiteral("/tmp")
               << QStringLiteral(".");
    for (const QString& c : std::as_const(candidates)) {
        const QFileInfo fi(c);
        if (fi.isDir() && fi.isWritable())
            return fi.absoluteFilePath();
    }
    return QDir::tempPath();
}

// Whether `more` bytes fit in the room beside those in use.
bool fits(qint64 more)
{
    const qint64 after = g_inUse.load() + more;
    std::lock_guard lock(g_roomMutex);
    if (after >= g_lookAgainAt) {
        qint64 room = dao::TempRoomLimit();
        QStorageInfo disk(temporaryFolder());
        if (disk.isValid())
            room = std::min(room, g_inUse.load() + disk.bytesAvailable() - dao::TempRoomMargin);
        g_room = room;
        g_lookAgainAt = after + kFreeSpaceLookEvery;
    }
    return after <= g_room;
}

// A counted temporary file: our header, then the file of the inner layer.
struct RoomFile {
    sqlite3_file base;
    qint64 size = 0;  // bytes counted for it (its end as written)
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + kInnerOffset); }
    static constexpr size_t kInnerOffset = (sizeof(sqlite3_file) + sizeof(qint64) + 15) & ~size_t(15);
};

RoomFile* room(sqlite3_file* f)
{
    return reinterpret_cast<RoomFile*>(f);
}

void release(RoomFile* r, qint64 newSize)
{
    if (newSize < r->size) {
        g_inUse -= r->size - newSize;
        r->size = newSize;
    }
}

int roomClose(sqlite3_file* f)
{
    RoomFile* r = room(f);
    release(r, 0);
    return r->inner()->pMethods->xClose(r->inner());
}

int roomRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xRead(in, buf, amount, offset);
}

int roomWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    RoomFile* r = room(f);
    const qint64 end = offset + amount;
    const qint64 more = end - r->size;
    if (more > 0 && !fits(more)) {
        g_refused = true;
        return SQLITE_FULL;
    }
    const int rc = r->inner()->pMethods->xWrite(r->inner(), buf, amount, offset);
    if (rc == SQLITE_OK && more > 0) {
        g_inUse += more;
        r->size = end;
    }
    return rc;
}

int roomTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    RoomFile* r = room(f);
    const int rc = r->inner()->pMethods->xTruncate(r->inner(), size);
    if (rc == SQLITE_OK)
        release(r, size);
    return rc;
}

int roomSync(sqlite3_file* f, int flags)
{
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xSync(in, flags);
}

int roomFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xFileSize(in, size);
}

int roomLock(sqlite3_file* f, int level)
{
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xLock(in, level);
}

int roomUnlock(sqlite3_file* f, int level)
{
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xUnlock(in, level);
}

int roomCheckReservedLock(sqlite3_file* f, int* out)
{
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xCheckReservedLock(in, out);
}

int roomFileControl(sqlite3_file* f, int op, void* arg)
{
    // A size hint would take room on the disk without a write: the file
    // grows by its writes alone, each one counted.
    if (op == SQLITE_FCNTL_SIZE_HINT)
        return SQLITE_NOTFOUND;
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xFileControl(in, op, arg);
}

int roomSectorSize(sqlite3_file* f)
{
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xSectorSize(in);
}

int roomDeviceCharacteristics(sqlite3_file* f)
{
    sqlite3_file* in = room(f)->inner();
    return in->pMethods->xDeviceCharacteristics(in);
}

// Version 1: a temporary file needs no shared memory, and is read through
// xRead (not mapped), so every byte it holds came through xWrite.
const sqlite3_io_methods kRoomMethods = {
    1,
    roomClose,
    roomRead,
    roomWrite,
    roomTruncate,
    roomSync,
    roomFileSize,
    roomLock,
    roomUnlock,
    roomCheckReservedLock,
    roomFileControl,
    roomSectorSize,
    roomDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr int kTemporaryKinds =
    SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_SUBJOURNAL;

int roomOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    // Every other file is the inner layer's own, in place, with its own
    // methods: nothing in between.
    if (!(flags & kTemporaryKinds) || !dao::InUserQuery())
        return g_inner->xOpen(g_inner, name, f, flags, outFlags);
    RoomFile* r = room(f);
    std::memset(static_cast<void*>(r), 0, RoomFile::kInnerOffset);
    const int rc = g_inner->xOpen(g_inner, name, r->inner(), flags, outFlags);
    if (rc != SQLITE_OK) {
        if (r->inner()->pMethods)
            r->inner()->pMethods->xClose(r->inner());
        r->base.pMethods = nullptr;
        return rc;
    }
    r->base.pMethods = &kRoomMethods;
    return SQLITE_OK;
}

} // namespace

qint64 dao::TempRoomLimit()
{
    // Rows of the limit and bytes of the room stay far inside 64 bits.
    return KeysetRowLimit() * (DefaultTempRoom / 1024) / DefaultKeysetRowLimit * 1024;
}

void dao::BoundTempRoom()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        g_inner = sqlite3_vfs_find(nullptr);
        if (!g_inner || g_inner->iVersion < 3)
            return;
        dao::InitLayerOver(g_vfs, g_inner, "quorvane-room", int(RoomFile::kInnerOffset));
        g_vfs.xOpen = roomOpen;
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

qint64 dao::TempRoomInUse()
{
    return g_inUse.load();
}

bool dao::TempRoomRefused()
{
    return g_refused.load();
}

void dao::ClearTempRoomRefusal()
{
    g_refused = false;
    // The free space is looked at afresh for the next query.
    std::lock_guard lock(g_roomMutex);
    g_lookAgainAt = 0;
}

void dao::RaiseTempRoom()
{
    const QLocale english(QLocale::English);
    raise(ResourceExceeded,
          QStringLiteral("The query needs more room for its work (sorting, grouping) than one query may take: %1 MB, "
                         "set by the \"Query Row Limit\" setting, and never more than the free space of the temporary "
                         "folder \"%2\" less %3 MB. Narrow the query, or sort by shorter values.")
              .arg(english.toString(TempRoomLimit() / (1024 * 1024)), temporaryFolder(),
                   english.toString(TempRoomMargin / (1024 * 1024))));
}
