#include "cardview/ui/card_view_wiring.h"

#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "cardview/ui/edit_card.h"
#include "cardview/ui/view_card_form.h"
#include "db/grid_slot.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_grid.h"
#include "platform/text/caught.h"

#include <QAction>

namespace {

// The record editor on the pane's grid; the grid shows what was stored.
void OpenRecordEditor(Main& main, GridPane& pane, EditCardMode mode)
{
    AppState& st = main.State();
    if (ShowEditCard(st, pane.Slot(), pane.Locked(), mode, &main)) {
        try {
            pane.Grid()->Refresh();
            pane.UpdateCardCount();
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
    main.OnRefreshCardView = [&main](GridSlot& slot) { RefreshViewCard(main.State(), ViewCardRequest::Grid(slot)); };
    main.OnUnloadCardView = [&main] { UnloadViewCard(main.State()); };
    main.IsCardViewOpen = [&main] { return OpenViewCard(main.State()) != nullptr; };

    // Double click on a grid row: that grid's current card.
    main.OnShowCardView = [&main](GridPane& pane) {
        try {
            ShowViewCard(main.State(), ViewCardRequest::Grid(pane.Slot()), &main);
        } catch (...) {
            ShowMessage(main.State(), CaughtText(), msgstyle::Critical);
        }
    };
    // Right or middle click on a text cell: the editor edits that grid's
    // current record.
    main.OnEditCard = [&main](GridPane& pane) { OpenRecordEditor(main, pane, EditCardMode::EditCurrent); };

    // A row change or a change of the active grid reaches the open view
    // through the grid's own handlers (OnRefreshCardView), once.

    // A picture chosen with the grid's button shows in the open view.
    main.OnShowPicture = [&main](GridPane&, const QString& file) {
        viewcardform* w = OpenViewCard(main.State());
        return !w || w->ShowPicture(file);
    };

    if (QAction* a = main.MenuItem(QStringLiteral("mnuViewCard"))) {
        a->setShortcut(QKeySequence(Qt::Key_F4));
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, &main, [&main] {
            AppState& s = main.State();
            const GridSlot& g = main.ActivePane().Slot();
            if (g.Path().isEmpty()) {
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
            OpenRecordEditor(main, main.ActivePane(), EditCardMode::Create);
        });
    }
}
