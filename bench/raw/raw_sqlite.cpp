/*
 * Wraps an SQLite connection and a prepared statement so that both are released when they leave
 * scope, and turns SQLite's error codes into exceptions that carry its message. A statement is
 * bound, stepped until it gives false, and reset before it is bound again; the results of binding
 * and resetting are not looked at. The rest is ASCII matching that ignores case, trimming, and the
 * reading of a schema through those two types.
 */
#include "raw_sqlite.h"

#include <stdexcept>

namespace raw {

namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what)
{
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

} // namespace

Db::Db(const std::string& path, int flags)
{
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied first, since it
        // belongs to the connection, and the handle is closed by hand because no destructor runs
        // when the constructor throws.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        throw std::runtime_error("open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 5000);
}

Db::~Db()
{
    sqlite3_close_v2(db_);
}

void Db::exec(const std::string& sql) const
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is SQLite's own allocation, so it is copied and freed before the throw.
        const std::string why = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(sql.substr(0, 80) + ": " + why);
    }
}

std::int64_t Db::scalar(const std::string& sql) const
{
    Stmt st(*this, sql);
    return st.step() ? st.integer(0) : 0;
}

Stmt::Stmt(const Db& db, const std::string& sql) : db_(db.get())
{
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st_, nullptr) != SQLITE_OK)
        fail(db_, "prepare " + sql.substr(0, 80));
}

Stmt::~Stmt()
{
    sqlite3_finalize(st_);
}

bool Stmt::step()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(db_, "step");
}

void Stmt::reset()
{
    sqlite3_reset(st_);
}

void Stmt::bind(int n, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go before the step.
    sqlite3_bind_text(st_, n, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

void Stmt::bind(int n, std::int64_t value)
{
    sqlite3_bind_int64(st_, n, value);
}

void Stmt::bindDouble(int n, double value)
{
    sqlite3_bind_double(st_, n, value);
}

void Stmt::bindNull(int n)
{
    sqlite3_bind_null(st_, n);
}

std::string_view Stmt::text(int col) const
{
    const unsigned char* t = sqlite3_column_text(st_, col);
    // The byte count is asked for after the text, whose conversion can change it. NULL comes back
    // as an empty view.
    return t ? std::string_view(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st_, col))) : std::string_view();
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = upper(c);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool endsWithIgnoringCase(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && equalsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view trimSpace(std::string_view s)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view baseName(std::string_view name)
{
    name = trimBlanks(name);
    if (name.empty() || name.back() != ')')
        return name;
    const size_t open = name.rfind('(');
    // For "Forest (2)" open is 7, with a blank before it and a digit after it. "(2)" alone and
    // "Forest ()" fail here and stay whole.
    if (open == std::string_view::npos || open < 1 || name[open - 1] != ' ' || open + 2 >= name.size())
        return name;
    for (size_t i = open + 1; i + 1 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return name;
    return trimBlanks(name.substr(0, open));
}

std::vector<std::string> schemaOf(const std::string& path, const std::string& skipIndex)
{
    Db db(path);
    // The escape makes the underscore literal. Tables sort first because indexes and triggers need
    // them. Automatic indexes have no SQL text and drop out.
    Stmt st(db, "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite!_%' ESCAPE '!' "
                "ORDER BY type <> 'table', rowid");
    std::vector<std::string> out;
    while (st.step())
        if (!(st.text(0) == "index" && !skipIndex.empty() && equalsIgnoringCase(st.text(1), skipIndex)))
            out.emplace_back(st.text(2));
    return out;
}

} // namespace raw
