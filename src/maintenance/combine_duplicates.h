#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"

#include <QString>

struct AppState;
class CommandQuestions;

// What a run of CombineDuplicateRows did.
struct CombineResult {
    int Deleted = 0;        // rows merged into the first row of their run and removed
    bool Cancelled = false; // the user pressed Cancel: the file is as it was
};

// Merges every run of consecutive rows (in the order Name, Edition, Lang)
// that agree on Name, Edition, Lang and Rarity (case ignored) into the run's
// first row: Qty (and Sideboard of a deck; Buy, Sell and Used of an
// inventory) summed, notes joined with blanks; the other rows of the run are
// deleted. The rows to delete are remembered by their bookmarks, so no row
// is ever renamed. Everything runs in one transaction: an error (a sum too
// large for its field, a missing field) or a Cancel leaves the file as it
// was. Shows the progress box while it runs. Errors are thrown as VbError.
CombineResult CombineDuplicateRows(AppState& state, const QString& path, DatabaseKind kind);

// Database > Combine Duplicates: asks for a deck or inventory file (through
// questions), runs CombineDuplicateRows on it and refreshes the grids that
// show the file; the count combined, a refusal or the error, for the window.
Outcome CombineDuplicates(AppState& state, CommandQuestions& questions);
