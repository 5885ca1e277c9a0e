#include "maintenance/ui/maintenance_wiring.h"

#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "maintenance/combine_duplicates.h"
#include "maintenance/database_copy.h"
#include "maintenance/rulings_import.h"
#include "maintenance/ui/print_html.h"
#include "mainwin/ui/fields_form.h"
#include "db/grid_slot.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"

#include <QAction>
#include <QPointer>
#include <functional>

void ConnectMaintenance(Main& main)
{
    AppState* state = &main.State();
    QPointer<Main> owner(&main);

    main.ConnectMenuItem(QStringLiteral("mnuCombineDups"), ToldCommand(*state, CombineDuplicates));
    main.ConnectMenuItem(QStringLiteral("mnuCopyDB"), ToldCommand(*state, CopyDatabase));
    main.ConnectMenuItem(QStringLiteral("mnuRepair"), ToldCommand(*state, CompactRepairDatabase));
    main.ConnectMenuItem(QStringLiteral("mnuCopyField"), [state, owner] {
        RunAndTell(*state, [&](CommandQuestions& questions) {
            return CopyFields(*state, questions, [state, owner](const QString& offered) {
                return FieldsForm::ShowModal(*state, FieldsRequest{PickCopyFields, offered}, nullptr, owner).Text;
            });
        });
    });
    main.ConnectMenuItem(QStringLiteral("mnuRulings"), ToldCommand(*state, ImportRulingsCommand));
    main.ConnectMenuItem(QStringLiteral("mnuPrintHTML"), [state, owner] {
        if (!owner)
            return;
        GridPane& pane = owner->ActivePane();
        if (pane.Slot().Path().isEmpty()) {
            ShowMessage(*state, QStringLiteral("No card list defined"), msgstyle::Exclamation);
            return;
        }
        PrintHTML::ShowModal(*state, pane, owner);
    });
}
