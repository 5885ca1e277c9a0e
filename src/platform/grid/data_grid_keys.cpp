// The keys the grid takes: the handlers' keys, Tab, the editor's keys and the
// cursor keys of its panes.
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

// --- Keys -----------------------------------------------------------------------

bool DataGrid::HandleKey(QKeyEvent* e)
{
    const int key = VirtualKey(e);
    if (key != 0 && keyDown_ && keyDown_(key, ShiftState(e->modifiers())) == 0)
        return true;
    int ascii = 0;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        ascii = 13;
    else if (e->key() == Qt::Key_Escape)
        ascii = 27;
    else if (e->key() == Qt::Key_Backspace)
        ascii = 8;
    else if (e->text().size() == 1 && e->text()[0].unicode() >= 32)
        ascii = e->text()[0].unicode();
    if (ascii != 0 && keyPress_ && keyPress_(ascii) == 0)
        return true;
    // The grid's own keys. Tab and Shift+Tab go to the next and previous
    // column, over both panes; with Ctrl they leave the grid for the next or
    // previous control of the window, as from any control that takes Tab
    // itself (a value being typed is stored first).
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    const bool forward = e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
    if (tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return TabMove(forward);
    if (tab && (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier)) {
        if (CommitEdit())
            focusNextPrevChild(forward);
        return true;
    }
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && !DataChanged() && !selection_.isEmpty() && AllowDelete()) {
        DeleteSelectedRows();
        return true;
    }
    return false;
}

// Tab (forward) or Shift+Tab: an open edit is stored first, then the next or
// previous visible column of the row becomes current, past the row's end the
// first column of the next row (the add line included), before its start the
// last column of the row above; the first and last cells stay put. The grid's
// table keeps the keyboard focus (an editor closed gives it back). A value
// typed into the add line makes a new row, and the move is made in it.
bool DataGrid::TabMove(bool forward)
{
    const QModelIndex cur = Current();
    const QList<int> shown = ShownColumns();
    if (!cur.isValid() || shown.isEmpty())
        return false;
    // Taken before the store: a row added from the add line stands where the
    // add line stood.
    const int row = cur.row();
    const int at = shown.indexOf(cur.column());
    if (!CommitEdit())
        return true;  // refused: the value stays in its cell
    const int last = model_->rowCount() - 1;
    int toRow = std::min(row, last);
    int toAt = at < 0 ? 0 : at;
    if (forward) {
        if (toAt + 1 < shown.size())
            ++toAt;
        else if (toRow < last) {
            ++toRow;
            toAt = 0;
        }
    } else {
        if (toAt > 0)
            --toAt;
        else if (toRow > 0) {
            --toRow;
            toAt = int(shown.size()) - 1;
        }
    }
    if (toRow < 0)
        return true;
    SetCurrentRow(toRow, shown[toAt]);
    if (!view_->hasFocus())
        view_->setFocus(Qt::TabFocusReason);
    return true;
}

// Keys of an open cell editor taken before the editor's own handling: Tab
// and Shift+Tab store the value and move on (TabMove), with Ctrl they leave
// the grid once it is stored; Enter and Return
// store it at once, then go to the handlers (whose Enter moves to the next
// row). The value is stored once, by this pane's view alone.
bool DataGrid::EditorKey(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        if (e->modifiers() & Qt::AltModifier)
            return false;
        return HandleKey(e);
    }
    const bool hadFocus = ActiveCellEditor() && ActiveCellEditor()->hasFocus();
    if (!CommitEdit())
        return true;  // refused: the value stays in its cell
    if (hadFocus && !view_->hasFocus())
        view_->setFocus(Qt::OtherFocusReason);
    HandleKey(e);
    return true;
}

// A cursor move in a view goes over the whole set (the views hold only the
// rows in sight): the cell it reaches is made current and scrolled into
// view. Returns it as a cell of the views.
QModelIndex DataGrid::MoveInPane(int action, Qt::KeyboardModifiers modifiers)
{
    using A = GridTableView;
    // The cell being edited is left only once its value is stored.
    if (!CommitEdit())
        return shownRows_->MapFromSource(Current());
    // The grid is one table: the moves across go over the whole row, the
    // frozen columns included, and the moves up and down keep the column,
    // whichever pane shows it and however the focus came to the grid.
    const QList<int> shown = ShownColumns();  // the columns in display order
    const int last = model_->rowCount() - 1;
    if (shown.isEmpty() || last < 0)
        return {};
    const QModelIndex cur = Current();
    int row = cur.isValid() ? std::min(cur.row(), last) : 0;
    int at = cur.isValid() ? std::max(0, int(shown.indexOf(cur.column()))) : 0;
    const int end = int(shown.size()) - 1;
    const bool ctrl = modifiers & Qt::ControlModifier;
    bool across = true;
    switch (action) {
    case A::MoveUp:
    case A::MoveDown:
        row = action == A::MoveUp ? std::max(0, row - 1) : std::min(last, row + 1);
        across = false;
        break;
    case A::MovePageUp:
    case A::MovePageDown: {
        // A page up from the cell's bottom edge, down from its top edge (a
        // cell leaves its grid line out).
        const int top = RowTop(row);
        const int bottom = top + RowPixels() - (view_->showGrid() ? 2 : 1);
        const int height = view_->viewport()->height();
        const int r = RowAtY(action == A::MovePageUp ? bottom - height : top + height);
        row = r >= 0 ? r : (action == A::MovePageUp ? 0 : last);
        across = false;
        break;
    }
    case A::MoveHome:
        at = 0;
        if (ctrl)
            row = 0;
        break;
    case A::MoveEnd:
        at = end;
        if (ctrl)
            row = last;
        break;
    case A::MoveLeft: at = std::max(0, at - 1); break;
    case A::MoveRight: at = std::min(end, at + 1); break;
    case A::MoveNext:  // past the last column: the next row's first (after the last row, the first)
        if (at < end) {
            ++at;
        } else {
            at = 0;
            row = row < last ? row + 1 : 0;
        }
        break;
    case A::MovePrevious:
        if (at > 0) {
            --at;
        } else {
            at = end;
            row = row > 0 ? row - 1 : last;
        }
        break;
    default:
        return {};
    }
    SetCurrentRow(row, across || !cur.isValid() ? shown[at] : cur.column());
    return shownRows_->MapFromSource(Current());
}

// The cursor keys of a table view, taken by the grid (the view's own
// handling would move within the rows it holds).
bool DataGrid::PaneKey(QKeyEvent* e)
{
    using A = GridTableView;
    int action = 0;
    switch (e->key()) {
    case Qt::Key_Up: action = A::MoveUp; break;
    case Qt::Key_Down: action = A::MoveDown; break;
    case Qt::Key_Left: action = A::MoveLeft; break;
    case Qt::Key_Right: action = A::MoveRight; break;
    case Qt::Key_Home: action = A::MoveHome; break;
    case Qt::Key_End: action = A::MoveEnd; break;
    case Qt::Key_PageUp: action = A::MovePageUp; break;
    case Qt::Key_PageDown: action = A::MovePageDown; break;
    default:
        return false;
    }
    MoveInPane(action, e->modifiers());
    e->accept();
    return true;
}

// Any other key of the main pane while the current cell is in a frozen
// column goes to the frozen pane, which shows that cell (typing there opens
// its editor); the main pane holds the grid's keyboard focus.
bool DataGrid::FrozenCellKey(const QTableView* pane, QKeyEvent* e)
{
    const int column = Col();
    if (pane != view_ || !FrozenViewShown() || column < 0 || !view_->isColumnHidden(column))
        return false;
    static_cast<GridTableView*>(frozenView_)->TakeKey(e);
    return true;
}
