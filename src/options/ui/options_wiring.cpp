/*
 * Hooks the Options menu action to the modal dialog; without that action nothing is connected, and
 * an exception from the dialog is told here instead of leaving the slot.
 */
#include "options/ui/options_wiring.h"

#include "app/app_state.h"
#include "mainwin/ui/main_window.h"
#include "options/ui/setup.h"
#include "app/ui/ui_command_questions.h"

#include <QAction>

void ConnectOptions(Main& main)
{
    QAction* a = main.MenuItem(QStringLiteral("mnuSetup"));
    if (!a)
        return;
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, &main, [&main] {
        try {
            ShowSetup(main.State(), &main, PlayTestPage, &main);
        } catch (...) {
            TellCaught(main.State(), QStringLiteral("Options"));
        }
    });
}
