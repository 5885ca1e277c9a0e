#pragma once

#include "platform/text/vb_error.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

struct sqlite3;

// Translates Jet SQL (a whole statement or a criteria expression) into
// SQLite SQL: "..." literals become '...', # dates # become ISO text,
// True/False become -1/0 and a comparison used as a value gives -1, &
// concatenates with Null read as "", + joins two texts, a comparison of a
// computed text ignores case, TOP n keeps the rows tied with the n-th (a
// LIMIT where that cannot be done), DISTINCTROW and "Delete * from" are
// accepted, Jet function names that clash with SQLite keywords or functions
// (Left, Right, IsNull, Date...) and the "$" forms are renamed to our
// registered functions, Format is refused by name (3085), a Like with a plain "abc*" pattern on a column
// is helped by an index range. Bracketed names are left as they are.
// Throws VbError 3075 for an unterminated literal or bracket.
QString TranslateJetSql(const QString& jetSql);

// Checks that a SQL text from a user or a file is one read-only SELECT on
// the given connection (prepared with an authorizer that denies ATTACH,
// PRAGMA, functions that load code or touch files). Throws VbError 3129
// when refused; syntax and name errors as their own numbers. Returns the
// translated SQL.
QString CheckReadOnlySelect(sqlite3* db, const QString& jetSql);

// A value as a Jet text literal: "..." with every " doubled.
QString JetQuote(const QString& value);

// The upper end of the range of texts that begin with `prefix`: every such
// text sorts at or after the prefix and below this end (also without regard
// to ASCII case), so "[Name] >= prefix AND [Name] < end" finds them by index.
QString PrefixRangeEnd(const QString& prefix);

// Escapes the Jet pattern characters of a value (* ? # [) so that a Like
// pattern built from it matches it literally: JetQuote(EscapeJetPattern(v) + "*")
// finds the names that begin with v.
QString EscapeJetPattern(const QString& value);

// Jet Like matching, as the registered like() function does it:
// * any run, ? one character, # one digit, [a-c] [!a] character classes,
// case-insensitive; % and _ are ordinary characters.
bool JetLike(const QString& pattern, const QString& text);

// Registers like() and the Jet functions (UCase, LCase, Left, Right, Mid,
// Len, Trim, LTrim, RTrim, InStr, Val, Str, CStr, CInt, CLng, Int, Abs,
// IIf, Nz, IsNull, Year, Month, Day, Date, Now, Chr, CDbl and Jet's +) on a
// connection.
void RegisterJetFunctions(sqlite3* db);

namespace dao {

// The error of a watched statement that the watch interrupted.
constexpr int QueryCanceled = vberr::QueryCanceled;

// Watches the statements that run user SQL: Begin when the first one of a
// run starts, Continue now and then while it runs (false interrupts it; the
// statement then fails with error 3059), End when the run is over. Continue
// is asked by time, not by the engine's steps: some 20 ms after the run
// begins and then every 20 ms or so, however few steps a slow row takes.
class QueryWatch {
public:
    virtual ~QueryWatch() = default;
    virtual void Begin() {}
    virtual bool Continue() = 0;
    virtual void End() {}
};

// The error of a user's query that reached a bound of the layer: a keyset
// of more rows than the limit, or a value longer than GuardedValueLimit.
constexpr int ResourceExceeded = 3035;

// The most rows the keyset of a user's query (a saved query, a filter, a
// find's set) may hold, so that one query cannot take all the memory. The
// program sets it from its settings; 0 or less brings back the default.
constexpr qint64 DefaultKeysetRowLimit = 10'000'000;
void SetKeysetRowLimit(qint64 rows);
qint64 KeysetRowLimit();
// The error for a keyset that reached the limit.
[[noreturn]] void RaiseKeysetRowLimit();

// The longest text or blob a statement of a user's query may build
// (printf('%.*c', ...), zeroblob(), replace() of a long text...), and the
// longest stored value any handle on a card file reads: a longer one is
// never loaded (the statement that would load it fails with SQLITE_TOOBIG,
// and a set reads such a value as its first LongValuePrefix bytes).
constexpr int GuardedValueLimit = 16 * 1024 * 1024;
// The most of a value a set keeps when the value is longer than the program
// uses: a stored value over GuardedValueLimit, or a text or blob a query
// builds (a computed column) over this length itself.
constexpr int LongValuePrefix = 64 * 1024;

// Whether the work on this thread should stop: asked now and then by a
// function that may loop long inside one call, where SQLite's progress
// handler cannot look. A thread with a stop flag of its own (a keyset
// reader) reads that flag; any other asks the watch while a user query runs.
bool StopRequested();
void SetThreadStopFlag(const std::atomic<bool>* flag);

// Whether this thread runs a user's query now (a user query scope is open,
// or the thread reads rows of one for a holder: MarkUserQueryThread). The
// temporary room of such statements is bounded (platform/dao/temp_room.h).
bool InUserQuery();
void MarkUserQueryThread();

// The watch of the program (nullptr: none). Not owned. It is asked on the
// thread that installs it.
void SetQueryWatch(QueryWatch* watch);
QueryWatch* CurrentQueryWatch();

// Runs work (the steps of a user's query on the connection db) so that the
// watch is asked by time however long one engine step takes: on the thread
// that asks the watch, inside a user query run, the work runs on a thread of
// its own while this one waits, asking the watch every 20 ms or so (which
// shows the progress box and gives it its turns); a stop the watch
// asks for interrupts the engine at once, and the work then fails with 3059.
// The work is guarded as it would be here (the user query scopes of this
// thread on db, its bounded temporary room); its error is thrown here.
// Anywhere else the work runs here, watched through the engine's steps.
// Whatever runs while this thread waits and uses db waits for the engine to
// finish its step.
void RunWatched(sqlite3* db, const std::function<void()>& work);
// The same for work on a connection of its own (db) that owns whatever it
// uses: a stop the watch asks for interrupts db and throws 3059 here at
// once, and the work is let go, to end on its thread (an engine step may
// take long to end: a sort writing its temporary files).
void RunWatchedLettingGo(sqlite3* db, const std::function<void()>& work);

// While it lives, statements prepared on the connection by this thread pass
// the read-only guard's authorizer and statements run on it are watched.
// Scopes nest; with on == false it does nothing.
// The guard sees a statement only while SQLite prepares it: a statement
// prepared outside every scope and stepped inside one is not checked again,
// so every statement made from a user's text is prepared inside its scope
// (DaoConnection::cached keeps those apart from the program's own).
class UserQueryScope {
public:
    UserQueryScope(sqlite3* db, bool on);
    ~UserQueryScope();
    UserQueryScope(const UserQueryScope&) = delete;
    UserQueryScope& operator=(const UserQueryScope&) = delete;

private:
    sqlite3* db_ = nullptr;
    bool swaps_ = false;  // the connection has no installed guard: set and removed here
    int lengthBefore_ = -1;  // the connection's value limit before the outermost scope
};

// Lifts the user query scope of a connection (if it has one) while the
// layer runs statements of its own on it (schema reads, its own pragmas).
class LayerStatementScope {
public:
    explicit LayerStatementScope(sqlite3* db);
    ~LayerStatementScope();
    LayerStatementScope(const LayerStatementScope&) = delete;
    LayerStatementScope& operator=(const LayerStatementScope&) = delete;

private:
    sqlite3* db_ = nullptr;
    bool swaps_ = false;
};

// Whether a statement this thread prepares on the connection now is checked
// by the guard (a user query scope is open and no layer statement scope
// lifts it).
bool UnderGuard(sqlite3* db);

// Puts the guard's authorizer on a connection for its whole life, answering
// as the scopes of the preparing thread say (UnderGuard), so that opening and
// closing a scope leaves the authorizer alone: setting one makes SQLite
// prepare every statement of the connection again. A connection without it
// gets the authorizer set and removed by each outermost scope. ForgetGuard
// before the connection closes.
void InstallGuard(sqlite3* db);
void ForgetGuard(sqlite3* db);

// Throws VbError 3129 when a translated SQL text names a pragma table
// function or another reader of the file's pages (which the authorizer
// cannot be relied on to see).
void RefuseFileReaders(const QString& translatedSql);

// Puts the guard's authorizer and the watch on a connection for good (a
// connection of its own that only ever runs user SQL).
void GuardConnection(sqlite3* db);

} // namespace dao
