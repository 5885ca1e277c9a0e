#include "mainwin/grid_rows.h"

#include "platform/dao/recordset.h"
#include "platform/text/caught.h"

void CancelPendingEdit(Recordset& rs, const char* doing) noexcept
{
    try {
        rs.CancelUpdate();
    } catch (...) {
        TraceCaught(doing);
    }
}
