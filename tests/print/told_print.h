#pragma once

#include "app/ui/ui_command_questions.h"
#include "print/card_list_print_command.h"
#include "print/card_list_printout.h"
#include "print/proxy_print.h"
#include "print/rulings_report.h"
#include "print/trade_list.h"
#include "support/grid_numbers.h"

// The printing commands run as the window that starts them runs them (a
// grid named by its number, 1 top or 2 bottom): their
// questions and choosers through the state's UiServices, how they ended told
// when they return.
namespace toldprint {

inline void TradeList(AppState& state, const std::function<bool()>& chooseFilter)
{
    RunAndTell(state, [&](CommandQuestions& q) { return PrintTradeList(state, q, chooseFilter); });
}

inline void Rulings(AppState& state)
{
    RunAndTell(state, [&](CommandQuestions& q) { return PrintRulings(state, q); });
}

inline void CardList(AppState& state, int grid, const PrintFormatType& format, Printer* device)
{
    RunAndTell(state, [&](CommandQuestions& q) {
        return PrintCardList(state, q, SlotOfGrid(state, grid), QString(), QString(), 0, format, device, nullptr);
    });
}

inline void StartCardList(AppState& state, int16_t grid, CardListPrintHost& host)
{
    RunAndTell(state, [&](CommandQuestions& q) { return StartCardListPrint(state, q, SlotOfGrid(state, grid), host); });
}

// True when the cards went to the printer.
inline bool Proxy(AppState& state, const ProxyPrintRequest& request)
{
    UiCommandQuestions questions(state);
    const ProxyPrinted printed = PrintProxy(state, questions, request);
    TellOutcome(state, printed.End);
    return printed.Sent;
}

} // namespace toldprint
