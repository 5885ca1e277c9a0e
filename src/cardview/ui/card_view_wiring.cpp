#include "cardview/ui/card_view_wiring.h"

#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "cardview/ui/edit_card.h"
#include "cardview/ui/view_card_form.h"
#include "db/grid_slot.h"
#include "mainwin/ui/grid_events.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/caught.h"

#include <QAction>
#include <QPointer>

namespace {

// The record editor on grid `grid`; the grid shows what was stored.
void OpenRecordEditor(Main& main, int grid, EditCardMode mode)
{
    AppState& st = main.State();
    QAction* lock = (grid == 1 || grid == 2) ? main.ToolbarButton(grid, QStringLiteral("Lock")) : nullptr;
    const bool locked = lock && lock->isChecked();
    if (ShowEditCard(st, grid, locked, mode, &main) && (grid == 1 || grid == 2)) {
        try {
            main.Grid(grid)->Refresh();
            main.UpdateCardCount(GridSlotOf(st, grid));
        } catch (...) {
            TellCaught(st, QStringLiteral("Edit Card"));
        }
    }
}

} // namespace

void ConnectCardViewWindows(Main& main)
{
    // A change of the active grid shows that grid's current card; the
    // shutdown closes the window.
    main.OnRefreshCardView = [&main](GridSlot& slot) { RefreshViewCard(main.State(), ViewCardRequest::Grid(slot.Grid())); };
    main.OnUnloadCardView = [&main] { UnloadViewCard(main.State()); };
    main.IsCardViewOpen = [&main] { return OpenViewCard(main.State()) != nullptr; };

    // Double click on a grid row: that grid's current card.
    main.Events().OnShowCardView = [&main](int grid) {
        try {
            ShowViewCard(main.State(), ViewCardRequest::Grid(grid), &main);
        } catch (...) {
            ShowMessage(main.State(), CaughtText(), msgstyle::Critical);
        }
    };
    // Right or middle click on a text cell: the editor edits that grid's
    // current record.
    main.Events().OnEditCard = [&main](int grid) { OpenRecordEditor(main, grid, EditCardMode::EditCurrent); };

    // A row change or a change of the active grid reaches the open view
    // through the grid's own handlers (OnRefreshCardView), once.

    // A picture chosen with the grid's button shows in the open view.
    main.Events().OnShowPicture = [&main](int, const QString& file) {
        viewcardform* w = OpenViewCard(main.State());
        return !w || w->ShowPicture(file);
    };

    if (QAction* a = main.MenuItem(QStringLiteral("mnuViewCard"))) {
        a->setShortcut(QKeySequence(Qt::Key_F4));
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, &main, [&main] {
            AppState& s = main.State();
            const int g = s.ActiveGrid;
            if (g < 1 || g > 2 || GridSlotOf(s, g).Path().isEmpty()) {
                SoundBeep(s, msgstyle::Question);
                return;
            }
            if (IsOn(s.Settings.DebugLog))
                s.Trace.Write(QStringLiteral("Card View Menu Option selected"));
            try {
                ShowViewCard(s, ViewCardRequest::Grid(g), &main);
            } catch (...) {
                ShowMessage(s, CaughtText(), msgstyle::Critical);
            }
        });
    }
    if (QAction* a = main.MenuItem(QStringLiteral("mnuEditItem11"))) {
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, &main, [&main] {
            OpenRecordEditor(main, main.State().ActiveGrid, EditCardMode::Create);
        });
    }
}
