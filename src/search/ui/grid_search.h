#pragma once

#include <QObject>
#include <array>

struct AppState;
struct SearchHost;
class QLineEdit;

// The search boxes DBSearch(1), DBSearch(2) of the main window and the
// toolbar's Find toggle and FindNext, for grid slots 1 and 2:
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
    void AttachSearchBox(int grid, QLineEdit* box);
    QLineEdit* SearchBox(int grid) const;

    void SearchGrid(int grid);
    void ClearSearchBox(int grid);
    void ToggleFind(int grid);
    void FindNextMatch(int grid);

    // The search box's events, as the box raises them.
    void DBSearch_Change(int grid);
    // Returns true when the key is consumed.
    bool DBSearch_KeyDown(int grid, int key, Qt::KeyboardModifiers modifiers);
    // Returns true when the character is discarded.
    bool DBSearch_KeyPress(int grid, QChar ch);
    void DBSearch_MouseDown(int grid);

    bool SearchTextSelected(int grid) const { return selected_[size_t(grid)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int gridOf(QObject* o) const;

    AppState& state_;
    SearchHost& host_;
    std::array<QLineEdit*, 3> boxes_{};
    std::array<bool, 3> selected_{};
    bool findToggleBusy_ = false;
};
