#include "print/ui/trade_list_wiring.h"

#include "mainwin/ui/main_window.h"
#include "print/rulings_report.h"
#include "print/trade_list.h"
#include "search/ui/filters_form.h"

#include <QAction>

void ConnectTradeListAndRulings(Main& main)
{
    Main* m = &main;
    if (QAction* item = main.MenuItem(QStringLiteral("mnuPrintTradeList"))) {
        QObject::connect(item, &QAction::triggered, m, [m] {
            PrintTradeList(m->State(),
                           [m] { return FiltersForm::RunTradeList(m->State(), m->SearchWindowHost(), m); });
        });
        m->UpdateTradeListItem();
    }
    if (QAction* item = main.MenuItem(QStringLiteral("mnuPrintRulings"))) {
        QObject::connect(item, &QAction::triggered, m, [m] { PrintRulings(m->State()); });
        item->setEnabled(true);
    }
}
