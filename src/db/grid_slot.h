#pragma once

#include "app/database_kinds.h"
#include "platform/dao/database.h"
#include "platform/grid/cell_store.h"

#include <QObject>
#include <QString>
#include <cstdint>

struct AppState;

// What a grid's open file is, for the top grid (1) or the bottom grid (2):
// its path, kind and open handle (AppState::Slots keeps them for the
// program's readers; the slot code writes them), the card count of the rows
// the grid shows and the deck's sideboard total. Opening a file works each
// of them out once, on the one handle the slot holds; the sideboard total is
// worked out again only when the rows change (a write, a refresh, a new
// selection). The slot tells the window what to show by its signals, so no
// command leaves the caption or the count label stale:
//   logic -> GridSlot -> signals -> main window;  main window -> GridSlot.
class GridSlot : public QObject, public CellStore {
    Q_OBJECT
public:
    GridSlot(AppState& state, int grid);

    int Grid() const { return grid_; }
    QString Path() const;
    DatabaseKind Kind() const;
    // The file's open handle; null when the grid shows no file.
    DatabasePtr Database() const;
    int32_t Count() const;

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
    // Shows the count and the sideboard total as they are kept.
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
    void workOutSideboard();

    AppState& state_;
    const int grid_;
    int32_t sideboard_ = 0;
    QString sideboardError_;
    QString countError_;
};

// The slot of grid 1 or 2 of the state (made on first use; held by the state).
GridSlot& GridSlotOf(AppState& state, int grid);

// The sum of Sideboard copies over the Cards rows of an open deck. Throws the
// engine's error when it cannot be worked out.
int32_t SideboardTotalOf(const DatabasePtr& db);
