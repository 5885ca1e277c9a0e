#pragma once

#include "app/outcome.h"
#include "platform/dao/database.h"

#include <QString>
#include <QStringList>

struct AppState;
class CommandQuestions;

// Imports the deck list at DecPath into the deck at TargetPath (created when
// missing, appended to otherwise). Every card line is looked up in the open
// master list; comment lines and lines that name no card of the master list
// are kept in the deck's Info comments. When card lines were not found the
// closing message says so and names them ("Import incomplete"). All rows and the Info row are written
// in one transaction: an error or Cancel leaves the deck as it was. The target
// is closed wherever it is open while the import runs and shown again after.
// Returns every ending with the text the window tells ("Import complete",
// "Import incomplete", a refusal, a failure or a cancel).
Outcome ImportDeckList(AppState& state, CommandQuestions& questions, const QString& DecPath, const QString& TargetPath);

// The lines of a deck list named in the message of an import that left lines
// out; the rest are counted.
constexpr int NotFoundLinesShown = 15;

// The message of an import that left lines out: the rows added and the card
// lines not found (the first NotFoundLinesShown of them, as read, trimmed),
// and where the user finds them all.
QString DeckListIncompleteText(int added, const QStringList& notFound);

// Database > Import > Apprentice Deck: asks for the .dec file and the deck to
// create (asked through questions), then runs ImportDeckList.
Outcome ImportApprenticeDeckCommand(AppState& state, CommandQuestions& questions);

// The lines of the deck list of an open deck file: its Info title and
// comments as "// " lines (the deck's path when it has no Info row), then per
// row a main-deck line ("       4 Name") and a sideboard line ("SB:  2 Name")
// where the counts are above 0. rowsRead is the number of Cards rows read.
QStringList ApprenticeDeckLines(const DatabasePtr& db, const QString& deckPath, int* rowsRead = nullptr);

// Database > Export > Apprentice Deck: asks for the deck and the .dec file and
// writes it (an existing file is replaced only when the user says so, asked
// through questions); "Conversion complete" or why not, for the window.
Outcome ExportApprenticeDeck(AppState& state, CommandQuestions& questions);
