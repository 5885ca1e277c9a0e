#pragma once

#include <QString>
#include <functional>

class DataGrid;
class GridSlot;
class QWidget;

// What the search windows need of the main window, for a grid named by its
// slot: the grid that shows the slot's rows, the grid the user activated
// last, making a grid the active one, the state of a grid's "Find" toolbar
// button and the Query menu's items. The main window fills it in; tests give
// a small stand-in. The rest (record sources, the Find button pressed,
// layouts kept) goes through the grid's slot, whose signals the window shows.
struct SearchHost {
    // The window the dialogs belong to (their parent); may be null.
    QWidget* Window = nullptr;
    // The grid that shows the slot's rows; null when there is none.
    std::function<DataGrid*(const GridSlot&)> Grid;
    // The slot of the grid the user activated last (the Query menu's and
    // the SQL window's grid).
    std::function<GridSlot&()> ActiveGrid;
    // The slot's grid becomes the active grid (blue text).
    std::function<void(const GridSlot&)> ActivateGrid;
    // Whether the two-state "Find" button of the slot's grid is down.
    std::function<bool(const GridSlot&)> FindButtonPressed;
    // mnuSQL(i), i = 0..29: its caption and whether it is shown.
    std::function<void(int, const QString&, bool)> SetQueryMenuItem;
    // Counts the cards of the rows the slot's grid shows now into its count
    // label.
    std::function<void(const GridSlot&)> UpdateCardCount;
    // GetStats for the slot's grid (statistics and card count); when not
    // set, the grid's card count is refreshed instead.
    std::function<void(const GridSlot&)> GetStats;
};
