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

bool StoreRowField(Recordset& rs, Bookmark row, const QString& field, const QVariant& value,
                   const RowValidator& validate)
{
    rs.SetBookmark(row);
    rs.Edit();
    try {
        rs.SetValue(field, value);
        if (validate && !validate()) {
            rs.CancelUpdate();
            return false;
        }
        rs.Update();
    } catch (...) {
        CancelPendingEdit(rs, "cancelling a refused row edit");
        throw;
    }
    return true;
}

bool RowIsEmpty(Recordset& rs, Bookmark row, const QString& field)
{
    rs.SetBookmark(row);
    return rs.Value(QStringLiteral("Name")).isNull() && rs.Value(field).isNull();
}

RowStep StepRowField(Recordset& rs, Bookmark row, const QString& field, DatabaseKind kind, int step,
                     const RowValidator& validate)
{
    rs.SetBookmark(row);
    RowStep r;
    r.Step = StepQuantity(kind, rs.Value(field), step);
    r.Stored = StoreRowField(rs, row, field, r.Step.Stored, validate);
    return r;
}

int32_t QtyOfRows(Recordset& rs, const QList<Bookmark>& rows)
{
    int32_t total = 0;
    for (Bookmark b : rows) {
        rs.SetBookmark(b);
        total += WholeNumber(rs.Value(QStringLiteral("Qty")));
    }
    return total;
}
