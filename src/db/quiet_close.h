#pragma once

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/caught.h"

// Closes a set or a file that is let go after an error or on the way out and
// drops the handle; a failure to close goes to the trace file (`what`).
inline void CloseQuietly(RecordsetPtr& rs, const char* what = "closing a set")
{
    if (!rs)
        return;
    try {
        rs->Close();
    } catch (...) {
        TraceCaught(what);
    }
    rs.reset();
}

inline void CloseQuietly(DatabasePtr& db, const char* what = "closing a file")
{
    if (!db)
        return;
    try {
        db->Close();
    } catch (...) {
        TraceCaught(what);
    }
    db.reset();
}
