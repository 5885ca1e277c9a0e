#include "platform/dao/place_marks.h"

#include "platform/dao/jet_sql.h"
#include "platform/dao/keyset_cursor.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace {

// VM steps between two looks of a walk at its stop flag.
constexpr int kMarkWatchSteps = 1000;

// A walk's progress handler: stops its step once the flag is set.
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
        sqlite3_progress_handler(w.db, kMarkWatchSteps, stopAsked, &stop_);
        w.thread = std::thread([this, &w] { runOnOwnThread(w); });
    }
}

PlaceMarks::PlaceMarks(DaoConnection& conn, bool untrusted, int stride, int groupLimit)
    : conn_(conn), untrusted_(untrusted), counting_(true), total_(-1), stride_(std::max(1, stride)),
      groupLimit_(groupLimit)
{
    walks_[1].forward = false;
}

std::shared_ptr<PlaceMarks> PlaceMarks::countByWalks(DaoConnection& conn, bool untrusted, sqlite3* front,
                                                     sqlite3* back, const Sql& sql, int stride, int groupLimit,
                                                     qint64* count)
{
    std::shared_ptr<PlaceMarks> m(new PlaceMarks(conn, untrusted, stride, groupLimit));
    Walk& f = m->walks_[0];
    Walk& b = m->walks_[1];
    f.db = front;
    b.db = back;
    if (untrusted)
        dao::GuardConnection(back);
    // The backward walk stops at the flag (see finish).
    sqlite3_progress_handler(back, kMarkWatchSteps, stopAsked, &m->stop_);
    bool ok = true;
    for (Walk* w : {&f, &b})
        ok = ok && m->prepareWalk(*w, sql) && KeysetCursor::prepareOn(w->db, sql.order, &w->order);
    if (ok) {
        b.thread = std::thread([&m, &b] { m->runOnOwnThread(b); });
        m->run(f);
        if (f.failed) {
            m->stop_ = true;
            sqlite3_interrupt(back);
        }
        b.thread.join();
        ok = !f.failed && !b.failed && (f.marked || b.marked);
    }
    const qint64 between = ok ? m->rowsBetween(sql) : -1;
    for (Walk* w : {&f, &b})
        m->finish(*w);
    if (between < 0)
        return nullptr;
    *count = f.edge + 1 + between + b.edge + 1;
    m->total_ = int(std::min<qint64>(*count, std::numeric_limits<int>::max()));
    return m;
}

qint64 PlaceMarks::rowsBetween(const Sql& sql)
{
    const Walk& f = walks_[0];
    const Walk& b = walks_[1];
    const QString& text = f.marked ? (b.marked ? sql.between : sql.toEnd) : sql.fromStart;
    sqlite3_stmt* st = nullptr;
    if (!KeysetCursor::prepareOn(f.db, text, &st))
        return -1;
    if (f.marked)
        sqlite3_bind_value(st, sqlite3_bind_parameter_index(st, ":qvfrom"), f.lastKey);
    if (b.marked)
        sqlite3_bind_value(st, sqlite3_bind_parameter_index(st, ":qvto"), b.lastKey);
    sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, ":qvlimit"), -1);  // no limit
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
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
    for (sqlite3_stmt** st : {&w.start, &w.on, &w.group, &w.order}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    sqlite3_value_free(std::exchange(w.lastKey, nullptr));
    if (w.db && counting_ && !w.forward)
        sqlite3_progress_handler(w.db, 0, nullptr, nullptr);  // (its flag goes with this)
    if (w.db && !counting_)
        KeysetCursor::giveBackReader(conn_, w.db, untrusted_);
    w.db = nullptr;
    w.done = true;
}

void PlaceMarks::runOnOwnThread(Walk& w)
{
    dao::SetThreadStopFlag(&stop_);
    if (untrusted_)
        dao::MarkUserQueryThread();  // its reads take room of the user's query
    run(w);
}

void PlaceMarks::run(Walk& w)
{
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> key{nullptr, sqlite3_value_free};
    // Forward: the last place of the previous mark's first term; backward:
    // the rows after the first of it.
    int edge = -1;
    const int skip = stride_ - 1;
    // A step that ends in anything but the end of its rows failed (a damaged
    // page, a stop): what it did not read is not the set's end.
    const auto ended = [&w](int rc) {
        if (rc != SQLITE_DONE)
            w.failed = true;
    };
    while (!stop_.load()) {
        sqlite3_stmt* st = key ? w.on : w.start;
        qint64 id = 0;
        {
            if (key)
                sqlite3_bind_value(st, sqlite3_bind_parameter_index(st, ":qvkey"), key.get());
            sqlite3_bind_int(st, sqlite3_bind_parameter_index(st, ":qvskip"), skip);
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                id = sqlite3_column_int64(st, 0);
                key.reset(sqlite3_value_dup(sqlite3_column_value(st, 1)));
            }
            sqlite3_reset(st);
            if (rc != SQLITE_ROW) {
                ended(rc);  // the end, a failure or a stop
                break;
            }
            if (!key || sqlite3_value_type(key.get()) == SQLITE_NULL) {
                w.failed = true;
                break;
            }
        }
        // Where its first term's rows begin and end.
        int n = 0;
        int in = -1;
        int rc = SQLITE_ROW;
        sqlite3_bind_value(w.group, sqlite3_bind_parameter_index(w.group, ":qvkey"), key.get());
        while (n <= groupLimit_ && (rc = sqlite3_step(w.group)) == SQLITE_ROW) {
            if (sqlite3_column_int64(w.group, 0) == id)
                in = n;
            ++n;
        }
        sqlite3_reset(w.group);
        if (rc != SQLITE_ROW) {
            ended(rc);
            if (w.failed)
                break;
        }
        if (n > groupLimit_)
            break;  // too many rows to list: the walk ends short
        if (in < 0) {
            w.failed = true;
            break;
        }
        Mark m;
        m.id = id;
        m.at = edge + 1 + skip;
        // Forward: the place of its first term's last row; backward: the
        // rows after its first term's first row.
        edge = m.at + (w.forward ? n - 1 - in : in);
        if (!file(w, m, key.get(), edge))
            break;
    }
    w.done = true;
}

bool PlaceMarks::shortOfOther(Walk& w, sqlite3_value* key)
{
    const Walk& other = walks_[w.forward ? 1 : 0];
    if (!other.marked)
        return true;
    // The other's last first term comes after this one (forward), before it
    // (backward).
    sqlite3_bind_int64(w.order, sqlite3_bind_parameter_index(w.order, ":qvid"), other.lastId);
    sqlite3_bind_value(w.order, sqlite3_bind_parameter_index(w.order, ":qvkey"), key);
    const int rc = sqlite3_step(w.order);
    const bool shortOf = rc == SQLITE_ROW && sqlite3_column_int(w.order, w.forward ? 0 : 1) != 0;
    if (rc != SQLITE_ROW)
        w.failed = true;
    sqlite3_reset(w.order);
    return shortOf;
}

bool PlaceMarks::file(Walk& w, const Mark& m, sqlite3_value* key, int edge)
{
    std::lock_guard lock(mutex_);
    if (counting_) {
        // Short of the other walk's last first term (its place is not known
        // before the count).
        if (!shortOfOther(w, key))
            return false;
    } else {
        // Up to where the other walk has come (or the set's other end).
        const std::vector<Mark>& other = w.forward ? back_ : front_;
        if (m.at >= (other.empty() ? total_ : total_ - 1 - other.back().at))
            return false;
    }
    (w.forward ? front_ : back_).push_back(m);
    w.lastId = m.id;
    sqlite3_value_free(w.lastKey);
    w.lastKey = sqlite3_value_dup(key);
    w.edge = edge;
    w.marked = true;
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
