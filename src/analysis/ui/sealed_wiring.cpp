#include "analysis/ui/sealed_wiring.h"

#include "analysis/sealed_packs.h"
#include "analysis/ui/sealed_deck_form.h"
#include "app/app_state.h"
#include "mainwin/ui/main_window.h"

#include <QAction>

void ConnectSealedDeck(Main& main)
{
    Main* m = &main;
    // Only one program runs per application folder: a copy here is a leftover.
    RemoveSealedTempInventory(main.State().AppDir);
    if (QAction* item = main.MenuItem(QStringLiteral("mnuSealedDeck"))) {
        QObject::connect(item, &QAction::triggered, m, [m] { ShowSealedDeck(m->State(), m); });
        item->setEnabled(true);
    }
}
