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
// whole set: found by a walk from the set's start and, where asked (a set of
// more rows than one walk marks by the time its window shows), by another
// from its end until the two meet, each on a thread and a reader's handle of
// the set's file of its own. The engine skips the rows between two marks
// itself (OFFSET) without handing them over, which goes several times faster
// than the keyset's reader, which hands over every rowid. A find that places
// a row the reader has not reached counts the rows from the nearest mark to
// it, not from the end of what is read (see RecordsetData::placeAhead).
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
    // The walks' statements, on the set's rows with their order terms as
    // qv_k0, qv_k1, ...; each gives qv_id and qv_k0 of the row :qvskip rows
    // on. Forward: from the set's start (first) or past the first term
    // :qvkey (next), in the set's order; backward: from the set's end (last)
    // or before :qvkey (prev), in the reverse order. group lists the rows of
    // the first term :qvkey in the set's order.
    struct Sql {
        QString first, next, last, prev, group;
    };

    // Starts the walks over a set of total rows, on reader handles of
    // conn's file (taken here; nothing starts when they cannot be had or a
    // statement does not prepare). A set of an untrusted file is read as its
    // keyset's reader reads it: under the file's guard, stopped by a flag.
    PlaceMarks(DaoConnection& conn, bool untrusted, const Sql& sql, int total, int stride, int groupLimit,
               bool fromBothEnds);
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
    bool ended() const { return walks_[0].done.load() && walks_[1].done.load(); }

private:
    struct Walk {
        sqlite3* db = nullptr;
        sqlite3_stmt* start = nullptr;  // first or last
        sqlite3_stmt* on = nullptr;     // next or prev
        sqlite3_stmt* group = nullptr;
        bool forward = true;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    bool prepare(Walk& w, const Sql& sql);
    // On the walk's own thread.
    void run(Walk& w);
    // Files a mark found by w; false once it reaches the other walk's marks.
    bool file(const Walk& w, const Mark& m);
    void finish(Walk& w);

    DaoConnection& conn_;
    const bool untrusted_;
    const int total_;
    const int stride_;
    const int groupLimit_;
    std::atomic<bool> stop_{false};
    bool started_ = false;
    mutable std::mutex mutex_;
    std::vector<Mark> front_;  // in the order found: rising places
    std::vector<Mark> back_;   // rising places from the end
    Walk walks_[2];
};
