#include "maintenance/ui/maintenance_wiring.h"

#include "app/app_state.h"
#include "maintenance/combine_duplicates.h"
#include "maintenance/database_copy.h"
#include "maintenance/rulings_import.h"
#include "maintenance/ui/print_html.h"
#include "mainwin/ui/fields_form.h"
#include "mainwin/ui/main_window.h"

#include <QAction>
#include <QPointer>
#include <functional>

namespace {

void connectItem(Main& main, const char* name, std::function<void()> action)
{
    QAction* a = main.MenuItem(QString::fromLatin1(name));
    if (!a)
        return;
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, &main, [action] { action(); });
}

} // namespace

void ConnectMaintenance(Main& main)
{
    AppState* state = &main.State();
    QPointer<Main> owner(&main);

    connectItem(main, "mnuCombineDups", [state] { CombineDuplicates(*state); });
    connectItem(main, "mnuCopyDB", [state] { CopyDatabase(*state); });
    connectItem(main, "mnuRepair", [state] { CompactRepairDatabase(*state); });
    connectItem(main, "mnuCopyField", [state, owner] {
        CopyFields(*state, [state, owner](const QString& offered) {
            return FieldsForm::ShowModal(*state, FieldsRequest{PickCopyFields, offered}, nullptr, owner).Text;
        });
    });
    connectItem(main, "mnuRulings", [state] { ImportRulingsCommand(*state); });
    connectItem(main, "mnuPrintHTML", [state, owner] {
        if (!owner)
            return;
        state->CurGrid = state->ActiveGrid;
        const int g = state->ActiveGrid;
        PrintHTML::ShowModal(*state, (g == 1 || g == 2) ? owner->Grid(g) : nullptr, owner);
    });
}
