#include "db/grid_slot.h"

#include "platform/dao/recordset.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

CellWritten GridSlot::Write(const CellWrite& cell)
{
    if (!cell.Rows)
        return CellWritten::Failed(vberr::NoCurrentRecord, QStringLiteral("No current record."));
    Recordset& rs = *cell.Rows;
    Bookmark stored = NoBookmark;
    try {
        if (cell.NewRow) {
            rs.AddNew();
        } else {
            if (cell.Row == NoBookmark)
                throw VbError(vberr::NoCurrentRecord, QStringLiteral("No current record."));
            rs.SetBookmark(cell.Row);
            rs.Edit();
        }
        rs.SetValue(cell.Field, cell.Value);
        if (cell.ValidateUpdate && !cell.ValidateUpdate()) {
            rs.CancelUpdate();
            return CellWritten::KeptOut();
        }
        rs.Update();
        stored = rs.LastModified();
    } catch (const VbError& e) {
        try {
            if (rs.EditMode() != EditMode::None)
                rs.CancelUpdate();
        } catch (const VbError&) {
            TraceCaught("cancelling a refused cell edit");
        }
        return CellWritten::Failed(e.number(), e.description());
    }
    if (cell.NewRow) {
        try {
            rs.SetBookmark(stored);
        } catch (const VbError&) {
            TraceCaught("moving to the added row");
        }
    }
    return CellWritten::StoredAt(stored);
}
