#pragma once

#include "search/filter_dialog_state.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct AppState;

// The sort list as stored: every entry that is not "" in brackets, joined
// by ", " ("" for no entries). An entry holding a bracket names no field
// and is left out.
QString BuildSortOrder(const QStringList& sortList);

// The filter that OK stores for a target: "WHERE " and the clauses of the
// edition, colour, quantity, spell-type, rarity, print-format and language
// groups, in that order, joined by " AND ". The print-format clause is always
// there, so the result always begins "WHERE ". Reads EditionDefs,
// LanguageDefs and Settings.CountU1AsRare from `state`.
QString BuildSelectFilter(const FilterDialogState& dialog, int16_t target, const AppState& state);

// The trade-list flags of the Buy and Sell rows: 1 for Buy, 2 for Sell,
// 3 when neither is checked.
int16_t BuildTradeListBuySell(const FilterDialogState& dialog);

// The number a quantity box stands for: its leading number, rounded half to
// even, never below 0 (and never above 32767).
int QuantityNumber(const QString& text);

// OK's storing step: SortOrder(target), in trade-list mode
// Settings.TradeListBuySell, and SelectFilter(target).
void StoreFilter(AppState& state, int16_t target, const FilterDialogState& dialog);

// Rewrites the quantity conditions that earlier versions stored with
// "= NULL" (which matches no row) into the forms written now, so that empty
// counts match "= 0" and "< n": "(Qty = NULL OR Qty = 0)" becomes
// "(Qty = 0 OR Qty IS NULL)" and "(Buy < 3 OR Buy = NULL)" becomes
// "(Buy < 3 OR Buy IS NULL)"; the print-format clause of both formats,
// '([PrintFormat] = "F" OR [PrintFormat] = "NF")', also takes the rows
// stored without a format ('... OR [PrintFormat] IS NULL)'). Any other text
// is returned unchanged.
QString UpgradeStoredFilter(const QString& filter);

// UpgradeStoredFilter applied to every stored filter of the settings
// (SelectFilter(1) to SelectFilter(5)), as read from the settings file at
// start-up.
void UpgradeStoredFilters(AppState& state);
