#pragma once

#include "platform/dao/dao_types.h"
#include "platform/dao/field_def.h"
#include "platform/dao/stored_value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class DaoConnection;
struct RecordsetData;

// A set of rows of one database, as the old engine gave it:
//  - Table: all rows of a table, in stored (rowid) order or, once Index is
//    set, in that index's order (ties in stored order); Seek looks rows up
//    in the file as it is now; the order for moves is read at the first move
//    (Requery reads it again).
//  - Dynaset: membership fixed at open as a list of rowids (a keyset); rows
//    added through it join it at the end, rows changed stay; field values
//    are read when a row is visited, so a large set opens quickly. The
//    keyset itself is read in chunks as positions are reached (from the
//    file as it was at open, through a reader of its own), so the first rows
//    show before a large sorted set is read to its end; MoveLast and the
//    finds that must see every row read the rest. The row count is known
//    from the start.
//  - Snapshot: read-only. Over one table it is keyed like a dynaset (values
//    read when a row is visited); grouped, joined or DISTINCT queries are
//    read whole at open and are always read-only.
//  - Forward-only snapshot (RecordsetOption::ForwardOnly): for a walk from
//    the first row to the end, as statistics and exports make. One
//    statement reads the rows in the set's order as the walk goes (the file
//    as it was at open), with no count and no list of rowids. MoveNext,
//    Value and Requery work; MoveFirst only on the first row; RecordCount is
//    the rows reached so far; moves back, finds, bookmarks to go to and
//    paged access raise 3251. A grouped, joined or DISTINCT query is read
//    whole at open as in any snapshot, and moves as one. Its values are
//    kept as stored until Value asks for them (Stored reads them as they
//    are). A walk (Database::OpenWalk) is such a set that reads only the
//    columns its command names.
// Without ORDER BY rows come in stored order. Values are QVariant; a null
// QVariant is Null, distinct from "".
// Errors are VbError: 3021 no current record, 3265 unknown field,
// 3020 Update without AddNew/Edit, 3027 read-only, 3251 not supported here.
class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    RecordsetType Type() const;
    bool Updatable() const;
    void Close();             // idempotent
    void Requery();           // re-runs the source; goes to the first row

    // --- Position ---------------------------------------------------------
    bool Bof() const;         // BOF (EOF is a C macro, hence the spelling)
    bool Eof() const;         // EOF
    void MoveFirst();         // 3021 on an empty set
    void MoveLast();          // 3021 on an empty set
    void MoveNext();          // 3021 when already past the last row
    void MovePrevious();      // 3021 when already before the first row
    void Move(int rows);      // relative to the current row
    // Rows in the set (a dynaset knows how many at open).
    int RecordCount() const;
    // 0-based position of the current row; -1 when there is none.
    int AbsolutePosition() const;
    void SetAbsolutePosition(int position);

    Bookmark GetBookmark() const;          // 3021 when no current row
    void SetBookmark(Bookmark bookmark);   // 3159 when not a row of the set
    // Whether the set's row ids may no longer name the rows it read: the
    // file's schema changed since (another program's VACUUM or restore of a
    // copy, which may give every row another row id, moves it too).
    // Requery reads them again.
    bool RowIdsMayHaveMoved() const;
    // Makes the row of `bookmark` current for a write of the row a person
    // saw as `shown` (its values in the set's field order; empty: not
    // known), inside the write's transaction: 3197 when the row is gone, or
    // when one of the fields `same` (by index) holds another value than the
    // one shown; every field counts when the row ids may have moved.
    void SetBookmarkAsShown(Bookmark bookmark, const QVariantList& shown, const QList<int>& same);
    Bookmark LastModified() const;         // row stored last by Update

    // --- Fields -----------------------------------------------------------
    int FieldCount() const;
    QString FieldName(int position) const;     // 3265 when out of range
    int FieldIndex(const QString& name) const; // -1 when missing (case-insensitive)
    // Type, size and AllowZeroLength of a field (for table columns as defined;
    // for computed columns what the value shows).
    FieldDef FieldInfo(int position) const;
    QVariant Value(int position) const;        // the pending edit's value during AddNew/Edit
    QVariant Value(const QString& name) const;
    // Assigns a field during AddNew/Edit. Raises at once 13 (type mismatch),
    // 6 (Integer out of range) and 3163 (text too long); zero-length and key
    // rules are checked by Update.
    void SetValue(int position, const QVariant& value);
    void SetValue(int position, QVariant&& value);
    void SetValue(const QString& name, const QVariant& value);
    // The value of a field as the file stores it, with no QVariant made: for
    // work that reads many rows (a walk opened by Database::OpenWalk reads
    // its rows this way). A forward-only set gives the value as its
    // statement read it; any other set gives Value's value in that form (a
    // date as "yyyy-MM-dd HH:mm:ss"). Texts stay valid until the set moves.
    dao::StoredValue Stored(int position) const;

    // --- Editing ----------------------------------------------------------
    void AddNew();
    void Edit();               // 3021 without a current row
    void Update();             // stores the pending row; 3022/3315/3058/... from the file
    void CancelUpdate();
    void Delete();             // the current row; afterwards there is none until a move
    ::EditMode EditMode() const;

    // --- Table type: index and seek ----------------------------------------
    // Selects an index by its name (3015 when the table has none of that name);
    // "" goes back to stored order.
    void SetIndex(const QString& indexName);
    QString Index() const;
    // Comparison "=", ">=", ">", "<=" or "<"; one key per index field, or
    // fewer (a partial key compares the leading fields only). Text keys
    // compare without regard to case. "=" and ">=" land on the first of equal
    // keys, "<=" and "<" on the last. NoMatch tells whether a row was found;
    // without a match there is no current row.
    void Seek(const QString& comparison, const QVariantList& keys);
    void Seek(const QString& comparison, const QVariant& key1);
    void Seek(const QString& comparison, const QVariant& key1, const QVariant& key2);
    bool NoMatch() const;

    // --- Dynaset / snapshot: finds on Jet criteria -------------------------
    // Criteria are Jet expressions ("[Name] Like \"Ser*\"", "[Qty] > 2 And
    // [Edition] = 'ab'"). Without a match the current row stays where it was
    // and NoMatch is true. Equality and prefix-Like criteria use the indexes.
    void FindFirst(const QString& criteria);
    void FindNext(const QString& criteria);
    void FindLast(const QString& criteria);
    void FindPrevious(const QString& criteria);
    // The same with "?" placeholders bound to values (never parsed as SQL).
    void FindFirst(const QString& criteria, const QVariantList& params);
    void FindNext(const QString& criteria, const QVariantList& params);

    // --- Paged access for a grid model --------------------------------------
    // These do not move the current row.
    Bookmark BookmarkAt(int position) const;          // NoBookmark when out of range
    int PositionOf(Bookmark bookmark) const;          // -1 when not in the set
    QVariantList RowAt(int position) const;           // all fields of one row
    QList<QVariantList> FetchRows(int first, int count) const;

    // The query plan of the last find (which index it used), for checks.
    QString LastFindPlan() const;
    // Rows of the keyset read so far (all of them once it is complete).
    int KeysetRowsRead() const;
    // Whether the whole keyset is read (always, for tables and computed sets).
    bool KeysetComplete() const;
    // Rows of the keyset its reader has read that the set has not taken yet
    // (0 when none, or no reader).
    int KeysetRowsWaiting() const;
    // For a holder with idle time (a grid): takes up to `rows` more of the
    // keyset from what has been read already, never waiting for the query,
    // and maps where they stand (so a later find or bookmark need not map
    // them all at once); the first call lets the rest be read on a thread
    // of the set's own.
    // Until the keyset is complete its reader holds the file's state as of
    // the open, which keeps the write-ahead log from being reset.
    void ReadKeyset(int rows);
    // Asks to be told, on the thread that loads the keyset, each time it has
    // rows for the set after the holder last took some (ReadKeyset) or
    // asked this: the holder posts itself a ReadKeyset, and must not use the
    // set from inside the call. Holds for the keysets the set reads later
    // (after a Requery) too; null stops it. The holder must stop it before
    // it goes.
    void OnKeysetRows(std::function<void()> notice);
    // Rows a dynaset's keyset reads at open, and at least per later step
    // (default 64; tests use small chunks on small tables). A set of no
    // more rows is read whole at open.
    static int KeysetChunk();
    static void SetKeysetChunk(int rows);
    // Rows above which a dynaset finds a row's place by looking through its
    // keyset rather than in a map of every row it holds, whose room (4 bytes
    // a row) would grow with the set (default 1,000,000; tests use a few).
    static int KeysetMapRowsMost();
    static void SetKeysetMapRowsMost(int rows);
    // The rows between two places a dynaset opened with
    // RecordsetOption::MarkPlaces marks over itself as it counts its rows
    // (default 8,192; tests use a few).
    static void SetPlaceMarkStride(int stride);
    // Whether the set marked places over itself (for tests: false for a set
    // without marks, and once its keyset is read whole).
    bool PlacesMarked() const;
    // The rows the last find counted to place a match its keyset had not
    // reached (-1: it counted none).
    int LastFindCountedRows() const;

    QString Source() const;         // the table name or SQL as given
    QString TableName() const;      // base table, "" for computed sets

    // Use Database::OpenRecordset.
    Recordset(std::shared_ptr<DaoConnection> conn, const QString& source, RecordsetType type, int options,
              const QVariantList& params = {}, const QStringList& walkColumns = {});

private:
    std::unique_ptr<RecordsetData> d;
};

// Cancels a pending edit or new row of `rs` on a failure path; a failure of
// the cancel itself goes to the trace file as `doing`, and is not told: the
// failure that led here is.
void CancelPendingEdit(Recordset& rs, const char* doing) noexcept;
