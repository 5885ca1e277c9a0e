#pragma once

#include "platform/grid/scoped_flag.h"

#include <QTableView>
#include <functional>

// One of a grid's two panes (data_grid.cpp and its parts).
// A table view that tells while it is handling a key itself: a key that
// opens the cell editor is handed on to the editor, and must not be
// reported to the handlers a second time.
class GridTableView : public QTableView {
public:
    explicit GridTableView(bool* busy, QWidget* parent) : QTableView(parent), busy_(busy) {}
    // Lays out the rows now when a change left that for later.
    void LayOutNow() { executeDelayedItemsLayout(); }
    // Cursor moves made by the grid (over the whole set: the view holds
    // only the rows in sight); the action is a CursorAction.
    using QTableView::CursorAction;
    using QTableView::MoveUp;
    using QTableView::MoveDown;
    using QTableView::MoveLeft;
    using QTableView::MoveRight;
    using QTableView::MoveHome;
    using QTableView::MoveEnd;
    using QTableView::MovePageUp;
    using QTableView::MovePageDown;
    using QTableView::MoveNext;
    using QTableView::MovePrevious;
    using Mover = std::function<QModelIndex(int action, Qt::KeyboardModifiers)>;
    void SetMover(Mover mover) { mover_ = std::move(mover); }
    // Whether the view may make a move of its own now (a first cell when it
    // takes the focus with none current).
    void SetOwnMoves(std::function<bool()> allowed) { ownMoves_ = std::move(allowed); }
    // A key for this pane's current cell that came to the other pane, which
    // holds the grid's keyboard focus (typing into a frozen column opens
    // its editor here).
    void TakeKey(QKeyEvent* e) { keyPressEvent(e); }

protected:
    // With a mover, the view moves its cursor itself only to the next or
    // previous cell after an edit (Tab in the editor); the grid takes the
    // cursor keys, and other moves stay put unless own moves are allowed.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (!mover_)
            return QTableView::moveCursor(action, modifiers);
        if (closing_)
            return mover_(action, modifiers);
        return ownMoves_ && ownMoves_() ? QTableView::moveCursor(action, modifiers) : currentIndex();
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        closing_ = true;
        QTableView::closeEditor(editor, hint);
        closing_ = false;
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const ScopedFlag handling(*busy_);
        QTableView::keyPressEvent(e);
    }
    // The grid tells assistive technology of its current cell itself, as a
    // cell of its whole set: a pane's own news would name a row of those in
    // sight, in the pane's numbering.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QAbstractItemView::currentChanged(current, previous);
    }

private:
    bool* busy_;
    Mover mover_;
    std::function<bool()> ownMoves_;
    bool closing_ = false;
};
