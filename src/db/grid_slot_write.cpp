#include "db/grid_slot.h"

#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "platform/dao/transaction_guard.h"
#include "platform/dao/recordset.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

#include <optional>

namespace {

// A value typed into a cell as the record editor reads it (ReadTypedValue):
// a long form as its code ("Foil" as "F", "common" as "C"), a print format
// that is none refused, a text that is no number refused for a number field.
// An emptied cell stores Null, a print format's the default "NF", so that
// every filter shows the row.
TypedFieldValue storedCellValue(const Recordset& rs, int field, const QVariant& value)
{
    TypedFieldValue out;
    out.Value = value;
    if (field < 0)
        return out;
    const FieldDef def = rs.FieldInfo(field);
    const bool text = def.Type == FieldType::Text;
    const bool number = def.Type == FieldType::Integer || def.Type == FieldType::Long || def.Type == FieldType::Currency;
    if (value.isNull()) {
        if (text && def.Name.compare(QLatin1String("PrintFormat"), Qt::CaseInsensitive) == 0)
            out.Value = QStringLiteral("NF");
        return out;
    }
    // A number the grid read from the cell is stored as the field takes it.
    if ((text || number) && value.typeId() == QMetaType::QString)
        return ReadTypedValue(def, value.toString());
    return out;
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
    // The Qty a row had, when the count follows its change.
    std::optional<int> qtyBefore;
    try {
        if (cell.NewRow) {
            rs.AddNew();
            setDefaultPrintFormat(rs, cell.Field);
        } else {
            if (cell.Row == NoBookmark)
                throw VbError(vberr::NoCurrentRecord, QStringLiteral("No current record."));
            rs.SetBookmark(cell.Row);
            if (countsQty() && rs.FieldName(cell.Field).compare(QLatin1String("Qty"), Qt::CaseInsensitive) == 0)
                qtyBefore = WholeNumber(rs.Value(cell.Field));
            rs.Edit();
        }
        const TypedFieldValue typed = storedCellValue(rs, cell.Field, cell.Value);
        if (typed.Refused())
            throw VbError(typed.ErrorNumber, typed.Refusal);
        rs.SetValue(cell.Field, typed.Value);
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
            // The refusal is returned and told; the cancel's own failure
            // leaves nothing stored.
            TraceCaught("cancelling a refused cell edit");
        }
        return CellWritten::Failed(e.number(), e.description());
    }
    if (cell.NewRow) {
        try {
            rs.SetBookmark(stored);
        } catch (const VbError&) {
            // The row is stored; only the set's place after it is not moved.
            TraceCaught("moving to the added row");
        }
    }
    if (cell.NewRow)
        rowAdded();
    else
        rowWritten(qtyBefore ? WholeNumber(cell.Value) - *qtyBefore : 0);
    return CellWritten::StoredAt(stored);
}

RowsDeleted GridSlot::Delete(const RowsDelete& rows)
{
    RowsDeleted out;
    if (!rows.Rows) {
        out.ErrorNumber = vberr::NoCurrentRecord;
        out.Description = QStringLiteral("No current record.");
        return out;
    }
    Recordset& rs = *rows.Rows;
    // What the rows count for, should the file not be asked the count again.
    int32_t cards = 0;
    try {
        for (Bookmark b : rows.Which) {
            rs.SetBookmark(b);
            cards += countsQty() ? WholeNumber(rs.Value(QStringLiteral("Qty"))) : 1;
        }
    } catch (const VbError&) {
        // Only the count's fallback is lost: the count is asked of the file
        // after the delete, and a delete that fails tells its error.
        cards = 0;
        TraceCaught("counting the rows being deleted");
    }
    // All the rows or none: one transaction, rolled back on any error.
    try {
        const DatabasePtr db = rows.File ? rows.File : Database();
        std::optional<TransactionGuard> tx;
        if (db)
            tx.emplace(db);
        for (Bookmark b : rows.Which) {
            rs.SetBookmark(b);
            rs.Delete();
        }
        if (tx)
            tx->Commit();
    } catch (const VbError& e) {
        out.ErrorNumber = e.number();
        out.Description = e.description();
    }
    if (!Path().isEmpty()) {
        // Rows the engine refused stay: the file, not the estimate, has the total.
        if (!RecountRecordSource())
            EstimateCount(Count() - (out.Failed() ? 0 : cards));
        RowsChanged();
    }
    return out;
}

bool GridSlot::countsQty() const
{
    return !Path().isEmpty() && (Kind() == DatabaseKind::Deck || Kind() == DatabaseKind::Inventory);
}

void GridSlot::rowAdded()
{
    if (Path().isEmpty())
        return;
    // A new row: the file counts the cards again.
    RecountRecordSource();
    RowsChanged();
}

void GridSlot::rowWritten(int32_t qtyChange)
{
    if (!countsQty())
        return;
    AddToCount(qtyChange);
    // A Sideboard written changes the sideboard total.
    RowsChanged();
}
