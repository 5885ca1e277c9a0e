#pragma once

#include <sqlite3.h>

namespace dao {

// Sets `layer` up as a file layer over `inner` (kept in its pAppData): named
// `name`, its files `ownFileBytes` bytes of its own followed by the inner
// layer's file, and every call forwarded to `inner`. The caller then puts in
// the calls it takes itself (xOpen at least) and registers the layer.
void InitLayerOver(sqlite3_vfs& layer, sqlite3_vfs* inner, const char* name, int ownFileBytes);

} // namespace dao
