#pragma once

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/caught.h"

// Closes a set or a file (a RecordsetPtr or a DatabasePtr) that is let go
// after an error or on the way out and drops the handle; a failure to close
// goes to the trace file (`what`). Nothing is told: after an error that
// error is told, and a set or file let go on the way out holds nothing
// unwritten (its writes were committed, or failed, before).
template <class Handle>
void CloseQuietly(Handle& handle, const char* what = "closing a set or a file")
{
    if (!handle)
        return;
    try {
        handle->Close();
    } catch (...) {
        TraceCaught(what);
    }
    handle.reset();
}
