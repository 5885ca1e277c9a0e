#include "mainwin/ui/move_row.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_database.h"
#include "db/grid_slot.h"
#include "mainwin/row_move.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/caught.h"
#include "platform/text/number_text.h"
#include "platform/text/vb_error.h"

void MoveRow(Main& main, GridPane& pane, int direction)
{
    AppState& st = main.State();
    main.ActivateGrid(pane);
    GridSlot& slot = pane.Slot();
    const DatabaseKind kind = slot.Kind();
    if (slot.Path().isEmpty()) {
        ShowMessage(st, QStringLiteral("No card list defined"), msgstyle::Exclamation);
        return;
    }
    DataGrid* g = pane.Grid();
    RecordsetPtr rs = slot.Records().Recordset();
    DatabasePtr db = slot.Records().Database();
    if (!rs || !db || rs->RecordCount() == 0) {
        ShowMessage(st, QStringLiteral("Database contains no records"), msgstyle::Exclamation);
        return;
    }
    if (g->SelBookmarkCount() == 0) {
        if (g->Row() != -1 && g->Row() < g->Rows()) {
            g->SelBookmarkAdd(g->CurrentBookmark());
        } else {
            ShowMessage(st,
                        QStringLiteral("No row selected\rSelect 1 entire row by clicking on the arrow on the left edge"),
                        msgstyle::Exclamation);
            return;
        }
    }
    if (g->SelBookmarkCount() > 1) {
        ShowMessage(st, QStringLiteral("Can only move 1 row at a time"), msgstyle::Exclamation);
        return;
    }
    Bookmark kept = g->CurrentBookmark();
    if (kept == NoBookmark)
        kept = g->SelBookmark(0);

    try {
        if (g->DataChanged() && !g->CommitEdit())
            return;
        // Qty of the card being moved as its cell shows it.
        std::optional<QString> qty;
        if (const int q = pane.QtyColumn(); q >= 0) {
            rs->SetBookmark(kept);
            qty = QString::number(LeadingDigits(g->Column(q).Text()));
        }
        const Bookmark neighbour = MoveRecord(db, rs, kept, direction, kind, qty);
        if (neighbour == NoBookmark) {
            SoundBeep(st, msgstyle::Exclamation);
            return;
        }
        slot.MarkChanged();
        g->Refresh();
        g->SelBookmarksClear();
        g->SetCurrentBookmark(neighbour);
        g->SelBookmarkAdd(neighbour);
    } catch (const VbError& e) {
        try {
            rs->SetBookmark(kept);
            g->Refresh();
        } catch (...) {
            // The move's failure is told next; a grid that cannot show its
            // rows again fails on its next read, and tells that.
            TraceCaught("showing the rows after a failed move");
        }
        ShowMessage(st, QStringLiteral("The row could not be moved\r") + DbErrorText(e.number(), e.description()),
                    msgstyle::Critical);
    }
}
