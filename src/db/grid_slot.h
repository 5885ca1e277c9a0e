#pragma once

#include "app/database_kinds.h"
#include "app/slot_state.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/grid/cell_store.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>

struct AppState;

// What a grid's open file is, for the top grid (1) or the bottom grid (2):
// its path, kind, open handle and Cards table, what the grid's data control
// was given, the card count of the rows the grid shows and the deck's
// sideboard total. Everyone reads them through the const accessors; only the
// code that opens, closes and refreshes a grid's file writes them
// (GridFileOf, db/grid_slot_file.h). Opening a file works each
// of them out once, on the one handle the slot holds; the sideboard total is
// worked out again only when the rows change (a write, a refresh, a new
// selection). The slot tells the window what to show by its signals, so no
// command leaves the caption or the count label stale:
//   logic -> GridSlot -> signals -> main window;  main window -> GridSlot;
//   grid model -> GridSlot::Write (a cell edit) -> the answer as a value.
class GridSlot : public QObject, public CellStore {
    Q_OBJECT
public:
    // What the slot holds of its file (written through GridFileOf).
    struct File {
        // The file's path, "" when the grid shows none.
        QString Path;
        // Its kind (keeps its value when the slot empties).
        DatabaseKind Kind{};
        // The open database, and its table-type Cards recordset (PrimaryKey is
        // its current index for every kind but Deck).
        DatabasePtr Handle;
        RecordsetPtr CardsTable;
        // The last record change made in this run; null for none.
        QDateTime LastUpdated;
        // The card total of the count label.
        int32_t Count = 0;
        // The index of the grid column bound to Qty, -1 when none.
        int QtyColumn = -1;
        // What the grid's data control was given (database name and record source).
        QString DataDatabaseName;
        QString RecordSource;
        // The kind's filter or sort order was refused, so the grid shows every
        // row and the count counts every row.
        bool SelectionUnfiltered = false;
    };

    explicit GridSlot(int grid);

    int Grid() const { return grid_; }
    const QString& Path() const { return file_.Path; }
    DatabaseKind Kind() const { return file_.Kind; }
    // The handle kept, open or closed; null when none.
    const DatabasePtr& Handle() const { return file_.Handle; }
    // The file's open handle; null when the grid shows no file.
    DatabasePtr Database() const;
    const RecordsetPtr& CardsTable() const { return file_.CardsTable; }
    const QDateTime& LastUpdated() const { return file_.LastUpdated; }
    int32_t Count() const { return file_.Count; }
    int QtyColumn() const { return file_.QtyColumn; }
    const QString& DataDatabaseName() const { return file_.DataDatabaseName; }
    const QString& RecordSource() const { return file_.RecordSource; }
    bool SelectionUnfiltered() const { return file_.SelectionUnfiltered; }

    // The grid's caption (the text above the rows).
    void SetCaption(const QString& caption);
    // A new file is in the slot, or none (Path "").
    void FileReplaced();

    // The card count of the rows shown, worked out from the file; shown with
    // the kept sideboard total.
    void SetCount(int32_t count);
    // A change a write through the grid made to the count.
    void AddToCount(int32_t delta);
    // The count could not be worked out: the label shows the error.
    void CountFailed(const QString& error);
    // The rows changed (a write, a refresh, a new selection): the sideboard
    // total is worked out again on the open handle, then the count shown.
    void RowsChanged();
    // The rows were counted anew (count) after they changed: the sideboard
    // total is worked out again too, and both shown.
    void RowsCounted(int32_t count);
    // Shows the count and the sideboard total as they are kept (nothing for
    // a file whose cards were not counted yet).
    void ShowCount();

    // The sideboard total as the label shows it ("0" for a file that is no
    // deck); empty when it could not be worked out (SideboardError says why).
    QString SideboardText() const;
    QString SideboardError() const { return sideboardError_; }

    // --- The cells the grid's model writes (grid_slot_write.cpp) -----------
    // Writes one cell on the set the grid shows (its data control's dynaset
    // on the slot's handle): a new row for the add line, else an edit of the
    // row; the row passes the Validate step, then is stored, and the set
    // stands on an added row. An engine error cancels the edit and is
    // returned for the grid to raise; nothing is thrown.
    [[nodiscard]] CellWritten Write(const CellWrite& cell) override;

signals:
    void captionChanged(const QString& caption);
    // count: the cards of the rows shown; sideboardText: the deck's sideboard total.
    void countChanged(int count, const QString& sideboardText);
    // The count label shows an error instead of a count.
    void countFailed(const QString& error);
    // The slot holds another file (path "" for none).
    void fileChanged(const QString& path);

private:
    friend struct GridSlotFiles;
    void workOutSideboard();

    const int grid_;
    File file_;
    int32_t sideboard_ = 0;
    QString sideboardError_;
    QString countError_;
    bool counted_ = false;  // the file's cards were counted (or the count failed)
};

// The slot of grid 1 or 2 of the state (made on first use; held by the state).
GridSlot& GridSlotOf(AppState& state, int grid);
const GridSlot& GridSlotOf(const AppState& state, int grid);

// The sum of Sideboard copies over the Cards rows of an open deck. Throws the
// engine's error when it cannot be worked out.
int32_t SideboardTotalOf(const DatabasePtr& db);
