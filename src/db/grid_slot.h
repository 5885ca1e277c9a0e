#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"
#include "app/slot_state.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/grid/cell_store.h"
#include "platform/grid/data_control.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

struct AppState;
class CommandQuestions;
class MasterList;

// What a grid's open file is, for the top grid or the bottom grid:
// its path, kind, open handle and Cards table, the rows the grid shows (its
// data control, on the slot's handle), the card count of those rows and the
// deck's sideboard total. Everyone reads them through the const accessors;
// only the slot's own methods write them: it opens, selects, refreshes,
// counts and closes its file. Opening a file works each of them out once, on
// the one handle the slot holds; a write of the grid's moves the count and
// the sideboard total by what the rows written counted for, and a new
// selection or refresh works them out again.
//
// The slot tells the window what changed by its signals, which the window's
// grid pane connects once, so no command leaves the grid, its caption,
// toolbar or count label stale:
//   logic -> GridSlot -> signals -> grid pane;  grid pane -> GridSlot;
//   grid model -> GridSlot::Write / Step / Delete (one command each, one
//   transaction) -> the answer as a value.
class GridSlot : public QObject, public CellStore {
    Q_OBJECT
public:
    // `recordsName`: the object name of the slot's data control
    // ("CardData1", "CardData2").
    explicit GridSlot(const QString& recordsName);
    ~GridSlot() override;

    // The file's path, "" when the grid shows none.
    const QString& Path() const { return file_.Path; }
    // Its kind (keeps its value when the slot empties).
    DatabaseKind Kind() const { return file_.Kind; }
    // The handle kept, open or closed; null when none.
    const DatabasePtr& Handle() const { return file_.Handle; }
    // The file's open handle; null when the grid shows no file.
    DatabasePtr Database() const;
    // Its table-type Cards recordset (PrimaryKey its current index for every
    // kind but Deck).
    const RecordsetPtr& CardsTable() const { return file_.CardsTable; }
    // The last record change made in this run; null for none.
    const QDateTime& LastUpdated() const { return file_.LastUpdated; }
    // The card total of the count label.
    int32_t Count() const { return file_.Count; }
    // What the grid's data control was given (database name and record source).
    const QString& DataDatabaseName() const { return file_.DataDatabaseName; }
    const QString& RecordSource() const { return file_.RecordSource; }
    // The kind's filter or sort order was refused, so the grid shows every
    // row and the count counts every row.
    bool SelectionUnfiltered() const { return file_.SelectionUnfiltered; }

    // The rows the grid shows: the data control the window binds the grid
    // to. It runs the slot's record source on the slot's handle, as the
    // slot's own methods set it.
    const DataControl& Records() const { return *records_; }
    // The dynaset the last refresh opened on the slot's file, while nothing
    // was committed to the file since (it then holds exactly the rows its
    // query gives); else null.
    RecordsetPtr CurrentRecords() const;

    // --- The file ---------------------------------------------------------------
    // Opens `path` in the slot, in place of the file it holds (the window
    // keeps the layout of the columns, the held file's change time is stored
    // and its handles closed): the file is checked and an earlier layout
    // upgraded (OpenSlotFile), the slot keeps the handle and its Cards table
    // and hands the handle to its data control with the record source
    // "Cards", and tells the window of the new file (caption, kind,
    // permissions: a master list takes changes only while "Allow Edits" is
    // on). `opened` is a handle the caller's kind test opened the file with
    // (of kind `kind`), taken instead of a new one. An empty path empties the
    // slot. A file that cannot be opened empties it too (its path ""); the
    // outcome says why. The rows are selected and counted by the caller
    // (SelectGridRecords, CountCards).
    [[nodiscard]] Outcome Open(AppState& state, const QString& path, CommandQuestions& questions,
                               DatabasePtr opened = nullptr, DatabaseKind kind = DatabaseKind::None);
    // Empties the slot: its file let go, no path, the caption "(no
    // database)", the count of no file shown. `byUser`: File > Close, whose
    // count label says " No Cards" alone.
    void Close(bool byUser = false);
    // Closes the handles alone (the program's shutdown).
    void CloseHandles();
    // Closes the grid's rows (the program's shutdown, before CloseHandles).
    // VbError when the set cannot be closed.
    void CloseRecords() { records_->Close(); }
    // The window keeps the layout of the columns it shows before the rows are
    // replaced (another selection, another file).
    void KeepLayout() { emit rowsAboutToChange(); }

    // Records the last change time in the Info row of the slot's own file
    // (decks and inventories changed in this run). Never reports an error.
    void StoreLastUpdated();
    // Marks the file as changed (at `when`, now unless given); StoreLastUpdated
    // stores it when the file is let go. The slot's own writes (Write, Step,
    // Delete) mark it; every other command that writes the grid's rows does
    // this.
    void MarkChanged(const QDateTime& when = QDateTime::currentDateTime());

    // --- The rows shown -------------------------------------------------------------
    // Takes `source` (a table name, or a SELECT opened as untrusted SQL) as
    // the record source; Refresh runs it.
    void SetRecordSource(const QString& source);
    // Runs the record source on the slot's handle as the grid's rows. Throws
    // VbError when the query is refused; the grid shows no rows then.
    void Refresh();
    // SetRecordSource, then Refresh; once the rows are there, `unfiltered`
    // says whether the kind's selection was left out of them.
    void Select(const QString& source, bool unfiltered);
    // The file loaded into the grid is shown, its rows selected and counted
    // and its path at the top of the recent files.
    void Loaded() { emit loaded(Path()); }
    // Whether a search holds the rows shown (the Find button pressed).
    void SearchHeld(bool held) { emit searchHeld(held); }

    // --- Counting -------------------------------------------------------------
    // The rows were counted anew (count) after they changed: the sideboard
    // total is worked out again too, and both shown.
    void RowsCounted(int32_t count);
    // The count could not be worked out: the label shows the error (the
    // engine's error number beside it).
    void CountFailed(const QString& error, int number = 0);
    // Why the file's rows could not be read for the count or the sideboard
    // total because the file is damaged (the engine's error, naming the
    // file); "" otherwise.
    QString DamageFound() const { return damage_; }
    // The rows changed by a command of the window's (a refresh, a new
    // selection, rows written outside the grid): the sideboard total is
    // worked out again on the open handle, then the count shown.
    void RowsChanged();
    // Cards a command added to the rows shown (a copy into the grid): the
    // count takes them, the sideboard total is worked out again, both shown.
    void CardsAdded(int32_t cards);
    // Counts the rows the record source gives now into the count (shown by
    // the next RowsChanged); false when they cannot be counted so (no file,
    // no record source, a refused query), the count left as it was.
    bool RecountRecordSource();
    // Shows the count and the sideboard total as they are kept (nothing for
    // a file whose cards were not counted yet).
    void ShowCount();

    // The sideboard total as the label shows it ("0" for a file that is no
    // deck); empty when it could not be worked out (SideboardError says why).
    QString SideboardText() const;
    QString SideboardError() const { return sideboardError_; }

    // --- What the grid writes (grid_slot_write.cpp) ----------------------------
    // Each is one command of the grid's model on the set the grid shows (its
    // data control's dynaset on the slot's handle), stored as a whole or not
    // at all; a stored one marks the file changed and moves the count and the
    // sideboard total by what the rows it wrote counted for before and after
    // (no table summed), told once (countChanged). An engine error is
    // returned for the grid to raise; nothing is thrown.
    // One cell: a new row for the add line, else an edit of the row; the set
    // stands on the row stored.
    [[nodiscard]] CellWritten Write(const CellWrite& cell) override;
    // A +1 or -1 step of a number field of rows (StepQuantity), in one
    // transaction: an empty row ends the steps, those before it stand.
    [[nodiscard]] RowsStepped Step(const RowsStep& rows) override;
    // Deletes rows in one transaction (an error deletes none).
    [[nodiscard]] RowsDeleted Delete(const RowsDelete& rows) override;

signals:
    void captionChanged(const QString& caption);
    // The slot holds another file (path "" for none), of kind `kind`.
    void fileChanged(const QString& path, DatabaseKind kind);
    // A file was loaded into the grid (Loaded).
    void loaded(const QString& path);
    // Whether the grid takes changes, added rows and deletes.
    void permissionsChanged(bool editable);
    // The grid's rows are about to be replaced: the window keeps the layout
    // of the columns it shows.
    void rowsAboutToChange();
    // Whether a search holds the rows shown.
    void searchHeld(bool held);
    // count: the cards of the rows shown; sideboardText: the deck's sideboard
    // total ("" for a grid the user closed: no total to show).
    void countChanged(int count, const QString& sideboardText);
    // The count label shows an error instead of a count.
    void countFailed(const QString& error);
    // A failure of the slot's own work (closing the grid's rows, storing the
    // file's last change) for the window to tell.
    void failed(const QString& message);

private:
    // What the slot holds of its file.
    struct File {
        QString Path;
        DatabaseKind Kind{};
        DatabasePtr Handle;
        RecordsetPtr CardsTable;
        QDateTime LastUpdated;
        int32_t Count = 0;
        QString DataDatabaseName;
        QString RecordSource;
        bool SelectionUnfiltered = false;
    };
    // Takes the file being opened: its handle `db` and its Cards table. The
    // data control gets the handle, with the Cards table as its record source.
    void Adopt(DatabasePtr db, RecordsetPtr cards);
    // The file taken is open, of kind `kind`: the caption shown, the file's
    // change time cleared, the count not shown until counted; the grid takes
    // changes, added rows and deletes as `editable` says.
    void Opened(DatabaseKind kind, const QString& caption, bool editable);
    // Lets the file go before another takes its place (or none): its change
    // time stored in it, the rows and the handles closed.
    void LetGo();
    void workOutSideboard();
    void fileReplaced();
    // Whether the count is the sum of Qty (a deck or an inventory shown).
    bool countsQty() const;
    // What the set's current row counts for: its cards (Qty in a deck or an
    // inventory, else 1) and its sideboard copies (a deck's); none when the
    // set lacks a field they are read from.
    struct RowTally {
        int32_t Cards = 0;
        int32_t Sideboard = 0;
    };
    std::optional<RowTally> tallyOf(Recordset& rs) const;
    // The rows a write changed counted for `before` and count for `after`
    // (summed): the count and the sideboard total follow, shown once; when
    // either is not known, both are worked out again from the file.
    void rowsChanged(const std::optional<RowTally>& before, const std::optional<RowTally>& after);

    // The master list a card typed by name and edition is completed from
    // (the state's, known once a file is opened).
    const MasterList* master_ = nullptr;
    File file_;
    std::unique_ptr<DataControl> records_;
    int32_t sideboard_ = 0;
    QString sideboardError_;
    QString countError_;
    QString damage_;
    bool counted_ = false;  // the file's cards were counted (or the count failed)
};

// The sum of Sideboard copies over the Cards rows of an open deck. Throws the
// engine's error when it cannot be worked out.
int32_t SideboardTotalOf(const DatabasePtr& db);
