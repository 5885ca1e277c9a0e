#pragma once

#include "app/database_kinds.h"
#include <QString>
#include <cstdint>

#include "platform/dao/database.h"

struct AppState;
class CommandQuestions;
class GridSlot;

// Sets the query of the grid slot's data control from the kind's filter and sort
// order and Condition ("" for none) and refreshes it. A query that the engine
// refuses is told through questions; the grid then shows every row of the
// file, which stays loaded, and the stored filter and sort order are kept.
// True when the selection was applied as asked.
bool SelectRecords(AppState& state, GridSlot& slot, const QString& Condition, CommandQuestions& questions);

// Counts the cards the selection of the grid slot holds (rows of master and
// language files, the sum of Qty of decks and inventories) into the slot's
// count (GridSlot::Count) and has the grid's slot show it with the deck's
// sideboard total, worked out again on the slot's handle. A count or a
// sideboard total that fails is shown as an error. True when both succeeded. Right after
// SelectRecords the rows of a master or language file are not counted again:
// the grid's dynaset counted them (unless the file changed since).
bool CountCards(AppState& state, GridSlot& slot, const QString& Condition);

// The card count of a grid's record source (a table name or a SELECT from the
// user, run read-only under the query guard) on its open file, at least 0.
// Throws the engine's error when the query fails.
int32_t CountRecordSource(const DatabasePtr& db, DatabaseKind Kind, const QString& RecordSource);

// Puts Path at the top of the recent-files list (never the master list's path).
void AddRecentFile(AppState& state, const QString& Path);
