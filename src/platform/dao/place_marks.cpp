#include "platform/dao/place_marks.h"

#include "platform/dao/jet_sql.h"
#include "platform/dao/keyset_cursor.h"

#include <algorithm>
#include <memory>

namespace {

// VM steps between two looks of a walk at its stop flag.
constexpr int kMarkWatchSteps = 1000;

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
        ready = ready && w.db && prepareWalk(w, sql);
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
        const auto stopped = [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; };
        sqlite3_progress_handler(w.db, kMarkWatchSteps, stopped, &stop_);
        w.thread = std::thread([this, &w] { run(w); });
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

bool PlaceMarks::prepareWalk(Walk& w, const Sql& sql)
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
    dao::SetThreadStopFlag(&stop_);
    if (untrusted_)
        dao::MarkUserQueryThread();  // its reads take room of the user's query
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> key{nullptr, sqlite3_value_free};
    // Forward: the last place of the previous mark's first term; backward:
    // the rows after the first of it.
    int edge = -1;
    const int skip = stride_ - 1;
    while (!stop_.load()) {
        sqlite3_stmt* st = key ? w.on : w.start;
        qint64 id = 0;
        {
            if (key)
                sqlite3_bind_value(st, sqlite3_bind_parameter_index(st, ":qvkey"), key.get());
            sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":qvskip"), skip);
            const bool found = sqlite3_step(st) == SQLITE_ROW;
            if (found) {
                id = sqlite3_column_int64(st, 0);
                key.reset(sqlite3_value_dup(sqlite3_column_value(st, 1)));
            }
            sqlite3_reset(st);
            if (!found || !key || sqlite3_value_type(key.get()) == SQLITE_NULL)
                break;  // the end, a failure or a stop
        }
        // Where its first term's rows begin and end.
        int n = 0;
        int in = -1;
        sqlite3_bind_value(w.group, sqlite3_bind_parameter_index(w.group, ":qvkey"), key.get());
        while (n <= groupLimit_ && sqlite3_step(w.group) == SQLITE_ROW) {
            if (sqlite3_column_int64(w.group, 0) == id)
                in = n;
            ++n;
        }
        sqlite3_reset(w.group);
        if (in < 0 || n > groupLimit_)
            break;
        Mark m;
        m.id = id;
        m.at = edge + 1 + skip;
        if (!file(w, m))
            break;
        // Forward: the place of its first term's last row; backward: the
        // rows after its first term's first row.
        edge = m.at + (w.forward ? n - 1 - in : in);
    }
    w.done = true;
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

bool PlaceMarks::ended() const
{
    return walks_[0].done.load() && walks_[1].done.load();
}
