#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class RandomSource;
class Recordset;

// One copy of a card of a deck, as the statistics window's deck tools hold it.
struct DeckCopy {
    QString BaseName;        // CardBaseName of the row's Name
    bool InSideboard = false; // one of the row's Sideboard copies
    QString MasterTourney;   // the master list's Tourney text of the row's name and edition
};

// The Tourney text of a card (full name, edition) in the master list; "" when absent.
using TourneyLookup = std::function<QString(const QString& name, const QString& edition)>;

// The deck's rows walked in table order, one entry per copy: a row of Qty n
// and Sideboard s gives n copies of which the first min(s, n) sit in the
// sideboard (Qty counts every copy, Sideboard those in the sideboard). Rows
// with Qty of 0 or less give nothing. Throws VbError for a missing field.
std::vector<DeckCopy> LoadDeckCopies(Recordset& cards, const TourneyLookup& tourney);

// The main-deck copies (those not in the sideboard) by base name, in copy order.
QStringList LibraryNames(const std::vector<DeckCopy>& copies);

// A random order by sort keys: every entry gets a key of 100 to 999 from
// the generator (a blank, then the three digits, in front of it) and the
// keyed entries are sorted by their whole text without regard to case, equal
// texts keeping their order. Returns the keyed lines in the new order.
QStringList SortKeyShuffle(const QStringList& entries, RandomSource& random);
// The entry of a keyed line (the text after the four-character key).
QString WithoutSortKey(const QString& keyedLine);

// The cards of a starting hand: the first seven of the shuffled library, or
// all of them when it holds fewer.
int StartingHandSize(int librarySize);

// One card name the deck needs and how many copies of it.
struct DeckNeed {
    QString Name;
    int64_t Qty = 0;
};

// The deck's copies summed by base name (compared with case), in the order
// of first appearance; Qty is each row's whole quantity. Throws VbError for
// a missing field.
std::vector<DeckNeed> SumDeckByName(Recordset& cards);

// What the inventory holds of one name: the rows whose base name equals it.
struct InventoryHolding {
    int64_t Have = 0;
    int64_t Buy = 0;
    int64_t Used = 0;
};
using InventoryLookup = std::function<InventoryHolding(const QString& baseName)>;

// The lines of the inventory check after "Inventory Check:": one "Need "
// line per short name, then the closing line.
QStringList InventoryCheckLines(const std::vector<DeckNeed>& needs, const InventoryLookup& inventory);

// What an inventory file's Cards rows hold of a base name: the rows whose
// Name begins with the name (matched as written, no pattern characters) and
// whose base name equals it exactly.
InventoryHolding InventoryHoldingOf(class Database& inventory, const QString& baseName);
