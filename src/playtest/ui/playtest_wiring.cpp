#include "playtest/ui/playtest_wiring.h"

#include "app/app_state.h"
#include "mainwin/ui/main_window.h"
#include "playtest/ui/play_test.h"
#include "platform/text/caught.h"

#include <QAction>

void ConnectPlayTestWindow(Main& main)
{
    QAction* a = main.MenuItem(QStringLiteral("mnuPlayTest"));
    if (!a)
        return;
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, &main, [&main] {
        // The command goes on past a failure of the showing; the trace keeps it.
        try {
            ShowPlayTest(main.State(), &main);
        } catch (...) {
            TraceCaught("showing the play test window");
        }
    });
}
