#include "mainwin/grid_rows.h"

#include "platform/dao/recordset.h"
#include "platform/text/caught.h"
#include "platform/text/vb_error.h"

void CancelPendingEdit(Recordset& rs, const char* doing) noexcept
{
    try {
        rs.CancelUpdate();
    } catch (...) {
        TraceCaught(doing);
    }
}

bool StoreRowField(CellStore& store, const RecordsetPtr& rs, Bookmark row, const QString& field, const QVariant& value,
                   const RowValidator& validate)
{
    if (!rs)
        throw VbError(vberr::NoCurrentRecord, QStringLiteral("No current record."));
    const CellWritten written = store.Write({rs, row, false, rs->FieldIndex(field), value, validate});
    if (written.ErrorNumber != 0)
        throw VbError(written.ErrorNumber, written.Description);
    return written.Stored;
}

bool RowIsEmpty(Recordset& rs, Bookmark row, const QString& field)
{
    rs.SetBookmark(row);
    return rs.Value(QStringLiteral("Name")).isNull() && rs.Value(field).isNull();
}

RowStep StepRowField(CellStore& store, const RecordsetPtr& rs, Bookmark row, const QString& field, DatabaseKind kind,
                     int step, const RowValidator& validate)
{
    if (!rs)
        throw VbError(vberr::NoCurrentRecord, QStringLiteral("No current record."));
    rs->SetBookmark(row);
    RowStep r;
    r.Step = StepQuantity(kind, rs->Value(field), step);
    r.Stored = StoreRowField(store, rs, row, field, r.Step.Stored, validate);
    return r;
}
