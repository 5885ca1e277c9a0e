#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// One use of a prepared statement. When the scope ends, on every path, the
// statement is reset (a cached statement the connection keeps) or finalized
// (one prepared for this use only), so it never keeps reading the file. A
// step that fails ends the statement and raises the engine's error number.
//
//     StatementScope s(conn->db(), conn->cached(sql), conn->path());
//     DaoConnection::bindValues(s.get(), values);
//     while (s.Step())
//         ... read s.get() ...
class StatementScope {
public:
    enum class End { Reset, Finalize };

    StatementScope(sqlite3* db, sqlite3_stmt* st, QString path = {}, End end = End::Reset);
    ~StatementScope();
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;

    sqlite3_stmt* get() const { return st_; }
    // True for a row, false when the statement is done. Any other result
    // ends the statement and throws the engine's error.
    bool Step();
    // The same for a statement that reads stored values: a row holding one
    // longer than the handle loads (SQLITE_TOOBIG) answers TooLong, with the
    // statement ended, instead of throwing, so the caller reads it another way.
    enum class Stepped { Row, Done, TooLong };
    Stepped StepOrTooLong();
    // Ends the statement's read of the file now; it can be stepped again.
    void Reset();
    // Ends the statement and throws the engine's error for a failed call
    // (rc is the result of the call).
    [[noreturn]] void Fail(int rc);

private:
    void end();

    sqlite3* db_;
    sqlite3_stmt* st_;
    QString path_;
    End end_;
};
