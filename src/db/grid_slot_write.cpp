#include "db/grid_slot.h"

#include "db/card_vocabulary.h"
#include "platform/dao/recordset.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

namespace {

// A print format typed into its cell is stored as its code ("Foil" as "F",
// an emptied cell as the default "NF"), as the filters select it.
QVariant storedCellValue(const Recordset& rs, int field, const QVariant& value)
{
    if (field < 0 || field != rs.FieldIndex(QStringLiteral("PrintFormat")) || value.isNull())
        return value;
    QString typed = value.toString();
    return NormalizeFieldValue(QStringLiteral("PrintFormat"), typed);
}

// A row added through the grid gets the default print format ("NF") when
// the cell typed is another field, so that every filter shows it.
void setDefaultPrintFormat(Recordset& rs, int typedField)
{
    const int at = rs.FieldIndex(QStringLiteral("PrintFormat"));
    if (at >= 0 && at != typedField)
        rs.SetValue(at, QStringLiteral("NF"));
}

} // namespace

CellWritten GridSlot::Write(const CellWrite& cell)
{
    if (!cell.Rows)
        return CellWritten::Failed(vberr::NoCurrentRecord, QStringLiteral("No current record."));
    Recordset& rs = *cell.Rows;
    Bookmark stored = NoBookmark;
    try {
        if (cell.NewRow) {
            rs.AddNew();
            setDefaultPrintFormat(rs, cell.Field);
        } else {
            if (cell.Row == NoBookmark)
                throw VbError(vberr::NoCurrentRecord, QStringLiteral("No current record."));
            rs.SetBookmark(cell.Row);
            rs.Edit();
        }
        rs.SetValue(cell.Field, storedCellValue(rs, cell.Field, cell.Value));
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
