#pragma once

// Bringing card lists in, done with SQLite alone: a deck list imported into
// a deck, a generic price list merged into a card file, a rulings text file
// made into a new rulings file, and a deck's cards read for the
// draw-probability window.

#include "raw_sqlite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace raw {

// The master list's look-ups of a deck-list import, prepared once.
class DeckListImport {
public:
    explicit DeckListImport(const std::string& masterPath);
    // Checks that the file at deckPath is a deck (its Cards columns), reads
    // the deck list at decPath ("4 Name", "4 Name  CODE", "SB: 4 Name"
    // lines), looks each card up (the exact name and edition, else the next
    // entry from them, else the first entry of the name) and adds the cards
    // found to the deck, and the new deck's Info row (the list's name, the
    // lines naming no card), in one transaction; then opens the deck as a
    // grid shows it (its kind checked again, its cards and sideboard
    // counted). Returns the rows added.
    std::int64_t run(const std::string& decPath, const std::string& deckPath);

private:
    Db master_;
    Stmt eq_;
    Stmt ge2_;
    Stmt ge1_;
};

// Merges a generic price list ("Name  0.25" lines) into the card file open
// here: each line's rows (the name or a " (n)" printing of it) get the
// price as Value; a line that matches nothing is logged by name in logPath.
// One transaction. Returns the rows updated.
class PriceMerge {
public:
    explicit PriceMerge(const std::string& path);
    std::int64_t run(const std::string& listPath, const std::string& logPath);

private:
    Db db_;
    Stmt find_;
    Stmt update_;
};

// Makes a rulings file from a rulings text file: a new file at temp with the
// schema statements given, one row per entry whose card the master list
// holds (its name or a " (n)" printing of it, looked up through the index),
// in one transaction; then temp takes target's place. Returns the rows stored.
class RulingsImport {
public:
    explicit RulingsImport(const std::string& masterPath);
    std::int64_t run(const std::string& textPath, const std::string& temp, const std::string& target,
                     const std::vector<std::string>& schema);

private:
    Db master_;
    Stmt seek_;
};

// A deck's main-deck cards as the draw-probability window lists them: per
// card name (without a " (n)" printing number), the copies not in the
// sideboard, in the order first met.
struct DeckCard {
    std::string name;
    std::int64_t count = 0;
};
std::vector<DeckCard> LoadDeck(const std::string& path);

} // namespace raw
