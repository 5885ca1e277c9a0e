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
// whole set: found by one walk from the set's start, on a thread and a
// reader's handle of the set's file of its own. The engine skips the rows
// between two marks itself (OFFSET) without handing them over, which goes
// several times faster than the keyset's reader, which hands over every
// rowid. A find that places a row the reader has not reached counts the rows
// from the nearest mark to it, not from the end of what is read (see
// RecordsetData::placeAhead).
//
// A set's order is taken by its first term: a mark is found past the rows
// of the previous mark's first term, and the rows of a first term are listed
// whole to tell where they end; a first term held by more rows than
// groupLimit ends the walk. The marks are as the file was when each was
// found: their user checks that nothing changed the file since the set read
// its keyset, after it used them.
class PlaceMarks {
public:
    struct Mark {
        int at = 0;  // its place in the set
        qint64 id = 0;
    };
    // The walk's statements, on the set's rows with their order terms as
    // qv_k0, qv_k1, ...; each gives qv_id and qv_k0 of the row :qvskip rows
    // on, in the set's order: from the set's start (first) or past the
    // first term :qvkey (next). group lists the rows of the first term
    // :qvkey in the set's order.
    struct Sql {
        QString first, next, group;
    };

    // Starts the walk over a set of total rows, on a reader handle of conn's
    // file (taken here; nothing starts when one cannot be had or a statement
    // does not prepare). A set of an untrusted file is read as its keyset's
    // reader reads it: under the file's guard, stopped by a flag.
    PlaceMarks(DaoConnection& conn, bool untrusted, const Sql& sql, int total, int stride, int groupLimit);
    // Stops the walk and gives the handle back (see stop).
    ~PlaceMarks();
    PlaceMarks(const PlaceMarks&) = delete;
    PlaceMarks& operator=(const PlaceMarks&) = delete;

    // Stops the walk, waits for it, and gives its handle back; the marks
    // found stay. Called again, does nothing.
    void stop();
    // The marks found so far, in the order of their places.
    std::vector<Mark> marks() const;
    // Whether the walk started (its handle and statements were had).
    bool started() const { return started_; }
    // Whether the walk has ended (reached the end, or stopped short).
    bool ended() const { return done_.load(); }

private:
    bool prepare(const Sql& sql);
    // On the walk's own thread.
    void run();
    void finish();

    DaoConnection& conn_;
    const bool untrusted_;
    const int total_;
    const int stride_;
    const int groupLimit_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    bool started_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* start_ = nullptr;
    sqlite3_stmt* on_ = nullptr;
    sqlite3_stmt* group_ = nullptr;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Mark> marks_;  // in the order found: rising places
};
