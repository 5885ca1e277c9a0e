#include "platform/dao/vfs_layer.h"

#include <cstring>

namespace {

sqlite3_vfs* below(sqlite3_vfs* layer)
{
    return static_cast<sqlite3_vfs*>(layer->pAppData);
}

int layerOpen(sqlite3_vfs* v, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    return below(v)->xOpen(below(v), name, f, flags, outFlags);
}
int layerDelete(sqlite3_vfs* v, const char* name, int syncDir) { return below(v)->xDelete(below(v), name, syncDir); }
int layerAccess(sqlite3_vfs* v, const char* name, int flags, int* out)
{
    return below(v)->xAccess(below(v), name, flags, out);
}
int layerFullPathname(sqlite3_vfs* v, const char* name, int n, char* out)
{
    return below(v)->xFullPathname(below(v), name, n, out);
}
void* layerDlOpen(sqlite3_vfs* v, const char* name) { return below(v)->xDlOpen(below(v), name); }
void layerDlError(sqlite3_vfs* v, int n, char* out) { below(v)->xDlError(below(v), n, out); }
void (*layerDlSym(sqlite3_vfs* v, void* handle, const char* symbol))(void)
{
    return below(v)->xDlSym(below(v), handle, symbol);
}
void layerDlClose(sqlite3_vfs* v, void* handle) { below(v)->xDlClose(below(v), handle); }
int layerRandomness(sqlite3_vfs* v, int n, char* out) { return below(v)->xRandomness(below(v), n, out); }
int layerSleep(sqlite3_vfs* v, int micro) { return below(v)->xSleep(below(v), micro); }
int layerCurrentTime(sqlite3_vfs* v, double* out) { return below(v)->xCurrentTime(below(v), out); }
int layerGetLastError(sqlite3_vfs* v, int n, char* out)
{
    return below(v)->xGetLastError ? below(v)->xGetLastError(below(v), n, out) : 0;
}
int layerCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* out) { return below(v)->xCurrentTimeInt64(below(v), out); }
int layerSetSystemCall(sqlite3_vfs* v, const char* name, sqlite3_syscall_ptr call)
{
    return below(v)->xSetSystemCall(below(v), name, call);
}
sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs* v, const char* name)
{
    return below(v)->xGetSystemCall(below(v), name);
}
const char* layerNextSystemCall(sqlite3_vfs* v, const char* name) { return below(v)->xNextSystemCall(below(v), name); }

} // namespace

void dao::InitLayerOver(sqlite3_vfs& layer, sqlite3_vfs* inner, const char* name, int ownFileBytes)
{
    std::memset(static_cast<void*>(&layer), 0, sizeof layer);
    layer.iVersion = 3;
    layer.szOsFile = ownFileBytes + inner->szOsFile;
    layer.mxPathname = inner->mxPathname;
    layer.zName = name;
    layer.pAppData = inner;
    layer.xOpen = layerOpen;
    layer.xDelete = layerDelete;
    layer.xAccess = layerAccess;
    layer.xFullPathname = layerFullPathname;
    layer.xDlOpen = layerDlOpen;
    layer.xDlError = layerDlError;
    layer.xDlSym = layerDlSym;
    layer.xDlClose = layerDlClose;
    layer.xRandomness = layerRandomness;
    layer.xSleep = layerSleep;
    layer.xCurrentTime = layerCurrentTime;
    layer.xGetLastError = layerGetLastError;
    layer.xCurrentTimeInt64 = layerCurrentTimeInt64;
    layer.xSetSystemCall = layerSetSystemCall;
    layer.xGetSystemCall = layerGetSystemCall;
    layer.xNextSystemCall = layerNextSystemCall;
}
