#pragma once

#include "app/outcome.h"

#include <QString>

struct AppState;
class CommandQuestions;

// Tools > Import Card Data: the master list, the rulings database and the
// language database made from the public card data (transfer/card_data.h).

struct CardDataRequest {
    QString Path;             // a file of the card data, or a folder of edition files
    bool OnlineOnly = false;  // sets and cards only played online are read too
};

// What an import did: the counts of its closing message.
struct CardDataImportCounts {
    int Files = 0;
    int Sets = 0;            // sets in the data
    int Added = 0;           // printings the master list did not hold
    int Updated = 0;         // printings it held (Name and Edition), given the data's fields
    int Kept = 0;            // rows of the master list the data does not hold, kept as they were
    int EditionsAdded = 0;   // user editions added
    int Rulings = 0;         // cards whose rulings the data gave
    int ForeignNames = 0;    // names in other languages written
    int ForeignCards = 0;    // cards with at least one of them
    int NotRead = 0;         // lines of the log: what was not read, and why
};

struct CardDataImportResult {
    Outcome End;
    CardDataImportCounts Counts;
    QString LogPath;  // "CardDataErr.txt" in the application folder
};

// The import of the files of the request into the master list of the master
// slot, "Rulings.Dat" and "Language.mdb" of the data folder. The three new
// files are built aside under names of their own (beside the files symbolic
// links name) and put in place together with the edition table
// (SwitchFiles, maintenance/file_switch.h: a kill between them is finished by
// the next start) only when all three are whole and the files the import
// read are still those at their names; nothing is built for a file another
// program holds open. The import is one step of the history (HistoryOf),
// which keeps the files it replaced for Undo and Redo; without a history
// they go. A printing the master list holds (Name and Edition, case ignored)
// takes the data's fields but keeps the user's Value, Misc,
// Picture and PrintFormat; a row the data does not hold stays; decks and
// inventories are not touched. Sets become the editions of the configuration
// file they name (by name, else by code) or user editions (by code), which
// get their legality bits and in-print flag from their printings. Refused
// with one message naming the file, set and card when the data is not
// readable; Cancel, a failure or a refusal leave every file as it was. What
// the data holds and the import leaves out (tokens, sets only played online,
// a later face without its first, a printing given twice, a row the file
// refuses, languages the language database has no column for) is written to
// the log, one line each with its place.
CardDataImportResult ImportCardData(AppState& state, CommandQuestions& questions, const CardDataRequest& request);

// The closing message and its question: the counts, then whether to view
// the log.
QString CardDataCompleteQuestion(const CardDataImportCounts& counts);
