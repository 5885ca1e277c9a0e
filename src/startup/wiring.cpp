#include "startup/wiring.h"

#include "analysis/ui/sealed_wiring.h"
#include "analysis/ui/statistics_wiring.h"
#include "app/app_state.h"
#include "app/first_start.h"
#include "app/settings_file.h"
#include "cardview/ui/card_view_wiring.h"
#include "history/ui/undo_commands.h"
#include "maintenance/ui/maintenance_wiring.h"
#include "mainwin/ui/main_window.h"
#include "options/ui/options_wiring.h"
#include "playtest/ui/playtest_wiring.h"
#include "print/ui/print_wiring.h"
#include "print/ui/trade_list_wiring.h"
#include "search/filter_grammar.h"
#include "startup/event_boundary.h"
#include "startup/loadfrm.h"
#include "maintenance/file_switch.h"
#include "transfer/ui/transfer_wiring.h"

void ConnectSubsystems(Main& main)
{
    ConnectCardViewWindows(main);
    ConnectStatistics(main);
    ConnectSealedDeck(main);
    ConnectPrinting(main);
    ConnectTradeListAndRulings(main);
    ConnectTransferCommands(main);
    ConnectPlayTestWindow(main);
    ConnectOptions(main);
    ConnectMaintenance(main);
    ConnectHistory(main);
}

void LoadSettings(AppState& state)
{
    LoadINIFile(state);
    UpgradeStoredFilters(state);
    // An import of card data (or its Undo or Redo) cut short between its
    // files is finished before any of them is opened.
    const Outcome finished = FinishFileSwitch(state);
    if (finished.ToTell())
        state.StartupMessages.append({finished.Reason, finished.Style});
}

std::unique_ptr<Main> StartProgram(AppState& state, SingleInstance* guard, const StartOptions& options)
{
    Loadfrm loadfrm(state);
    if (options.CopyShippedData) {
        auto copy = std::make_shared<ShippedDataCopy>();
        loadfrm.FirstStart = [copy](AppState& s, ShippedPart part) { copy->Run(s, part); };
    }
    loadfrm.OnStep = options.OnStep;
    if (options.ShowStartWindowAfterMs >= 0)
        loadfrm.ShowAfterMs = options.ShowStartWindowAfterMs;
    std::unique_ptr<Main> main = loadfrm.Form_Load(guard);
    // From here on a failure that escapes a command is the command's error,
    // shown and traced; the program goes on.
    if (main)
        new EventBoundary(state, main.get());
    return main;
}
