#include "playtest/ui/playtest_wiring.h"

#include "app/app_state.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "playtest/ui/play_test.h"
#include "app/ui/ui_command_questions.h"

#include <QAction>

void ConnectPlayTestWindow(Main& main)
{
    QAction* a = main.MenuItem(QStringLiteral("mnuPlayTest"));
    if (!a)
        return;
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, &main, [&main] {
        try {
            ShowPlayTest(main.State(), main.ActivePane().Slot(), &main);
        } catch (...) {
            TellCaught(main.State(), QStringLiteral("Play Test"));
        }
    });
}
