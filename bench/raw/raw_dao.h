#pragma once

// The database layer's work done with SQLite alone, each statement prepared
// once (as the layer keeps its statements) on a connection of its own.

#include "raw_sqlite.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace raw {

// Look-ups by (Name, Edition) through the primary key, every column of the
// row read. Returns the rows found and the sum of their Seq.
class KeySeek {
public:
    explicit KeySeek(const std::string& path);
    std::pair<std::int64_t, std::int64_t> run(const std::vector<std::pair<std::string, std::string>>& keys);

private:
    Db db_;
    Stmt st_;
};

// The count of a set and its first 50 rows (every column read), as a grid
// opens it. names, when given, gets the first column of the rows.
class CountAndFirstRows {
public:
    CountAndFirstRows(const std::string& path, const std::string& where, const std::string& orderBy);
    std::int64_t run(std::vector<std::string>* names = nullptr);

private:
    Db db_;
    Stmt count_;
    Stmt rows_;
};

// The rowids of a card's rows by name (one indexed SELECT), then the first
// row read whole. Returns its Seq (-1 when there is none).
class SmallSet {
public:
    explicit SmallSet(const std::string& path);
    std::int64_t run(const std::string& name);

private:
    Db db_;
    Stmt ids_;
    Stmt row_;
};

// The first row of the master grid's order (Name, Color, Edition) whose
// name begins with a prefix, through the index; with position, also the
// rows before it in that order (Null colours first).
class PrefixFind {
public:
    explicit PrefixFind(const std::string& path);
    // The rowid found (0: none); *position, when given, its position.
    std::int64_t run(const std::string& prefix, std::int64_t* position = nullptr);

private:
    Db db_;
    Stmt first_;
    Stmt before_;
};

// The last row of a set in the master grid's order: the last rowids read
// backwards (as many as the layer reads of a set's end), then the row.
// Returns the last rowid.
class LastRow {
public:
    explicit LastRow(const std::string& path);
    std::int64_t run();

private:
    Db db_;
    Stmt tail_;
    Stmt row_;
};

// Every rowid of the master grid's order, in a vector (the keyset alone).
std::vector<std::int64_t> Keyset(const std::string& path);

// SELECT Count(*) of a table, prepared once.
class TableCount {
public:
    explicit TableCount(const std::string& path);
    std::int64_t run();

private:
    Db db_;
    Stmt st_;
};

// Rows added to a Cards table of invented cards in one transaction.
struct NewCard {
    std::string name, color, rarity, edition, pt, type, cost, artist, text, printFormat;
    double value = 0;
    int mana = 0, seq = 0;
};
std::int64_t AddCards(const std::string& path, const std::vector<NewCard>& cards);

} // namespace raw
