#include "print/ui/trade_list_wiring.h"

#include "app/ui/ui_command_questions.h"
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
            RunAndTell(m->State(), [m](CommandQuestions& questions) {
                return PrintTradeList(m->State(), questions, [m] {
                    return FiltersForm::RunTradeList(m->State(), m->SearchWindowHost(), m);
                });
            });
        });
        m->UpdateTradeListItem();
    }
    if (QAction* item = main.MenuItem(QStringLiteral("mnuPrintRulings"))) {
        QObject::connect(item, &QAction::triggered, m, ToldCommand(m->State(), &PrintRulings));
        item->setEnabled(true);
    }
}
