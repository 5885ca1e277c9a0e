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

PlaceMarks::PlaceMarks(DaoConnection& conn, bool untrusted, const Sql& sql, int total, int stride, int groupLimit)
    : conn_(conn), untrusted_(untrusted), total_(total), stride_(std::max(1, stride)), groupLimit_(groupLimit)
{
    db_ = KeysetCursor::openReader(conn, untrusted, true);
    if (!db_ || !prepare(sql)) {
        finish();
        return;
    }
    started_ = true;
    sqlite3_progress_handler(db_, kMarkWatchSteps, stopAsked, &stop_);
    thread_ = std::thread([this] {
        dao::SetThreadStopFlag(&stop_);
        if (untrusted_)
            dao::MarkUserQueryThread();  // its reads take room of the user's query
        run();
        done_ = true;
    });
}

PlaceMarks::~PlaceMarks()
{
    stop();
}

void PlaceMarks::stop()
{
    stop_ = true;
    if (thread_.joinable()) {
        sqlite3_interrupt(db_);
        thread_.join();
    }
    finish();
}

bool PlaceMarks::prepare(const Sql& sql)
{
    // A walk of a set that is sorted before its first row would sort it for
    // every mark.
    return !KeysetCursor::sortsFirst(db_, sql.first) && KeysetCursor::prepareOn(db_, sql.first, &start_)
           && KeysetCursor::prepareOn(db_, sql.next, &on_) && KeysetCursor::prepareOn(db_, sql.group, &group_);
}

void PlaceMarks::finish()
{
    for (sqlite3_stmt** st : {&start_, &on_, &group_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_)
        KeysetCursor::giveBackReader(conn_, db_, untrusted_);
    db_ = nullptr;
    done_ = true;
}

void PlaceMarks::run()
{
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> key{nullptr, sqlite3_value_free};
    // The last place of the previous mark's first term.
    int edge = -1;
    const int skip = stride_ - 1;
    while (!stop_.load()) {
        sqlite3_stmt* st = key ? on_ : start_;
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
        // Where its first term's rows end.
        int n = 0;
        int in = -1;
        int groupRc = SQLITE_ROW;
        sqlite3_bind_value(group_, sqlite3_bind_parameter_index(group_, ":qvkey"), key.get());
        while (n <= groupLimit_ && (groupRc = sqlite3_step(group_)) == SQLITE_ROW) {
            if (sqlite3_column_int64(group_, 0) == id)
                in = n;
            ++n;
        }
        sqlite3_reset(group_);
        // Too many rows to list, a failed step or the row not among them:
        // the walk ends short.
        if (n > groupLimit_ || (groupRc != SQLITE_ROW && groupRc != SQLITE_DONE) || in < 0)
            break;
        Mark m;
        m.id = id;
        m.at = edge + 1 + skip;
        if (m.at >= total_)
            break;
        edge = m.at + n - 1 - in;
        std::lock_guard lock(mutex_);
        marks_.push_back(m);
    }
}

std::vector<PlaceMarks::Mark> PlaceMarks::marks() const
{
    std::lock_guard lock(mutex_);
    return marks_;
}
