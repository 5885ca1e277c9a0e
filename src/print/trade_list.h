#pragma once

#include "app/outcome.h"

#include <QString>
#include <functional>

struct AppState;
class CommandQuestions;

// The query of one trade-list section: the inventory's rows with a positive
// count in CountField ("Sell" for "I Have", "Buy" for "I Want"), under the
// trade list's stored filter ("" or "WHERE ...", its condition kept whole in
// parentheses) and sort list (no ORDER BY when it is empty).
QString TradeListSql(const QString& Filter, const QString& Sort, const QString& CountField);

// The trade list of the default inventory: asks for the printer (or a text
// file, through `questions`), then for the trade list's editions, sort order
// and sections through chooseFilter (the filter dialog in trade-list mode:
// true after OK), and prints the "I Have" and "I Want" sections. A cancel in
// any dialog ends it quietly; refused without a default inventory; after a
// failure ("Error n: text", or "The trade list was not printed") what was
// printed so far is sent. The stored filter runs under the read-only SQL
// guard.
Outcome PrintTradeList(AppState& state, CommandQuestions& questions, const std::function<bool()>& chooseFilter);
