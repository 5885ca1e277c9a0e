// The grid's selected rows (its row selectors).
#include "platform/grid/data_grid.h"
#include "platform/text/vb_color.h"

#include "platform/grid/key_codes.h"

#include "platform/grid/data_control.h"
#include "platform/grid/grid_accessible.h"
#include "platform/grid/grid_delegate.h"
#include "platform/grid/grid_export.h"
#include "platform/grid/grid_model.h"
#include "platform/grid/grid_table_view.h"
#include "platform/grid/shown_rows_model.h"
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"
#include "platform/text/caught.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdlib>
#include <optional>

// --- Selected rows --------------------------------------------------------------

Bookmark DataGrid::SelBookmark(int i) const
{
    if (i < 0 || i >= selection_.size())
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    return selection_[i];
}

void DataGrid::SelBookmarkAdd(Bookmark bookmark)
{
    if (bookmark == NoBookmark || selectedSet_.contains(bookmark))
        return;
    selection_.append(bookmark);
    selectedSet_.insert(bookmark);
    SelectionChanged(bookmark, true);
}

void DataGrid::SelBookmarkRemove(int i)
{
    if (i < 0 || i >= selection_.size())
        throw VbError(vberr::ItemNotFound, QStringLiteral("Item not found in this collection."));
    const Bookmark removed = selection_.takeAt(i);
    selectedSet_.remove(removed);
    SelectionChanged(removed, false);
}

void DataGrid::SelBookmarksClear()
{
    if (selection_.isEmpty())
        return;
    const Bookmark first = selection_.front();
    selection_.clear();
    selectedSet_.clear();
    SelectionChanged(first, false);
}

void DataGrid::SelectAllRows()
{
    const RecordsetPtr& rs = model_->Recordset();
    if (!rs)
        return;
    const int n = rs->RecordCount();
    selection_.reserve(n);
    selectedSet_.reserve(n);
    Bookmark first = NoBookmark;
    for (int i = 0; i < n; ++i) {
        const Bookmark b = rs->BookmarkAt(i);
        if (b != NoBookmark && !selectedSet_.contains(b)) {
            selection_.append(b);
            selectedSet_.insert(b);
            if (first == NoBookmark)
                first = b;
        }
    }
    SelectionChanged(first, true);
}

// A row became selected or no longer is (the first of them, when many did:
// as a table view tells its selection).
void DataGrid::SelectionChanged(Bookmark row, bool selected)
{
    frozenView_->viewport()->update();
    view_->viewport()->update();
    TellAccessibleSelection(*this, row, selected);
}

void DataGrid::OnRowSelectorPress(int row, Qt::KeyboardModifiers mods)
{
    if (row < 0 || row >= Rows())
        return;
    // Shift: from the row that started the selection, else (no row
    // selected) from the current row, to this one.
    const int anchor = !selection_.isEmpty() && anchorRow_ >= 0 && anchorRow_ < Rows() ? anchorRow_ : Row();
    if (mods & Qt::ShiftModifier && anchor >= 0) {
        const int step = row >= anchor ? 1 : -1;
        for (int r = anchor; r != row + step; r += step)
            SelBookmarkAdd(model_->BookmarkAt(r));
    } else if (mods & Qt::ControlModifier) {
        const Bookmark b = model_->BookmarkAt(row);
        const int at = selection_.indexOf(b);
        if (at >= 0)
            SelBookmarkRemove(at);
        else
            SelBookmarkAdd(b);
        anchorRow_ = row;
    } else {
        SelBookmarksClear();
        SelBookmarkAdd(model_->BookmarkAt(row));
        anchorRow_ = row;
    }
    SetCurrentRow(row);
}
