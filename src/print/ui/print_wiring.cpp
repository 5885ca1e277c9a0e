#include "print/ui/print_wiring.h"

#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "db/grid_slot.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_grid.h"
#include "print/card_list_print_command.h"
#include "print/card_list_printout.h"
#include "print/ui/choose_form.h"
#include "print/ui/print_format_dialog.h"
#include "print/ui/proxy_win.h"

#include <QAction>
#include <memory>

namespace {

// The selected rows of the main window's grids.
class MainGridSelection : public GridSelection {
public:
    explicit MainGridSelection(Main& main) : main_(main) {}

    int SelBookmarkCount(const GridSlot& grid) const override { return main_.PaneOf(grid).Grid()->SelBookmarkCount(); }

    void ForEachSelectedRow(const GridSlot& grid,
                            const std::function<bool(const QStringList&, const QVariantList&)>& fn) override
    {
        DataGrid* g = main_.PaneOf(grid).Grid();
        const RecordsetPtr rs = grid.Records().Recordset();
        if (!rs)
            return;
        QStringList names;
        for (int i = 0; i < rs->FieldCount(); ++i)
            names << rs->FieldName(i);
        Bookmark last = NoBookmark;
        g->ForEachRecord(true, [&](Bookmark b, const QVariantList& values) {
            last = b;
            return fn(names, values);
        });
        if (last != NoBookmark)
            g->SetCurrentBookmark(last);
    }

private:
    Main& main_;
};

} // namespace

void ConnectPrinting(Main& main)
{
    Main* m = &main;
    auto selection = std::make_shared<MainGridSelection>(main);
    main.OnPrintCardList = [m, selection](GridSlot& slot) {
        CardListPrintHost host;
        host.Selection = selection.get();
        host.ShowPrintFormat = [m](const PrintFormatRequest& request) { return PrintFormat::Ask(request, m); };
        RunAndTell(m->State(),
                   [&](CommandQuestions& questions) { return StartCardListPrint(m->State(), questions, slot, host); });
    };
    if (QAction* item = main.MenuItem(QStringLiteral("mnuPrint"))) {
        QObject::connect(item, &QAction::triggered, m, [m] {
            const int answer = ChooseForm::Ask(PrintWhich, m);
            if (answer == 1 || answer == 3)
                m->PrintGrid(m->Top());
            if (answer == 2 || answer == 3)
                m->PrintGrid(m->Bottom());
        });
        item->setEnabled(true);
    }
    if (QAction* item = main.MenuItem(QStringLiteral("mnuPrintProxy"))) {
        QObject::connect(item, &QAction::triggered, m, [m, selection] {
            AppState& st = m->State();
            GridPane& pane = m->ActivePane();
            if (pane.Slot().Path().isEmpty()) {
                ShowMessage(st, QStringLiteral("No card list defined"), msgstyle::Exclamation);
                return;
            }
            // No row selected: the current row is the card, as for the other row commands.
            if (DataGrid* g = pane.Grid(); g->SelBookmarkCount() == 0 && g->CurrentBookmark() != NoBookmark)
                g->SelBookmarkAdd(g->CurrentBookmark());
            ProxyWin::Host host;
            host.Selection = selection.get();
            ProxyWin::Open(st, host, pane.Slot(), m);
        });
        item->setEnabled(true);
    }
}
