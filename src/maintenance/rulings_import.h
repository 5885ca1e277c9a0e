#pragma once

#include "app/outcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct AppState;
class CommandQuestions;

// Whether a (fixed) entry name of the rulings file is a card of the master list.
using RulingsCardLookup = std::function<bool(const QString& name)>;

// The look-up through the master list's Cards table (slot 3): the first row
// whose key is at least the name, accepted when its base name is the name
// (case ignored).
RulingsCardLookup MasterListLookup(AppState& state);

// What building a rulings database from a rulings text did.
struct RulingsBuild {
    int Stored = 0;          // rows written
    QStringList Problems;    // entries not stored, one line each with its line number
    bool Cancelled = false;  // the user pressed Cancel: nothing was committed
};

// Writes the rulings of every entry of the text whose card the look-up finds
// into the Rulings table of the (new, empty) rulings database at path, in one
// transaction, with the progress text "Importing... #" and Cancel. An entry
// whose card is missing, whose body has no ruling items, or whose name was
// stored already is passed over and listed in Problems. Errors are thrown as
// VbError (the transaction is then rolled back).
RulingsBuild BuildRulingsDatabase(AppState& state, const QByteArray& text, const QString& path,
                                  const RulingsCardLookup& cardFound);

// Tools > Import Rulings (after its question): asks for the rulings text
// file (through questions) and rebuilds "Rulings.Dat" of the data folder from it. The new file is
// built under a temporary name and put in place of the old one in one step
// only when the run completes; a Cancel or a failure leaves the old file. A
// file whose header is never closed is refused before anything changes. The
// rulings database is open again afterwards on every path. Entries that were
// not stored are listed in one report with the completion message, which is
// returned for the window to tell (as is a refusal or failure).
Outcome UpdateRulings(AppState& state, CommandQuestions& questions);

// Tools > Import Rulings: asks whether to update and runs UpdateRulings.
Outcome ImportRulingsCommand(AppState& state, CommandQuestions& questions);
