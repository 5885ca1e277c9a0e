#pragma once

// The raw side of the benchmarks: SQLite and the standard library alone
// (every file of this folder includes nothing else; the test
// "bench_raw_sides" checks it). Errors are thrown as std::runtime_error.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace raw {

// A connection, closed when it goes.
class Db {
public:
    // Opens path (UTF-8) with the flags (read-only by default).
    explicit Db(const std::string& path, int flags = SQLITE_OPEN_READONLY);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    sqlite3* get() const { return db_; }
    // Runs SQL statements that return no rows.
    void exec(const std::string& sql) const;
    // The first column of the first row of a query, as an integer.
    std::int64_t scalar(const std::string& sql) const;

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement, finalized when it goes.
class Stmt {
public:
    Stmt(const Db& db, const std::string& sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return st_; }
    // Steps once: true for a row, false at the end; throws on an error.
    bool step();
    void reset();
    void bind(int n, std::string_view text);
    void bind(int n, std::int64_t value);
    void bindDouble(int n, double value);
    void bindNull(int n);
    std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
    double number(int col) const { return sqlite3_column_double(st_, col); }
    bool isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
    // The column's text (a number as SQLite writes it), valid until the next step.
    std::string_view text(int col) const;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

// ASCII case rules (the benchmarks' data is ASCII).
char upper(char c);
std::string upper(std::string_view s);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix);
bool endsWithIgnoringCase(std::string_view s, std::string_view suffix);
// Without blanks (' ') at either end.
std::string_view trimBlanks(std::string_view s);
// Without white space (' ', tab, CR, LF, VT, FF) at either end.
std::string_view trimSpace(std::string_view s);

// A card's name without a trailing " (n)" printing number ("Forest (2)" ->
// "Forest"); other parentheses stay.
std::string_view baseName(std::string_view name);

// The SQL texts of a file's schema (tables, then indexes and triggers), in
// the order they were made; sqlite_* objects left out. With skipIndex, an
// index of that name is left out.
std::vector<std::string> schemaOf(const std::string& path, const std::string& skipIndex = {});

} // namespace raw
