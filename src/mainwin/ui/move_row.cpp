#include "mainwin/ui/move_row.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "db/slot_database.h"
#include "mainwin/menu_logic.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb_error.h"

#include <QStringList>
#include <vector>

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// The record's fields as texts; Qty of the card being moved as its cell shows it.
QStringList readRow(const RecordsetPtr& rs, int n, DataGrid* grid, int qtyColumn)
{
    QStringList out;
    for (int i = 0; i < n; ++i) {
        const QString name = rs->FieldName(i);
        if (grid && qtyColumn >= 0 && name.compare(QLatin1String("Qty"), Qt::CaseInsensitive) == 0) {
            out << QString::number(LeadingNumber(grid->Column(qtyColumn).Text()));
            continue;
        }
        const QVariant v = rs->Value(i);
        out << (v.isNull() ? QString() : v.toString());
    }
    return out;
}

// Writes texts into the record being edited: "" becomes Null where the field
// cannot hold an empty text.
void writeRow(const RecordsetPtr& rs, const QStringList& values, int kind)
{
    const auto layout = CardsLayout(kind);
    for (int i = 0; i < values.size(); ++i) {
        const QString& v = values[i];
        if (v.isEmpty()) {
            bool emptyText = false;
            if (size_t(i) < layout.size()) {
                const CardFieldDef& f = layout[size_t(i)];
                emptyText = (f.Type == CardFieldType::Text || f.Type == CardFieldType::Memo) && f.AllowZeroLength;
            } else {
                const FieldDef d = rs->FieldInfo(i);
                emptyText = (d.Type == FieldType::Text || d.Type == FieldType::Memo) && d.AllowZeroLength;
            }
            rs->SetValue(i, emptyText ? QVariant(QString()) : QVariant());
        } else {
            rs->SetValue(i, v);
        }
    }
}

} // namespace

void MoveRow(Main& main, int Code)
{
    AppState& st = main.State();
    const int grid = Code <= 1 ? 1 : 2;
    const bool up = Code % 2 == 0;
    st.CurGrid = grid;
    main.ActivateGrid(grid);
    const int kind = st.Slots.DBKind[at(grid)];
    const int n = GetFieldCount(kind);
    if (st.Slots.DBName[at(grid)].isEmpty()) {
        ShowMessage(st, QStringLiteral("No card list defined"), 48);
        return;
    }
    DataGrid* g = main.Grid(grid);
    DataControl* c = main.CardData(grid);
    RecordsetPtr rs = c->Recordset();
    DatabasePtr db = c->Database();
    if (!rs || !db || rs->RecordCount() == 0) {
        ShowMessage(st, QStringLiteral("Database contains no records"), 48);
        return;
    }
    if (g->SelBookmarkCount() == 0) {
        if (g->Row() != -1 && g->Row() < g->Rows()) {
            g->SelBookmarkAdd(g->CurrentBookmark());
        } else {
            ShowMessage(st,
                        QStringLiteral("No row selected\rSelect 1 entire row by clicking on the arrow on the left edge"),
                        48);
            return;
        }
    }
    if (g->SelBookmarkCount() > 1) {
        ShowMessage(st, QStringLiteral("Can only move 1 row at a time"), 48);
        return;
    }
    Bookmark kept = g->CurrentBookmark();
    if (kept == NoBookmark)
        kept = g->SelBookmark(0);

    bool inTransaction = false;
    try {
        if (g->DataChanged() && !g->CommitEdit())
            return;
        rs->SetBookmark(kept);
        const int fields = std::min(n > 0 ? n : rs->FieldCount(), rs->FieldCount());
        const QStringList card = readRow(rs, fields, g, st.Slots.QtyColumn[at(grid)]);
        if (up)
            rs->MovePrevious();
        else
            rs->MoveNext();
        if (rs->Bof() || rs->Eof()) {
            SoundBeep(st, 48);
            rs->SetBookmark(kept);
            return;
        }
        const Bookmark neighbour = rs->GetBookmark();
        const QStringList other = readRow(rs, fields, nullptr, -1);

        db->BeginTrans();
        inTransaction = true;
        rs->Edit();
        writeRow(rs, card, kind);
        rs->Update();
        rs->SetBookmark(kept);
        rs->Edit();
        writeRow(rs, other, kind);
        rs->Update();
        db->CommitTrans();
        inTransaction = false;
        StampLastUpdated(st, grid);

        rs->SetBookmark(neighbour);
        g->Refresh();
        g->SelBookmarksClear();
        g->SetCurrentBookmark(neighbour);
        g->SelBookmarkAdd(neighbour);
    } catch (const VbError& e) {
        if (inTransaction) {
            try {
                rs->CancelUpdate();
            } catch (...) {
            }
            try {
                db->Rollback();
            } catch (...) {
            }
        }
        try {
            rs->SetBookmark(kept);
            g->Refresh();
        } catch (...) {
        }
        ShowMessage(st, QStringLiteral("The row could not be moved\r") + DbErrorText(e.number(), e.description()), 16);
    }
}
