/*
 * Applies a saved query by splitting its text into a filter and a sort list, storing both under
 * the grid's database kind, and selecting the grid's records again. The strings sit in AppState,
 * indexed by kind, so they are written before SelectRecords runs and put back when it returns
 * false. The counts are refreshed last, for whichever selection stands.
 */
#include "search/ui/query_menu.h"

#include "app/ui/ui_command_questions.h"
#include "app/app_state.h"
#include "app/services.h"
#include "db/busy_cursor.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/text/vb_error.h"
#include "search/saved_query_split.h"
#include "search/ui/search_host.h"

void RunSavedQuery(AppState& state, SearchHost& host, GridSlot& slot, int index)
{
    if (slot.Path().isEmpty()) {
        SoundBeep(state, msgstyle::Question);
        return;
    }
    if (index < 0 || index >= QuerySlots || index >= MaxQueries)
        return;
    const DatabaseKind kind = slot.Kind();
    if (kind == DatabaseKind::None)
        return;
    // The kind indexes the filter and order arrays, so None has to be turned away before this.
    const size_t k = size_t(kind);
    UiCommandQuestions questions(state);
    BusyCursor busy;
    try {
        // The fields of the grid's columns, by column index, as far as the
        // kind has fields.
        QStringList fields;
        if (DataGrid* g = host.Grid ? host.Grid(slot) : nullptr) {
            // A grid may have more columns than its kind has fields: with 12 columns and 10
            // fields, columns 0 to 9 are read.
            const int n = std::min<int>(GetFieldCount(kind), g->Cols());
            for (int c = 0; c < n; ++c)
                fields << g->Column(c).DataField();
        }
        const SavedQuerySplit split = SplitSavedQuery(state.QueryText[size_t(index)], fields);

        const QString oldFilter = state.Paths.SelectFilter[k];
        const QString oldOrder = state.Paths.SortOrder[k];
        state.Paths.SelectFilter[k] = split.SelectFilter;
        state.Paths.SortOrder[k] = split.SortOrder;

        slot.KeepLayout();
        if (!SelectRecords(state, slot, QString(), questions)) {
            // Refused (and reported): the kind keeps the filter and order it
            // had, and the grid shows them again.
            state.Paths.SelectFilter[k] = oldFilter;
            state.Paths.SortOrder[k] = oldOrder;
            if (!slot.Path().isEmpty())
                SelectRecords(state, slot, QString(), questions);
        }
        // This also runs after a refused query, so the counts fit the rows selected again.
        if (host.GetStats)
            host.GetStats(slot);
        else
            CountCards(state, slot, QString());
    } catch (const VbError& e) {
        if (!StoppedByUser(e))
            ShowMessage(state, QStringLiteral("SQL Error ") + QString::number(e.number()) + QLatin1Char('\r') + e.description(),
                        msgstyle::Critical);
    }
}
