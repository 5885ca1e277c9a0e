#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sqlite3.h>

class DaoConnection;

// Rows of a large set whose places are known, about a stride apart over the
// whole set: found on a thread of its own from the set's start, and where
// asked on another from its end too until the two meet, each on a reader's
// handle of the set's file (two walks side by side each read slower than one
// alone, and take more of the machine together: one suits a set it marks in
// about the time the set's window takes to show). The engine skips the rows
// between two marks itself (OFFSET) without handing them over, which goes
// several times faster than the keyset's readers, which hand over every
// rowid. A find that places a row the readers have not reached counts the
// rows from the nearest mark to it, not from the nearer end of what is read
// (see RecordsetData::placeAhead).
//
// A set's order is taken by its first term: a mark is found past the rows
// of the previous mark's first term, and the rows of a first term are listed
// whole to tell where they end; a first term held by more rows than
// groupLimit ends the walk in that direction. The marks are as the file was
// when each was found: their user checks that nothing changed the file since
// the set read its keyset, after it used them.
class PlaceMarks {
public:
    struct Mark {
        int at = 0;  // its place in the set (from the end: rows after it)
        qint64 id = 0;
    };
    // The walk's statements, on the set's rows with their order terms as
    // qv_k0, qv_k1, ...; each gives qv_id and qv_k0 of the row :qvskip rows
    // on. Forward: from the set's start (first) or past the first term
    // :qvkey (next), in the set's order; backward: from the set's end (last)
    // or before :qvkey (prev), in the reverse order. group lists the rows of
    // the first term :qvkey in the set's order.
    struct Sql {
        QString first, next, last, prev, group;
        // For a count by the walks: where the first term of the row :qvid
        // stands against :qvkey (after it, before it: two columns); the
        // rows whose first terms lie between :qvfrom and :qvto, after
        // :qvfrom, before :qvto (at most :qvlimit of them).
        QString order, between, toEnd, fromStart;
    };

    // Starts the walks over a set of total rows, on reader handles of
    // conn's file (taken here; nothing starts when they cannot be had or a
    // statement does not prepare). A set of an untrusted file is read as its
    // keyset's readers read it: under the file's guard, stopped by a flag.
    PlaceMarks(DaoConnection& conn, bool untrusted, const Sql& sql, int total, int stride, int groupLimit,
               bool fromBothEnds);
    // Counts the set by walking it from both ends at once, the forward walk
    // on front (on this thread), the backward one on back (on a thread of
    // its own, joined before it returns), each filing a mark only where its
    // first term lies short of the other walk's last one. front and back
    // are reader handles of the set whose read transactions see the same
    // state of the file; they stay their caller's, in their transactions.
    // A set of an untrusted file: front is guarded and watched by its
    // caller (the forward walk's failure, a stop among them, stops the
    // backward walk), back is guarded here. The count is the rows up to the last row of the forward
    // walk's last first term, the rows between the two walks' last first
    // terms (counted by the engine) and the rows from the first row of the
    // backward walk's last first term to the end; the marks filed on the way
    // are the set's marks, all found (a first term held by too many rows
    // only ends its walk short). Null when the walks cannot count the set: a
    // statement does not prepare or reads a sort, a step fails, or neither
    // walk filed a mark (a set of fewer rows than a stride).
    static std::shared_ptr<PlaceMarks> countByWalks(DaoConnection& conn, bool untrusted, sqlite3* front, sqlite3* back,
                                                    const Sql& sql, int stride, int groupLimit, qint64* count);
    // Stops the walks and gives the handles back (see stop).
    ~PlaceMarks();
    PlaceMarks(const PlaceMarks&) = delete;
    PlaceMarks& operator=(const PlaceMarks&) = delete;

    // Stops the walks, waits for them, and gives their handles back; the
    // marks found stay. Called again, does nothing.
    void stop();
    // The marks found so far, in the order of their places.
    std::vector<Mark> marks() const;
    // Whether the walks started (their handles and statements were had).
    bool started() const { return started_; }
    // Whether the walks have ended (met, reached the end, or stopped short).
    bool ended() const;

private:
    struct Walk {
        sqlite3* db = nullptr;
        sqlite3_stmt* start = nullptr;  // first or last
        sqlite3_stmt* on = nullptr;     // next or prev
        sqlite3_stmt* group = nullptr;
        sqlite3_stmt* order = nullptr;  // when counting
        bool forward = true;
        std::thread thread;
        std::atomic<bool> done{false};
        // The last mark filed (under mutex_): its row, and where its first
        // term's rows end (forward: the place of the last; backward: the
        // rows after the first).
        qint64 lastId = 0;
        sqlite3_value* lastKey = nullptr;  // (its own copy)
        int edge = -1;
        bool marked = false;
        // A step failed (a count by the walks then cannot be had).
        bool failed = false;
    };
    // For a count by the walks: on handles of the caller.
    PlaceMarks(DaoConnection& conn, bool untrusted, int stride, int groupLimit);
    bool prepareWalk(Walk& w, const Sql& sql);
    // On the walk's own thread (its stop flag set, the rows of an untrusted
    // file's walk taking room of the user's query).
    void runOnOwnThread(Walk& w);
    void run(Walk& w);
    // Files a mark found by w (key: its first term, edge: where its rows
    // end); false once it reaches the other walk's marks.
    bool file(Walk& w, const Mark& m, sqlite3_value* key, int edge);
    // Counting: whether w's mark of first term key lies short of the other
    // walk's last mark (its first term asked of the engine).
    bool shortOfOther(Walk& w, sqlite3_value* key);
    // The rows between the two walks' last first terms, on the forward
    // walk's handle; -1 when it fails.
    qint64 rowsBetween(const Sql& sql);
    void finish(Walk& w);

    DaoConnection& conn_;
    const bool untrusted_;
    const bool counting_ = false;  // the handles are the caller's
    int total_;
    const int stride_;
    const int groupLimit_;
    std::atomic<bool> stop_{false};
    bool started_ = false;
    mutable std::mutex mutex_;
    std::vector<Mark> front_;  // in the order found: rising places
    std::vector<Mark> back_;   // rising places from the end
    Walk walks_[2];
};
