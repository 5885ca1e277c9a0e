#pragma once

#include "app/command_questions.h"
#include "app/database_kinds.h"
#include "app/outcome.h"
#include <QString>
#include <QStringList>
#include <cstdint>

struct AppState;
class CommandQuestions;

// Saving the sealed pool, and the inventory copy packs are drawn from.

// One line of the sealed-deck list as the save reads it, split at its TABs:
// the name (second field), the slot letter (third) and the edition code
// (fourth, whole). "(no more cards!)", empty lines and lines without a name
// are not Valid.
struct SealedSaveLine {
    bool Valid = false;
    QString Name;
    QString Slot;
    QString Edition;
};
SealedSaveLine ReadSealedSaveLine(const QString& line);

// "Save as Deck" (Kind Deck) and "Save as Inv" (Kind Inventory): asks for
// the target ("sealed" proposed), then SaveSealedPoolTo.
RowsOutcome SaveSealedPool(AppState& state, CommandQuestions& questions, const QStringList& lines, DatabaseKind Kind);

// Adds one row (Qty 1) per card line to the deck or inventory at `path`,
// created when missing (built under a temporary name beside it and put in
// place only when complete), each completed from the master list row of its
// name, or else of its name with " (1)", and stored under its base name; the
// cards not there are passed over and named together in the outcome's
// notice. The master list itself and a file of the other kind are refused. The file is released from the grids and the
// master slot while it is written and given back on every path; after a
// save it is shown where it was, or in the active grid. All rows go in one
// transaction, rolled back when the save fails. Returns the rows added (-1
// when refused or failed) and the outcome for the window to tell.
RowsOutcome SaveSealedPoolTo(AppState& state, CommandQuestions& questions, const QStringList& lines, DatabaseKind Kind,
                             const QString& path);

// Makes the temporary inventory copy (SealedTempInventoryPath) of the
// default inventory, replacing an older copy: a new inventory with the same
// rows. After a failure no copy is left and the outcome says why (a failure
// to create the file was told as it happened and ends as Cancelled).
Outcome CopyInventory(AppState& state);
