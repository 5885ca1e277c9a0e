#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

struct AppState;
class CommandQuestions;
class GridSlot;

// Opens the path held in slot 1, 2 or 3 (SlotPath) into it: checks and
// upgrades the file, selects the key index and, for a grid, makes it the
// active grid; the grid's slot tells the window of its new file (caption,
// kind, permissions). An empty path
// empties a grid slot. On failure the slot is emptied (its path "") and the
// outcome says why; what the upgrade of an earlier layout has to say on the
// way is told through questions.
[[nodiscard]] Outcome OpenSlotDatabase(AppState& state, int Slot, CommandQuestions& questions);

// The rows a grid shows once its file is opened (File > Open and the
// start-up alike): a deck in stored order and unfiltered while "Sort Deck DBs
// when loaded" is off, else the kind's filter and sort order. CountCards then
// counts the rows shown. A selection that cannot be applied is told through
// questions.
void SelectGridRecords(AppState& state, GridSlot& slot, CommandQuestions& questions);

// Puts the file Path into slot 1 to 3 (backup copy when Settings.AutoBackup is
// on); a grid's records are then selected and counted, and Path goes to the
// top of the recent-files list. A file that cannot be opened leaves the slot
// with its previous file. The outcome is the file's refusal or failure; when
// the previous file is given back, that failure is told through questions on
// the way (as are the backup copy's failure and a selection's) and the
// outcome is the previous file's reopening.
[[nodiscard]] Outcome LoadDatabaseFile(AppState& state, int Slot, const QString& Path, CommandQuestions& questions);

// Closes Path wherever it is open and returns where that was (DBOpenFlag
// bits); the master slot keeps its path so that it can be reopened. An engine
// error is told through questions and gives 0.
int16_t CloseDatabaseFile(AppState& state, const QString& Path, CommandQuestions& questions);

// Opens Path again where Flags says it was; with Flags 0 and LoadIntoActive -1
// it is loaded into the active grid. It ends the command that let the file
// go, so whatever fails is told through questions before that command tells
// its own ending.
void ReopenDatabases(AppState& state, int16_t Flags, int16_t LoadIntoActive, const QString& Path,
                     CommandQuestions& questions);

// Records the grid's last change time in the Info row of the slot's own file
// (decks and inventories changed in this run). Never reports an error.
void SaveLastUpdated(AppState& state, int Slot);

// Marks the grid's file as changed now; every command that writes its rows
// calls this, and SaveLastUpdated stores it when the file is let go.
void StampLastUpdated(AppState& state, int Slot);

// The backup copy of a file of the kind: AppDir + "DECK_BAK.MDB",
// "INV_BAK.MDB" or "MAST_BAK.MDB"; "" for other kinds.
QString BackupPathFor(const AppState& state, DatabaseKind Kind);

// Writes a standalone copy of a database file (through SQLite, never a byte
// copy), replacing an earlier copy only when the new one is complete. ""
// when it was written, else why not (the engine's or the file system's words).
QString BackupDatabaseFile(const QString& source, const QString& target);

// The toolbar buttons a grid's file of the kind enables or not (key and
// enabled): "Move Up", "Move Down", "Notes", "Statistics", "ManaCurve",
// "Filter" and "Lock"; none for no kind.
QList<QPair<QString, bool>> KindToolbarButtons(DatabaseKind kind);

// Closes the handles of a slot (its Cards table and database).
void CloseSlotHandles(AppState& state, int Slot);
