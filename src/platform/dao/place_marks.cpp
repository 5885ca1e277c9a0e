#include "platform/dao/place_marks.h"

#include "platform/dao/jet_sql.h"
#include "platform/dao/keyset_cursor.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// VM steps between two looks of the walk at its stop flag.
constexpr int kMarkWatchSteps = 1000;

// The walk's progress handler: stops its step once the flag is set.
int stopAsked(void* stop)
{
    return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

} // namespace

PlaceMarks::PlaceMarks(DaoConnection& conn, bool untrusted, const Sql& sql, int total, int stride, int groupLimit,
                       bool fromBothEnds)
    : conn_(conn), untrusted_(untrusted), total_(total), stride_(std::max(1, stride)), groupLimit_(groupLimit)
{
    walks_[1].forward = false;
    bool ready = true;
    for (Walk& w : walks_) {
        if (!w.forward && !fromBothEnds) {
            w.done = true;
            continue;
        }
        w.db = KeysetCursor::openReader(conn, untrusted, true);
        ready = ready && w.db && prepare(w, sql);
    }
    if (!ready) {
        for (Walk& w : walks_)
            finish(w);
        return;
    }
    started_ = true;
    for (Walk& w : walks_) {
        if (!w.db)
            continue;
        sqlite3_progress_handler(w.db, kMarkWatchSteps, stopAsked, &stop_);
        w.thread = std::thread([this, &w] {
            dao::SetThreadStopFlag(&stop_);
            if (untrusted_)
                dao::MarkUserQueryThread();  // its reads take room of the user's query
            run(w);
            w.done = true;
        });
    }
}

PlaceMarks::~PlaceMarks()
{
    stop();
}

void PlaceMarks::stop()
{
    stop_ = true;
    for (Walk& w : walks_) {
        if (w.thread.joinable()) {
            sqlite3_interrupt(w.db);
            w.thread.join();
        }
        finish(w);
    }
}

bool PlaceMarks::prepare(Walk& w, const Sql& sql)
{
    const QString& start = w.forward ? sql.first : sql.last;
    // A walk of a set that is sorted before its first row would sort it for
    // every mark.
    return !KeysetCursor::sortsFirst(w.db, start) && KeysetCursor::prepareOn(w.db, start, &w.start)
           && KeysetCursor::prepareOn(w.db, w.forward ? sql.next : sql.prev, &w.on)
           && KeysetCursor::prepareOn(w.db, sql.group, &w.group);
}

void PlaceMarks::finish(Walk& w)
{
    for (sqlite3_stmt** st : {&w.start, &w.on, &w.group}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (w.db)
        KeysetCursor::giveBackReader(conn_, w.db, untrusted_);
    w.db = nullptr;
    w.done = true;
}

void PlaceMarks::run(Walk& w)
{
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> key{nullptr, sqlite3_value_free};
    // Forward: the last place of the previous mark's first term; backward:
    // the rows after the first of it.
    int edge = -1;
    const int skip = stride_ - 1;
    while (!stop_.load()) {
        sqlite3_stmt* st = key ? w.on : w.start;
        if (key)
            sqlite3_bind_value(st, sqlite3_bind_parameter_index(st, ":qvkey"), key.get());
        sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":qvskip"), skip);
        const int rc = sqlite3_step(st);
        qint64 id = 0;
        if (rc == SQLITE_ROW) {
            id = sqlite3_column_int64(st, 0);
            key.reset(sqlite3_value_dup(sqlite3_column_value(st, 1)));
        }
        sqlite3_reset(st);
        // The end, a failure or a stop; a first term of Null ends it too.
        if (rc != SQLITE_ROW || !key || sqlite3_value_type(key.get()) == SQLITE_NULL)
            break;
        // Where its first term's rows begin and end.
        int n = 0;
        int in = -1;
        int groupRc = SQLITE_ROW;
        sqlite3_bind_value(w.group, sqlite3_bind_parameter_index(w.group, ":qvkey"), key.get());
        while (n <= groupLimit_ && (groupRc = sqlite3_step(w.group)) == SQLITE_ROW) {
            if (sqlite3_column_int64(w.group, 0) == id)
                in = n;
            ++n;
        }
        sqlite3_reset(w.group);
        // Too many rows to list, a failed step or the row not among them:
        // the walk ends short.
        if (n > groupLimit_ || (groupRc != SQLITE_ROW && groupRc != SQLITE_DONE) || in < 0)
            break;
        Mark m;
        m.id = id;
        m.at = edge + 1 + skip;
        // Forward: the place of its first term's last row; backward: the
        // rows after its first term's first row.
        edge = m.at + (w.forward ? n - 1 - in : in);
        if (!file(w, m))
            break;
    }
}

bool PlaceMarks::file(const Walk& w, const Mark& m)
{
    std::lock_guard lock(mutex_);
    // Up to where the other walk has come (or the set's other end).
    const std::vector<Mark>& other = w.forward ? back_ : front_;
    if (m.at >= (other.empty() ? total_ : total_ - 1 - other.back().at))
        return false;
    (w.forward ? front_ : back_).push_back(m);
    return true;
}

std::vector<PlaceMarks::Mark> PlaceMarks::marks() const
{
    std::lock_guard lock(mutex_);
    std::vector<Mark> all = front_;
    for (auto b = back_.rbegin(); b != back_.rend(); ++b)
        all.push_back(Mark{total_ - 1 - b->at, b->id});
    return all;
}
