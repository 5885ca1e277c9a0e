#pragma once

#include <QObject>
#include <vector>

struct AppState;
class GridSlot;
struct SearchHost;
class QLineEdit;

// The search boxes of the main window's grids (DBSearch1, DBSearch2) and the
// toolbars' Find toggle and FindNext, for a grid named by its slot:
//  - typing a prefix moves the grid to the first row whose search field
//    (Name, or the leftmost column) begins with it; the cursor keys in the
//    box move the grid;
//  - ToggleFind follows the grid's Find button: down opens the Find dialog,
//    up drops the find and shows the kind's rows again;
//  - FindNextMatch moves on to the next row of the last find.
class GridSearch : public QObject {
    Q_OBJECT
public:
    GridSearch(AppState& state, SearchHost& host, QObject* parent = nullptr);

    // Connects the search box of a grid (its Change, key, mouse and focus events).
    void AttachSearchBox(GridSlot& slot, QLineEdit* box);
    QLineEdit* SearchBox(const GridSlot& slot) const;

    void SearchGrid(GridSlot& slot);
    void ClearSearchBox(GridSlot& slot);
    void ToggleFind(GridSlot& slot);
    void FindNextMatch(GridSlot& slot);

    // The search box's events, as the box raises them.
    void DBSearch_Change(GridSlot& slot);
    // Returns true when the key is consumed.
    bool DBSearch_KeyDown(GridSlot& slot, int key, Qt::KeyboardModifiers modifiers);
    // Returns true when the character is discarded.
    bool DBSearch_KeyPress(GridSlot& slot, QChar ch);
    void DBSearch_MouseDown(GridSlot& slot);

    bool SearchTextSelected(const GridSlot& slot) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A grid's search box and whether its text was selected by a click.
    struct Box {
        GridSlot* Slot = nullptr;
        QLineEdit* Edit = nullptr;
        bool Selected = false;
    };
    Box* boxOf(const GridSlot& slot);
    const Box* boxOf(const GridSlot& slot) const;
    Box* boxOf(const QObject* edit);

    AppState& state_;
    SearchHost& host_;
    std::vector<Box> boxes_;
    bool findToggleBusy_ = false;
};
