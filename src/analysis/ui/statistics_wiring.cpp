/*
 * Ties the statistics, mana curve and draw probability windows to the main window by filling its
 * callbacks and connecting a menu item. The callbacks hold only the main window's address and look
 * up the open windows anew at each call, so they cannot keep a pointer to one that has closed.
 */
#include "analysis/ui/statistics_wiring.h"

#include "analysis/statistics_report.h"
#include "analysis/ui/mana_curve_form.h"
#include "analysis/ui/probability_form.h"
#include "analysis/ui/stats_form.h"
#include "app/app_state.h"
#include "app/services.h"
#include "app/ui/ui_command_questions.h"
#include "app/ui/window_registry.h"
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"

#include <QAction>

// Searches by object name, so a form whose name has been cleared no longer counts as open.
StatsForm* OpenStatsForm(Main& main) { return main.findChild<StatsForm*>(QStringLiteral("StatsForm")); }

namespace {

// Tools > Draw Probability: the deck of the active grid, in a window beside
// the main window (one at a time).
void ShowDrawProbability(Main& main)
{
    AppState& st = main.State();
    const GridSlot& g = main.ActivePane().Slot();
    if (g.Path().isEmpty()) {
        SoundBeep(st, msgstyle::Exclamation);
        return;
    }
    if (g.Kind() != DatabaseKind::Deck) {
        ShowMessage(st, QStringLiteral("The active database is not a Deck"), msgstyle::Exclamation);
        return;
    }
    QPointer<ProbabilityForm>& open = OpenWindow<ProbabilityForm>(st);
    // The open window is closed and not reused, because it was made for the grid that was active
    // then, perhaps not this one.
    if (open)
        open->close();
    auto* form = new ProbabilityForm(st, g, &main);
    if (!form->Form_Load()) {
        delete form;
        return;
    }
    // Registered only after loading succeeded, so a form deleted above does not reach the
    // registry.
    open = form;
    form->show();
}

} // namespace

void ConnectStatistics(Main& main)
{
    Main* m = &main;
    main.OnShowStatistics = [m](GridSlot& slot) {
        AppState& st = m->State();
        if (frmManaCurve* chart = OpenManaCurveWindow(st))
            delete chart;
        // A window left from an earlier report closes before the new one opens.
        if (StatsForm* old = OpenStatsForm(*m)) {
            // Closing deletes the old form only later, from the event loop. Until then
            // OpenStatsForm could still find it by name instead of the new one, hence the cleared
            // name.
            old->setObjectName(QString());
            old->close();
        }
        auto* form = new StatsForm(st, slot, m);
        if (!form->Form_Load()) {
            delete form;
            return;
        }
        form->setWindowModality(Qt::ApplicationModal);
        form->show();
        form->raise();
    };
    main.OnGetStats = [m](GridSlot& slot) {
        AppState& st = m->State();
        TellOutcome(st, StatsOfGrid(st, slot).End);
        if (StatsForm* form = OpenStatsForm(*m))
            form->Apply(StatisticsOf(st).Panes);
    };
    main.OnShowManaCurve = [m](GridSlot& slot) { ShowManaCurveWindow(m->State(), slot, m); };
    main.IsManaCurveOpen = [m] { return OpenManaCurveWindow(m->State()) != nullptr; };
    main.OnRedrawManaCurve = [m](const GridSlot& grid, bool clear) {
        if (frmManaCurve* chart = OpenManaCurveWindow(m->State()))
            chart->Draw_Mana_Curve(grid, clear);
    };
    if (QAction* a = main.MenuItem(QStringLiteral("mnuCalcProb"))) {
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, m, [m] { ShowDrawProbability(*m); });
    }
}
