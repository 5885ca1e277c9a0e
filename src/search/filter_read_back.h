#pragma once

#include "search/filter_dialog_state.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct AppState;

// Reads a target's stored filter, sort list and (in trade-list mode) the
// trade-list flags back into the dialog's controls, as the dialog does when
// it opens. A filter that OK stored reads back to the same choice in every
// group (a spell-type choice with nothing selected reads back as everything
// selected, since no type condition was written for it). Parts that are not
// recognised leave their group fully chosen or as far as their markers are
// found. `sortOrder` should already hold the default of DefaultSortOrder
// when it was "". Reads EditionDefs and LanguageDefs from `state`.
FilterDialogState ReadBackFilter(int16_t target, const QString& selectFilter, const QString& sortOrder,
                                 int16_t tradeListBuySell, const AppState& state);

// The same for the strings that `state` holds for the target.
FilterDialogState ReadBackFilter(int16_t target, const AppState& state);

// The entries of a stored sort list, at most maxFields of them: the list is
// split at its commas, each entry trimmed of blanks and its enclosing
// brackets dropped; empty entries are left out.
QStringList SplitSortOrder(const QString& sortOrder, int maxFields);

// The sort list a target gets when it has none: "[Name]" followed by the
// fields of the active grid's first columns (18 for decks, none for
// language files, 17 otherwise) in column order, except Text, Name and
// Flavor. `columnFields` holds the data field of each grid column by index
// (empty when the grid shows no database).
QString DefaultSortOrder(int16_t target, const QStringList& columnFields);

// The sort list that Reset puts into the dialog for a target.
QString ResetSortText(int16_t target);

// Reset: every group fully chosen (also the disabled lists), the quantity
// rows unchecked (their operators, numbers and joining words kept), the
// quick edition choice kept, the sort list refilled from ResetSortText.
void ResetFilterDialog(FilterDialogState& dialog, int16_t target, const AppState& state);

// A quick edition choice OptFilterBy(option): 0 none, 1 Type II (bit 2),
// 2 Type I (bit 1), 3 Extended (bit 4), 4 in print, 5 all.
void ApplyQuickEditionChoice(FilterDialogState& dialog, int16_t option, const AppState& state);

// The next caption of an operator button: "<" -> "=" -> ">" -> "<".
QString NextQtyOperator(const QString& caption);
// The next caption of a joining-word button: "and" -> "or", anything else -> "and".
QString NextAndOrWord(const QString& caption);

// The dialog's caption for a target.
QString FilterDialogCaption(int16_t target);
