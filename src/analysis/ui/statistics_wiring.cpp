#include "analysis/ui/statistics_wiring.h"

#include "analysis/statistics_report.h"
#include "analysis/ui/stats_form.h"
#include "app/app_state.h"
#include "mainwin/ui/main_window.h"

StatsForm* OpenStatsForm(Main& main) { return main.findChild<StatsForm*>(QStringLiteral("StatsForm")); }

void ConnectStatistics(Main& main)
{
    Main* m = &main;
    main.OnShowStatistics = [m] {
        AppState& st = m->State();
        // A window left from an earlier report closes before the new one opens.
        if (StatsForm* old = OpenStatsForm(*m)) {
            old->setObjectName(QString());
            old->close();
        }
        if (GetStats(st) == 0)
            return;
        auto* form = new StatsForm(m);
        form->Apply(st.Statistics.Panes);
        form->show();
        form->raise();
    };
    main.OnGetStats = [m] {
        AppState& st = m->State();
        GetStats(st);
        if (StatsForm* form = OpenStatsForm(*m))
            form->Apply(st.Statistics.Panes);
    };
}
