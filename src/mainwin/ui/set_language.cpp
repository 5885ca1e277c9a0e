#include "mainwin/ui/set_language.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_vocabulary.h"
#include "db/database_kind.h"
#include "mainwin/menu_logic.h"
#include "mainwin/ui/fields_form.h"
#include "mainwin/ui/main_window.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb_error.h"
#include "platform/text/caught.h"

void SetCardLanguage(Main& main)
{
    AppState& st = main.State();
    const int active = st.ActiveGrid;
    if ((active != 1 && active != 2) || st.Slots.DBName[size_t(active)].isEmpty()) {
        SoundBeep(st, msgstyle::Question);
        return;
    }
    st.CurGrid = active;
    const int kind = st.Slots.DBKind[size_t(active)];
    if (kind != Deck && kind != Inventory) {
        ShowMessage(st, QStringLiteral("You can only set the language for User databases"), msgstyle::Exclamation);
        return;
    }
    if (!st.Slots.LanguageDB) {
        ShowMessage(st, QStringLiteral("Language.mdb is not loaded"), msgstyle::Exclamation);
        return;
    }
    DataGrid* g = main.Grid(active);
    const FieldsAnswer chosen = FieldsForm::ShowModal(st, {PickLanguage, QString()}, g, &main);
    if (chosen.Text.isEmpty())
        return;
    const QString language = chosen.Text.trimmed();

    try {
        RecordsetPtr rs = main.CardData(active)->Recordset();
        if (!rs)
            return;
        if (g->DataChanged())
            g->CommitEdit();
        QList<Bookmark> rows;
        for (int i = 0; i < g->SelBookmarkCount(); ++i)
            rows << g->SelBookmark(i);
        if (rows.isEmpty() && g->CurrentBookmark() != NoBookmark)
            rows << g->CurrentBookmark();
        const QString abbr = GetLanguageAbbr(st, language);
        for (Bookmark b : rows) {
            rs->SetBookmark(b);
            if (rs->Eof())
                break;
            const QString base = CardBaseName(rs->Value(QStringLiteral("Name")).toString());
            if (base.isEmpty())
                break;
            const QString name = SetLanguageName(st, base, language);
            rs->Edit();
            rs->SetValue(QStringLiteral("LangName"), name);
            rs->SetValue(QStringLiteral("Lang"), abbr);
            rs->Update();
        }
    } catch (const VbError& e) {
        try {
            if (RecordsetPtr rs = main.CardData(active)->Recordset())
                rs->CancelUpdate();
        } catch (...) {
            TraceCaught("cancelling the language edit");
        }
        g->Refresh();
        ShowMessage(st, QStringLiteral("Error") + QString::number(e.number()) + QStringLiteral(": ") + e.description(), msgstyle::Critical);
        return;
    }
    g->Refresh();
    g->SetGridFocus();
}
