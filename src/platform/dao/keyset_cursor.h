#pragma once

#include "platform/dao/rowid_list.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DaoConnection;
struct sqlite3;
struct sqlite3_stmt;

// Reads the rowids of a dynaset's keyset from one fixed state of the file: a
// read-only connection of its own holds a read transaction from the start
// until the last rowid is read, so the rows that come later are the rows that
// were there when the set was opened, whatever the program or other handles
// write in between (the file is in WAL mode, so that reader holds no writer
// back). The number of rows is counted in the same transaction, so it matches
// what the reading will give.
//
// The first rows are read at the start, on the caller's thread; the rest on
// a thread of the cursor's own (its loader), started as soon as more rows
// are asked for (or a holder with idle time, a grid, takes rows without
// waiting), into blocks the set takes as it needs them: as far as a waiting
// holder asked and a block beyond, and every row once a holder takes rows
// as they come. The holder's thread
// never steps the query after the start: a holder that needs rows not read
// yet waits for the loader. A holder may ask to be told (onRows) each time
// the loader has handed over rows after the holder last looked, so that it
// takes them when its thread is idle rather than looking by time. The read
// transaction ends as soon as the last rowid is read.
// A user's query that sorts every row before giving its first sorts on the
// loader from the start (readAhead), while the holder waits watching it;
// when the watch stops that wait before the holder has any row, the cursor
// lets the loader go (abandon): it ends at its next look at the engine's
// interrupt and closes its connection itself, so a sort that long runs
// between two looks keeps nobody waiting. A later wait the watch stops ends
// alone: the loader goes on, and the holder's set stays whole.
// The owning connection closes its cursors when it closes (and waits for
// readers let go). One cursor is one thread at most: its reader.
class KeysetCursor : public std::enable_shared_from_this<KeysetCursor> {
public:
    // Prepares sql on a handle; false (st null) when it does not prepare.
    static bool prepareOn(sqlite3* db, const QString& sql, sqlite3_stmt** st);
    // Whether a statement sorts all its rows before giving the first (or its
    // plan cannot be read).
    static bool sortsFirst(sqlite3* db, const QString& sql);
    // Whether a cursor can read this connection's file (see start).
    static bool possible(DaoConnection& conn);
    // A read-only handle of the connection's file, as a cursor reads it
    // with (the guard and the watch of a user's query on it when
    // untrusted): one the connection kept, else a new one; nullptr when it
    // cannot be opened. Its user closes it (or gives it back). With
    // passOnce, for a statement that reads each page once (a count), its
    // page cache is small.
    static sqlite3* openReader(DaoConnection& conn, bool untrusted, bool passOnce = false);
    // Gives a handle of openReader, no longer used by any thread, back to
    // the connection for its next reader, st (when given) finalized first
    // (its other statements finalized).
    static void giveBackReader(DaoConnection& conn, sqlite3* db, bool untrusted, sqlite3_stmt* st = nullptr);
    // A reading of keysetSql begun on a handle of openReader (a set's look
    // at whether it has more rows than it reads at once): the handle, its
    // statement stepped to a row, the rows read, and the owning connection's
    // data version (SQLITE_FCNTL_DATA_VERSION) and total changes taken
    // before it began.
    struct Begun {
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        RowidList rows;
        qint64 version = -1;
        qint64 changes = -1;
    };
    // Starts reading keysetSql (a query whose first column is the rowid);
    // countSql counts the same rows. Null when the file cannot be read this
    // way (opened exclusively, not in WAL mode, inside a transaction of the
    // connection, or the query does not prepare there): the caller then reads
    // the keyset at once. Errors of the count are thrown as VbError.
    // The first firstRows rows are read here, before the reader thread
    // starts on the rest. With untrusted, the cursor's query is prepared
    // under the read-only guard's authorizer, and the count, the first rows
    // and any wait for later rows are watched by the program's query watch.
    // begun, when given, is taken over (its handle and statement are the
    // cursor's, or go back to the connection): where nothing was committed
    // to the file since it began, the cursor goes on from its rows rather
    // than reading them again, in the same read transaction.
    // counter, when given, counts the rows in countSql's place, on the
    // cursor's handle in its read transaction (watched as the count is):
    // 1 counted (in rows), 0 not (countSql counts them), -1 failed (as a
    // failed count).
    using Counter = std::function<int(sqlite3* db, qint64& rows)>;
    static std::shared_ptr<KeysetCursor> start(DaoConnection& conn, const QString& keysetSql,
                                               const QString& countSql, const QVariantList& params,
                                               bool untrusted = false, int firstRows = 0,
                                               Begun* begun = nullptr, const Counter& counter = {});
    ~KeysetCursor();
    KeysetCursor(const KeysetCursor&) = delete;
    KeysetCursor& operator=(const KeysetCursor&) = delete;

    // Rows the query gives in all (counted at the start).
    qint64 count() const { return count_; }
    // Appends up to n more rowids to out, waiting for the reader while they
    // are not read yet. Returns false once the query is done (the cursor is
    // then closed). Errors of the query are thrown as VbError when the rows
    // before them are taken; a wait the query watch stops throws 3059.
    // A wait takes no row until all it asks for are there: the watch of a
    // user's query may give the progress box a turn, and what runs then may
    // use the set (take rows itself, or close the cursor).
    // taken, when given, is set to the number of rows appended.
    bool read(int n, RowidList& out, size_t* taken = nullptr);
    // The same without waiting: takes at most n of the rowids read so far,
    // and starts the loader (once) so that the rest follows.
    bool take(int n, RowidList& out, size_t* taken = nullptr);
    // Called on the loader's thread, with the cursor's lock held, when it has
    // handed over rows (or ended) and the holder has looked at the cursor
    // (read, take) since the last call: the holder posts itself a look, and
    // must not use the cursor from inside the call. Null stops the calls;
    // close and abandon stop them too, so a call never comes after them.
    void onRows(std::function<void()> notice);
    // Whether it holds its connection (a reader let go may hold it still).
    bool isOpen() const { return connected_.load(); }
    // Whether its rows still come: not let go, not closed, no error.
    bool stillReading();
    // Starts the reader thread now, before any row is asked for.
    void readAhead();
    // Among the rows read and not taken yet: the place of rowid (0: the
    // first row not taken), with up to `before` rows before it and `after`
    // rows from it on copied to run, whose first row stands at place
    // *runStart. -1 (run left alone) when the rowid is not among them.
    // Takes nothing and never waits.
    qint64 findRead(qint64 rowid, size_t before, size_t after, std::vector<qint64>& run, size_t* runStart);
    // The row read nearest to the ones not read yet: the last read and not
    // taken yet (false when none waits to be taken).
    bool frontFrontier(qint64* rowid, qint64* notTaken);
    // Rows read from the front and not taken yet.
    qint64 rowsWaiting();
    // Run (when set) on the starting thread as a cursor takes over a reading
    // begun before it (Begun), before its own start: lets a test write to
    // the file there.
    static void (*beforeTakingOver)();
    // Stops the reader, ends its read transaction and closes it; idempotent.
    // A cursor let go is left to its reader.
    void close();
    // Lets the reader go without waiting for it: it stops at its next look
    // at the engine's interrupt and closes the connection itself.
    void abandon();
    // Waits until a reader let go has ended.
    void waitEnded();

private:
    KeysetCursor() = default;
    void startReader();
    // A user's query on a reader's thread: the connection's steps stop
    // once stopping_ is set, and the thread's own work looks at it too.
    void watchByStopFlag(sqlite3* db);
    void enterReaderThread();
    void run();
    // Steps the query once; false at its end (endError_ set; the caller
    // then calls ended, under mutex_ and together with handing over the
    // rows read before the end).
    bool step(RowidList& block);
    // Reads up to n more rows into block; false at the end (see step).
    bool readFront(RowidList& block, size_t n);
    // Hands over a block of rows read (mutex_ held).
    void publish(RowidList& block);
    void ended();
    bool give(int n, RowidList& out, bool wait, size_t* taken);
    void finish();
    // Ends the statement and the read transaction and closes the connection.
    void closeConnection();

    sqlite3* db_ = nullptr;
    std::atomic<bool> connected_{false};
    sqlite3_stmt* st_ = nullptr;
    // The connection whose file this reads: it keeps the handle for the
    // next reader when this one is done (null once it let the cursor go).
    DaoConnection* owner_ = nullptr;
    QString path_;
    qint64 count_ = 0;
    bool untrusted_ = false;
    // Rows stepped so far (by whichever thread steps); a user's query stops
    // at the keyset row limit.
    qint64 rowsRead_ = 0;
    // Set by close: the reader thread's progress handler interrupts it.
    std::atomic<bool> stopping_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable more_;
    // Guarded by mutex_: the rows a waiting holder asked for (rows given and
    // to be given), or every row once a holder takes rows as they come; the
    // loader waits on wanted_ while it has read what is asked for.
    size_t demand_ = 0;
    bool everyRow_ = false;
    std::condition_variable wanted_;
    // Guarded by mutex_: the blocks read and not taken (the first from
    // front_ on), and how the reading ended.
    std::deque<RowidList> blocks_;
    size_t front_ = 0;
    size_t queued_ = 0;     // rows in blocks_ not taken yet
    size_t given_ = 0;      // rows handed to the holder so far
    bool closed_ = false;   // the connection is closed: no more rows come
    bool done_ = false;
    bool stop_ = false;
    std::atomic<bool> abandoned_{false};  // let go: the reader closes the connection
    std::function<void()> notice_;        // see onRows
    bool noticeDue_ = true;               // the holder looked since the last notice
    bool readerEnded_ = false;            // the reader thread has returned
    std::condition_variable ended_;
    // A cursor let go holds itself until its reader ends.
    std::shared_ptr<KeysetCursor> keepAlive_;
    int error_ = 0;  // the query's extended error code, 0 when it ended well
    // How the query ended, as the stepping thread saw it (see step).
    int endError_ = 0;
};
