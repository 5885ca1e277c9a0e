// The grid's panes and their scrolling: the frozen pane, the rows fitted to
// the height, the row scroll bar, the current row moved and kept in sight.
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

// --- Panes and scrolling ------------------------------------------------------

bool DataGrid::FrozenViewShown() const { return !frozenView_->isHidden(); }

QHeaderView* DataGrid::RowSelectors() const
{
    return (FrozenViewShown() ? frozenView_ : view_)->verticalHeader();
}

int DataGrid::RowOfSection(int section) const
{
    return section < 0 ? -1 : shownRows_->First() + section;
}

QModelIndex DataGrid::ToSource(const QModelIndex& index) const
{
    return index.model() == shownRows_ ? shownRows_->MapToSource(index) : index;
}

QModelIndex DataGrid::Current() const { return cursor_->currentIndex(); }

int DataGrid::RowPixels() const { return std::max(1, view_->verticalHeader()->defaultSectionSize()); }

int DataGrid::RowTop(int row) const
{
    return (row - shownRows_->First()) * RowPixels() - shift_;
}

// The row at a height of the views' viewports (-1: none there).
int DataGrid::RowAtY(int y) const
{
    const qint64 h = RowPixels();
    const qint64 at = qint64(shownRows_->First()) * h + shift_ + y;
    if (at < 0 || at >= qint64(model_->rowCount()) * h)
        return -1;
    return int(at / h);
}

// While columns are frozen the frozen view shows them and the row
// selectors; otherwise it is hidden, and the main view shows the row
// selectors.
void DataGrid::ShowFrozenView(bool on)
{
    if (on == FrozenViewShown())
        return;
    if (!on) {
        // An edit open in the pane is stored; the focus stays in the grid
        // (hiding the focused pane would pass it on as a Tab key does,
        // moving the current cell).
        if (DataChanged() && frozenView_->isAncestorOf(ActiveCellEditor()))
            CommitEdit();
        if (frozenView_->hasFocus() || frozenView_->isAncestorOf(QApplication::focusWidget()))
            view_->setFocus(Qt::OtherFocusReason);
    }
    view_->verticalHeader()->setVisible(!on);
    frozenView_->setVisible(on);
    FitRows();
}

// Rows scroll one at a time: the bar's last place shows the last row
// whole, at the bottom of the views.
void DataGrid::SetRowRange()
{
    const int full = std::max(1, view_->viewport()->height() / RowPixels());
    rowBar_->setRange(0, std::max(0, model_->rowCount() - full));
    rowBar_->setPageStep(full);
    rowBar_->setSingleStep(1);
}

// The rows the views show: from the first row in sight (a row cut at the
// top included), as many as the viewport can show and one more (a key
// moving down finds the next row there). The scroll bar's value is the
// first row shown, except at the end of the set: there the last row stands
// at the bottom of the views and the first row shown may be cut.
void DataGrid::FitRows()
{
    // Never inside a reset of the model (a view's reset resizes its
    // viewport): the rows are fitted once the reset is told.
    if (within_.ModelReset || shownRows_->Moving()) {
        QueueFit();
        return;
    }
    if (within_.FittingRows)
        return;
    const ScopedFlag fitting(within_.FittingRows);
    const qint64 h = RowPixels();
    const qint64 height = view_->viewport()->height();
    int first = 0, shift = 0, size = 0;
    const auto place = [&] {
        SetRowRange();
        qint64 offset = rowBar_->value() * h;
        if (rowBar_->maximum() > 0 && rowBar_->value() == rowBar_->maximum())
            offset = std::max<qint64>(0, model_->rowCount() * h - height);
        first = int(offset / h);
        shift = int(offset - first * h);
        size = int((height + shift + h - 1) / h) + 1;
    };
    place();
    // An edit open in a view is stored before its row leaves it (the views
    // hold no other rows to keep it on); a row it adds counts then. A value
    // refused keeps its row in sight.
    const QModelIndex current = Current();
    if (ActiveCellEditor() && current.isValid() && (current.row() < first || current.row() >= first + size)) {
        if (!CommitEdit()) {
            // A press on the bar that took the row away ends with the
            // refusal: the release went to its message, and the bar's
            // auto-repeat would take the row away again after every one.
            EndRowBarPress();
            const QSignalBlocker block(rowBar_);
            rowBar_->setValue(BarValueShowing(current.row()));
        }
        place();
    }
    shownRows_->SetWindow(first, size);
    ScopedFlag syncing(within_.SyncingPanes);
    shift_ = shift;
    for (QTableView* v : {frozenView_, view_}) {
        // The range as the view will set it, from the viewport's size now
        // (a resize being delivered has not reached the view yet).
        static_cast<GridTableView*>(v)->LayOutNow();
        QScrollBar* own = v->verticalScrollBar();
        own->setRange(0, std::max(0, v->verticalHeader()->length() - v->viewport()->height()));
        own->setValue(shift);
    }
    syncing.End();
    PlaceRowBar();
}

void DataGrid::EndRowBarPress()
{
    // (A bar not pressed takes a release as nothing.)
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), rowBar_->mapToGlobal(QPointF(0, 0)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rowBar_, &release);
}

// The scroll bar spans the main view's rows, below its column heads.
void DataGrid::PlaceRowBar()
{
    const QWidget* rowsArea = view_->viewport();
    const int top = rowBarBox_->mapFrom(this, rowsArea->mapTo(this, QPoint(0, 0))).y();
    rowBar_->setGeometry(0, top, rowBarBox_->width(), rowsArea->height());
}

// A view scrolled by pixels by itself (to show a cell it was asked for):
// the rows scroll by as many rows as it went, at least one. A viewport
// grown taller only takes what the view can show.
void DataGrid::OnPaneScrolled(int value)
{
    if (within_.SyncingPanes || within_.FittingRows || value == shift_)
        return;
    const QScrollBar* own = qobject_cast<QScrollBar*>(sender());
    if (own && value == own->maximum() && value < shift_) {
        FitRows();
        return;
    }
    const int h = RowPixels();
    const int moved = value - shift_;
    const int rows = moved > 0 ? (moved + h - 1) / h : -((-moved + h - 1) / h);
    rowBar_->setValue(std::clamp(rowBar_->value() + rows, rowBar_->minimum(), rowBar_->maximum()));
    FitRows();
}

// Each view's current cell is the grid's (none while that row is not
// shown).
void DataGrid::SyncPaneCurrents()
{
    const QModelIndex want = shownRows_->MapFromSource(Current());
    const ScopedFlag syncing(within_.SyncingPanes);
    for (QTableView* v : {frozenView_, view_})
        if (v->currentIndex() != want)
            v->selectionModel()->setCurrentIndex(want, QItemSelectionModel::NoUpdate);
}

// A cell made current in a view (a click, a key) is the grid's current cell.
void DataGrid::OnPaneCurrentChanged(const QModelIndex& current)
{
    if (within_.SyncingPanes || shownRows_->Moving() || !current.isValid())
        return;
    const QModelIndex s = shownRows_->MapToSource(current);
    if (s.isValid() && s != Current())
        cursor_->setCurrentIndex(s, QItemSelectionModel::NoUpdate);
}

void DataGrid::QueueFit()
{
    if (fitQueued_)
        return;
    fitQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fitQueued_ = false;
            FitRows();
        },
        Qt::QueuedConnection);
}

// Rows scroll one at a time: the scroll bar's value is the first row shown.
int DataGrid::BarValueShowing(int row) const
{
    const int full = rowBar_->pageStep();  // the rows in sight whole
    int first = rowBar_->value();
    if (row < first)
        first = row;
    else if (row >= first + full)
        first = row - full + 1;
    return std::clamp(first, rowBar_->minimum(), rowBar_->maximum());
}

void DataGrid::ScrollRowIntoView(int row)
{
    SetRowRange();
    rowBar_->setValue(BarValueShowing(row));
    FitRows();
}

// A cell's row in sight, and its column when the main view shows it (a
// frozen column is always in sight).
void DataGrid::ScrollCellIntoView(const QModelIndex& cell)
{
    if (!cell.isValid())
        return;
    ScrollRowIntoView(cell.row());
    const QModelIndex at = shownRows_->MapFromSource(cell);
    if (at.isValid() && !view_->isColumnHidden(cell.column()))
        view_->scrollTo(at);
}

QRect DataGrid::ShowCell(int row, int column)
{
    if (row < 0 || row >= model_->rowCount() || column < 0 || column >= Cols())
        return {};
    const QModelIndex idx = model_->index(row, column);
    ScrollCellIntoView(idx);
    QTableView* pane = FrozenViewShown() && !frozenView_->isColumnHidden(column) ? frozenView_ : view_;
    const QModelIndex at = shownRows_->MapFromSource(idx);
    const QRect r = at.isValid() ? pane->visualRect(at) : QRect();
    return r.isEmpty() ? QRect() : r.translated(pane->viewport()->mapTo(this, QPoint(0, 0)));
}

// Both views show the same columns in the same display order: the frozen
// view the first SplitterPos positions (and the row selectors), the main
// view the rest.
void DataGrid::ApplyLayout()
{
    ShowFrozenView(frozen_ > 0);
    ScopedFlag layingOut(within_.LayingOutColumns);
    QHeaderView* mh = view_->horizontalHeader();
    QHeaderView* fh = frozenView_->horizontalHeader();
    const int n = Cols();
    for (int pos = 0; pos < n && FrozenViewShown(); ++pos) {
        const int logical = mh->logicalIndex(pos);
        const int at = fh->visualIndex(logical);
        if (at != pos)
            fh->moveSection(at, pos);
    }
    int frozenWidth = 0;
    for (int c = 0; c < n; ++c) {
        const GridColumn& col = model_->Columns()[c];
        const int width = col.Width >= 0 ? col.Width : mh->defaultSectionSize();
        const bool inFrozen = mh->visualIndex(c) < frozen_;
        for (QHeaderView* h : {mh, fh})
            if (h->sectionSize(c) != width && width > 0 && (h == mh || FrozenViewShown()))
                h->resizeSection(c, width);
        view_->setColumnHidden(c, !col.Visible || inFrozen);
        if (FrozenViewShown())
            frozenView_->setColumnHidden(c, !col.Visible || !inFrozen);
        if (col.Visible && inFrozen)
            frozenWidth += width;
    }
    layingOut.End();
    frozenView_->setFixedWidth(frozenView_->verticalHeader()->width() + frozenWidth + 1);
    frozenView_->horizontalHeader()->setVisible(true);
    // The panes take their widths now: a scroll that follows at once
    // scrolls over the columns as they are shown.
    layout()->activate();
}

// --- Rows ---------------------------------------------------------------------

int DataGrid::Rows() const { return model_->RecordCount(); }

int DataGrid::Row() const
{
    const QModelIndex cur = Current();
    if (!cur.isValid() || cur.row() >= model_->RecordCount())
        return -1;
    return cur.row();
}

bool DataGrid::OnAddRow() const
{
    const QModelIndex cur = Current();
    return cur.isValid() && model_->IsAddRow(cur.row());
}

int DataGrid::Col() const
{
    const QModelIndex cur = Current();
    return cur.isValid() ? cur.column() : -1;
}

void DataGrid::SetCol(int column)
{
    if (column < 0) {
        // No current column: keep the row.
        return;
    }
    CheckColumn(column);
    const QModelIndex cur = Current();
    SetCurrentRow(cur.isValid() ? cur.row() : (Rows() > 0 ? 0 : -1), column);
}

void DataGrid::SetCurrentRow(int row, int column)
{
    if (row < 0 || row >= model_->rowCount() || Cols() == 0)
        return;
    if (column < 0) {
        const QModelIndex cur = Current();
        column = cur.isValid() ? cur.column() : -1;
    }
    if (column < 0 || column >= Cols()) {
        column = 0;
        for (int pos = 0; pos < Cols(); ++pos) {
            const int c = ColumnAtPosition(pos);
            if (model_->Columns()[c].Visible) {
                column = c;
                break;
            }
        }
    }
    const QModelIndex idx = model_->index(row, column);
    // The cell being edited is left only once its value is stored.
    if (idx != Current() && !CommitEdit())
        return;
    cursor_->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    ScrollCellIntoView(idx);
}

Bookmark DataGrid::CurrentBookmark() const
{
    const int row = Row();
    return row < 0 ? NoBookmark : model_->BookmarkAt(row);
}

void DataGrid::SetCurrentBookmark(Bookmark bookmark)
{
    const int row = model_->RowOf(bookmark);
    if (row < 0 || row >= model_->RecordCount())
        throw VbError(vberr::InvalidBookmark, QStringLiteral("Not a valid bookmark."));
    SetCurrentRow(row);
}

Bookmark DataGrid::RowBookmark(int position) const { return model_->BookmarkAt(position); }

Bookmark DataGrid::RelativeBookmark(int rows) const
{
    const int row = Row();
    if (row < 0)
        return NoBookmark;
    return model_->BookmarkAt(row + rows);
}

void DataGrid::MoveFirst()
{
    if (Rows() > 0)
        SetCurrentRow(0);
}

void DataGrid::MoveLast()
{
    if (Rows() > 0)
        SetCurrentRow(Rows() - 1);
}

void DataGrid::MoveNext() { MoveRecords(1); }
void DataGrid::MovePrevious() { MoveRecords(-1); }

void DataGrid::MoveRecords(int rows)
{
    if (Rows() == 0)
        return;
    const QModelIndex cur = Current();
    const int from = cur.isValid() ? std::min(cur.row(), Rows()) : (rows > 0 ? -1 : Rows());
    SetCurrentRow(std::clamp(from + rows, 0, Rows() - 1));
}

Bookmark DataGrid::FirstRow() const
{
    const int row = RowAtY(0);
    return row < 0 ? NoBookmark : model_->BookmarkAt(row);
}

void DataGrid::SetFirstRow(Bookmark bookmark)
{
    const int row = model_->RowOf(bookmark);
    if (row < 0)
        return;
    // Rows scroll one item at a time: the bar's value is the first row shown.
    SetRowRange();
    rowBar_->setValue(std::clamp(row, rowBar_->minimum(), rowBar_->maximum()));
}

int DataGrid::VisibleRows() const
{
    const int h = view_->verticalHeader()->defaultSectionSize();
    return h > 0 ? view_->viewport()->height() / h : 0;
}

int DataGrid::LeftCol() const
{
    if (view_->viewport()->width() <= 0)
        return -1;
    return view_->columnAt(0);
}

void DataGrid::Scroll(int columns, int rows)
{
    if (rows != 0) {
        SetRowRange();
        rowBar_->setValue(std::clamp(rowBar_->value() + rows, rowBar_->minimum(), rowBar_->maximum()));
    }
    if (columns == 0)
        return;
    QHeaderView* h = view_->horizontalHeader();
    // The shown scrollable columns, in display order.
    QList<int> shown;
    for (int pos = 0; pos < h->count(); ++pos) {
        const int c = h->logicalIndex(pos);
        if (!h->isSectionHidden(c))
            shown.append(c);
    }
    if (shown.isEmpty())
        return;
    const int left = view_->columnAt(0);
    int at = std::max(0, int(shown.indexOf(left)));
    at = std::clamp(at + columns, 0, int(shown.size()) - 1);
    QScrollBar* hb = view_->horizontalScrollBar();
    hb->setValue(std::clamp(h->sectionPosition(shown[at]), hb->minimum(), hb->maximum()));
}
