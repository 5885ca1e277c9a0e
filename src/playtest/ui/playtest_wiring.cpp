#include "playtest/ui/playtest_wiring.h"

#include "mainwin/ui/main_window.h"
#include "playtest/ui/play_test.h"

#include <QAction>

void ConnectPlayTestWindow(Main& main)
{
    QAction* a = main.MenuItem(QStringLiteral("mnuPlayTest"));
    if (!a)
        return;
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, &main, [&main] {
        try {
            ShowPlayTest(main.State(), &main);
        } catch (...) {
        }
    });
}
