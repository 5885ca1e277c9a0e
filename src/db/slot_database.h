#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

struct AppState;
class CommandQuestions;
class GridSlot;
class MasterList;

// A card file opened for a grid's slot or the master list, on one handle:
// the handle, its table-type Cards recordset (PrimaryKey its current index
// for every kind but Deck) and its kind.
struct SlotFile {
    DatabasePtr Db;
    RecordsetPtr Cards;
    DatabaseKind Kind = DatabaseKind::None;
};

// Opens the card file `path` for a slot (GridSlot::Open, MasterList::Open),
// or takes `opened`, the handle its kind test opened it with (of kind
// `kind`): the kind test, the upgrade of an earlier layout (closed, upgraded
// and opened again), the Cards table, the grid's order index, the print
// formats stored as codes and the key index, all on the one handle. A failure
// closes what was opened and is the outcome (a message of "" was told
// already, or there is nothing to say); what the upgrade has to say on the
// way is told through questions.
[[nodiscard]] Outcome OpenSlotFile(AppState& state, const QString& path, DatabasePtr opened, DatabaseKind kind,
                                   SlotFile& file, CommandQuestions& questions);

// The rows a grid shows once its file is opened (File > Open and the
// start-up alike): a deck in stored order and unfiltered while "Sort Deck DBs
// when loaded" is off, else the kind's filter and sort order. CountCards then
// counts the rows shown. A selection that cannot be applied is told through
// questions.
void SelectGridRecords(AppState& state, GridSlot& slot, CommandQuestions& questions);
// The cards of a grid whose file was just opened, counted (CountCards): a
// file whose rows cannot be read for it because they are damaged says so
// through questions (the count label shows it too, but the rows that cannot
// be read show blank). False when the count failed.
bool CountOpenedCards(AppState& state, GridSlot& slot, CommandQuestions& questions);

// Puts the file Path into the grid's slot (backup copy when
// Settings.AutoBackup is on); the grid's records are then selected and
// counted, and Path goes to the top of the recent-files list. A file that
// cannot be opened leaves the slot with its previous file. The outcome is the
// file's refusal or failure; when the previous file is given back, that
// failure is told through questions on the way (as are the backup copy's
// failure and a selection's) and the outcome is the previous file's
// reopening.
[[nodiscard]] Outcome LoadDatabaseFile(AppState& state, GridSlot& slot, const QString& Path, CommandQuestions& questions);
// The same for the master list (the setup's change of databases): a file
// that cannot be opened leaves the previous master list open.
[[nodiscard]] Outcome LoadDatabaseFile(AppState& state, MasterList& master, const QString& Path,
                                       CommandQuestions& questions);

// Closes Path wherever it is open (a grid, the master list, the language or
// rulings database of the data folder) and returns where that was (DBOpenFlag
// bits); the master list keeps its path so that it can be reopened. An
// engine error is told through questions and gives 0.
int16_t CloseDatabaseFile(AppState& state, const QString& Path, CommandQuestions& questions);

// Opens Path again where Flags says it was; with Flags 0 and LoadIntoActive -1
// it is loaded into the active grid. It ends the command that let the file
// go, so whatever fails is told through questions before that command tells
// its own ending.
void ReopenDatabases(AppState& state, int16_t Flags, int16_t LoadIntoActive, const QString& Path,
                     CommandQuestions& questions);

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
