#pragma once

// Whole-file work done with SQLite alone: the statistics of an inventory,
// the whole-database text export and import of a master list, a copy of a
// card file onto a new file, a table scan.

#include <cstdint>
#include <string>
#include <vector>

namespace raw {

// What the statistics of an inventory count (money in ten-thousandths).
struct InventoryTotals {
    std::int64_t copies = 0, records = 0, worth = 0;
    std::int64_t buy = 0, sell = 0, used = 0, buyWorth = 0, sellWorth = 0;
    std::int64_t red = 0, black = 0, white = 0, blue = 0, green = 0, gold = 0, lands = 0, artifacts = 0;
    std::int64_t creatures = 0, spells = 0, rares = 0, uncommons = 0, commons = 0, foils = 0, nonFoils = 0;
    std::int64_t manaSources = 0, nonManaLands = 0;
    // Copies per edition of the table given (by its position there).
    std::vector<std::int64_t> editions;
};

// The statistics of every row of the inventory at path: copies by colour,
// type, rarity, finish and edition (editionCodes: the edition table's codes,
// the first of equal codes counting), its worth and trade columns.
InventoryTotals InventoryStats(const std::string& path, const std::vector<std::string>& editionCodes);

// Writes the rows of the master list at path (stored order) as a
// whole-database text file at target: the header line, then per row the
// fields in the text order, joined by ",", text fields between double quotes
// (a quote doubled), numbers bare (a real number with at most four decimals,
// no trailing zeros), Null empty, lines ending in CR LF. Returns the rows.
std::int64_t ExportMasterText(const std::string& path, const std::string& target);

// Reads a whole-database master text file into a new file at target made
// with the schema statements given, as a competent user of SQLite writes it:
// the text read through a buffer of a fixed size, each value bound where it
// stands in the buffer (no copy), every row in one transaction, the indexes
// made after the rows (in the order given), SQLite's default page cache. A
// text value longer than its column's TEXT(n) is cut to n characters, a
// number stored as a number (Value rounded to four decimals), an empty
// PrintFormat stored as "NF". Returns the rows added.
std::int64_t ImportMasterText(const std::string& textPath, const std::string& target, const std::vector<std::string>& schema);

// A new file at target made a copy of the whole file at source by the
// engine (its backup, in one step). Returns the rows of its Cards table.
std::int64_t CopyCardFile(const std::string& source, const std::string& target);

// Runs a query to its end on the file at path; returns the rows it gave and
// the sum of their first column.
struct ScanResult {
    std::int64_t rows = 0;
    std::int64_t sum = 0;
};
ScanResult Scan(const std::string& path, const std::string& sql);

} // namespace raw
