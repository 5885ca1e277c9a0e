#include "mainwin/ui/column_popup.h"

#include "app/ui/ui_command_questions.h"
#include "app/app_state.h"
#include "app/services.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "mainwin/menu_logic.h"
#include "mainwin/ui/fields_form.h"
#include "mainwin/ui/grid_pane.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb_error.h"

#include <QApplication>
#include <QStringList>

namespace {

struct BusyPointer {
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void ColumnPopupAction(GridPane& pane, int Item)
{
    AppState& st = pane.State();
    DataGrid* g = pane.Grid();
    GridSlot& slot = pane.Slot();
    int col = -1;
    for (int c = 0; c < g->Cols(); ++c)
        if (g->Column(c).Selected()) {
            col = c;
            break;
        }
    if (col < 0)
        return;
    BusyPointer busy;
    try {
        switch (Item) {
        case 0: {
            const DatabaseKind kind = slot.Kind();
            QStringList fields;
            for (int c = 0; c < GetFieldCount(kind) && c < g->Cols(); ++c)
                fields << g->Column(c).DataField();
            if (kind == DatabaseKind::None)
                return;
            QString& order = st.Paths.SortOrder[size_t(kind)];
            const std::optional<QString> next = SortOrderForColumn(order, g->Column(col).DataField(), fields);
            if (!next)
                return;
            order = *next;
            pane.SaveLayout();
            UiCommandQuestions questions(st);
            SelectRecords(st, slot, QString(), questions);
            break;
        }
        case 1:
            g->Column(col).SetVisible(false);
            break;
        case 3:
            FieldsForm::ShowModal(st, {PickColumns, QString(), &pane}, g, pane.Widget()->window());
            break;
        case 5: {
            const int p = g->Column(col).Position();
            if (p < 1)
                SoundBeep(st, msgstyle::Question);
            else
                g->Column(col).SetPosition(p - 1);
            break;
        }
        case 6: {
            const int p = g->Column(col).Position();
            if (p >= g->Cols() - 1)
                SoundBeep(st, msgstyle::Question);
            else
                g->Column(col).SetPosition(p + 1);
            break;
        }
        case 8: {
            const int p = g->Column(col).Position();
            if (p < 1)
                return;
            g->Column(col).SetPosition(0);
            g->SetSplitterPos(1);
            const DatabaseKind kind = slot.Kind();
            if (kind != DatabaseKind::None)
                st.Settings.FixedColumns[size_t(kind)] = 1;
            break;
        }
        default:
            break;
        }
    } catch (const VbError& e) {
        ShowMessage(st, e.description(), msgstyle::Critical);
    }
}
