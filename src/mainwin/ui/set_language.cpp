#include "mainwin/ui/set_language.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "mainwin/card_language.h"
#include "mainwin/menu_logic.h"
#include "mainwin/ui/fields_form.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb_error.h"

void SetCardLanguage(Main& main)
{
    AppState& st = main.State();
    GridPane& pane = main.ActivePane();
    GridSlot& slot = pane.Slot();
    if (slot.Path().isEmpty()) {
        SoundBeep(st, msgstyle::Question);
        return;
    }
    const DatabaseKind kind = slot.Kind();
    if (kind != DatabaseKind::Deck && kind != DatabaseKind::Inventory) {
        ShowMessage(st, QStringLiteral("You can only set the language for User databases"), msgstyle::Exclamation);
        return;
    }
    if (!st.Slots.LanguageDB) {
        ShowMessage(st, QStringLiteral("Language.mdb is not loaded"), msgstyle::Exclamation);
        return;
    }
    DataGrid* g = pane.Grid();
    const FieldsAnswer chosen = FieldsForm::ShowModal(st, {PickLanguage, QString()}, g, &main);
    if (chosen.Text.isEmpty())
        return;
    const QString language = chosen.Text.trimmed();

    int changed = 0;
    try {
        RecordsetPtr rs = slot.Records().Recordset();
        DatabasePtr db = slot.Records().Database();
        if (!rs || !db)
            return;
        if (g->DataChanged())
            g->CommitEdit();
        QList<Bookmark> rows;
        for (int i = 0; i < g->SelBookmarkCount(); ++i)
            rows << g->SelBookmark(i);
        if (rows.isEmpty() && g->CurrentBookmark() != NoBookmark)
            rows << g->CurrentBookmark();
        changed = SetRowsLanguage(st, db, *rs, rows, language);
    } catch (const VbError& e) {
        g->Refresh();
        ShowMessage(st, QStringLiteral("Error ") + QString::number(e.number()) + QStringLiteral(": ") + e.description(), msgstyle::Critical);
        return;
    }
    if (changed > 0)
        slot.MarkChanged();
    g->Refresh();
    g->SetGridFocus();
}
