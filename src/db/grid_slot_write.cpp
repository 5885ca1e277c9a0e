#include "db/grid_slot.h"

#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "platform/dao/transaction_guard.h"
#include "platform/dao/recordset.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

#include <optional>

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
