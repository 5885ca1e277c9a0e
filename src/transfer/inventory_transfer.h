#pragma once

#include "app/outcome.h"

#include <QString>
#include <QStringList>

struct AppState;
class CommandQuestions;

// Moving a deck's cards out of an inventory ("Deck from Inventory") or into
// one ("Deck into Inventory"). Each runs in two passes: the first reads both
// files and lists what the second could not do; the results window shows the
// list and its Finish button runs the second, which writes the inventory.
//
// Both passes match a deck row to an inventory row the same way: the first
// inventory row (in the inventory's stored order) whose Name, Edition,
// Rarity and PrintFormat equal the deck row's, compared without regard to
// case, with the deck's edition looked for under its alias (TransferEdition).
// The values are bound to the look-up, never pasted into it.

enum class TransferDirection { FromInventory = 1, IntoInventory = 2 };

// The edition code a deck row is looked for under: "TP" as "TE", "PO" as
// "P1" (case ignored); any other code as it is.
QString TransferEdition(const QString& edition);

// The label a print format has in the result lines: "Foil" for "F",
// "Non-Foil" for "NF" (case ignored); any other code is its own label.
QString PrintFormatLabel(const QString& printFormat);

// What a first pass found, for the results window.
struct TransferFindings {
    TransferDirection Direction = TransferDirection::FromInventory;
    QStringList Lines;   // one line per problem
    QString Status;      // the status text at the end of the pass
    // Done when the pass ran to its end; otherwise why it ended with nothing
    // for the results window (for the caller to tell).
    Outcome End;
};

// The first pass of "Deck from Inventory": the deck's cards that the
// inventory lacks or holds too few of (inventory rows of Qty 0 or empty do
// not count). Refused or failed instead when the pass cannot run (two files
// not a deck and an inventory, an empty deck or inventory, an old-format
// deck, a file that cannot be read).
TransferFindings PrelimExportAnalysis(AppState& state, const QString& DeckPath, const QString& InventoryPath);

// The first pass of "Deck into Inventory": the deck's cards that have no row
// in the inventory. Refused or failed as the first pass above.
TransferFindings PrelimImportAnalysis(AppState& state, const QString& DeckPath, const QString& InventoryPath);

// What a final pass did.
struct TransferOutcome {
    // Done: written and committed (with a notice when the log could not be
    // written); otherwise the refusal, failure or Cancel, nothing changed.
    // The caller tells it.
    Outcome End = Outcome::Stopped();
    bool Done() const { return End.Done(); }
    QStringList Lines;   // the cards it could not handle
    QString Status;
    QString LogPath;     // the log it wrote ("exd2in.txt" or "imd2in.txt" in the application folder)
    int RowsChanged = 0; // inventory rows changed or added
    int RowsAdded = 0;   // of those, rows added from the master list
    // The copies of the deck's rows (empty Qty as 0); of those the copies
    // moved (taken from or added to the inventory) and the copies not
    // transferred, which are the sum of the reasons below.
    int CardsInDeck = 0;
    int CardsMoved = 0;
    int CardsNotTransferred = 0;
    int CardsShort = 0;          // "Deck from Inventory": the inventory lacked them or held too few
    int CardsNotInInventory = 0; // "Deck into Inventory" answered No: the inventory lacked them
    int CardsNotInMaster = 0;    // "Deck into Inventory": the master list lacked them
    int CardsRefused = 0;        // the inventory refused their row
    int CardsIncomplete = 0;     // their deck row lacks a field the match compares
    // "Deck into Inventory": one entry a deck row whose copies were added.
    QStringList Added;
};

// What a final pass that ran did, as its closing message tells it: the
// completion text ("Import Complete" or "Export Complete"), how many of the
// deck's cards were moved and how many were not, and why.
QString TransferCompleteText(TransferDirection direction, const TransferOutcome& outcome);

// The closing question of a final pass that listed cards it could not
// handle: TransferCompleteText and whether to show the log.
QString TransferCompleteQuestion(TransferDirection direction, const TransferOutcome& outcome);

// The final pass of "Deck from Inventory": each matching inventory row loses
// the deck row's Qty (a Qty that reaches 0 is stored empty); shortfalls and
// missing cards are listed and logged. The inventory is closed where it is
// shown while the pass runs and shown there again afterwards. All changes are
// one transaction: a failure or Cancel in the progress box leaves the
// inventory as it was.
TransferOutcome FinalExportAnalysis(AppState& state, CommandQuestions& questions, const QString& DeckPath,
                                    const QString& InventoryPath);

// The final pass of "Deck into Inventory": each matching inventory row gains
// the deck row's Qty; with AddMissing, a card the inventory lacks is added
// from its master list row (the deck row's Qty, Note, LangName and Lang),
// and a card the master list lacks is listed and logged; without it, a card
// the inventory lacks is listed and logged as not added. A deck row that
// cannot be handled is listed and the pass goes on; a failure of the whole
// pass, or Cancel, leaves the inventory as it was. The log lists the cards
// added under its title, then the cards not added.
TransferOutcome FinalImportAnalysis(AppState& state, CommandQuestions& questions, const QString& DeckPath,
                                    const QString& InventoryPath, bool AddMissing);

// The text Copy to Clipboard puts there: every line followed by a CR.
QString TransferClipboardText(const QStringList& lines);
