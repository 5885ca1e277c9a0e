#pragma once

#include <QString>
#include <functional>

class DataControl;
class DataGrid;
class QWidget;

// What the search windows need of the main window, for grid slot 1 or 2:
// its grid and data control, making a grid the active one, the state of a
// grid's "Find" toolbar button and the Query menu's items. The main window
// fills it in; tests give a small stand-in. The rest (record sources, the
// Find button pressed, layouts kept) goes through the grid's slot, whose
// signals the window shows.
struct SearchHost {
    // The window the dialogs belong to (their parent); may be null.
    QWidget* Window = nullptr;
    // Grid(i) and CardData(i); null when there is none.
    std::function<DataGrid*(int)> Grid;
    std::function<DataControl*(int)> CardData;
    // ActivateGrid(i): the grid becomes ActiveGrid (blue text).
    std::function<void(int)> ActivateGrid;
    // Whether the two-state "Find" button of Toolbar(i) is down.
    std::function<bool(int)> FindButtonPressed;
    // mnuSQL(i), i = 0..29: its caption and whether it is shown.
    std::function<void(int, const QString&, bool)> SetQueryMenuItem;
    // Counts the cards of the rows grid i shows now into its count label.
    std::function<void(int)> UpdateCardCount;
    // GetStats for grid i (statistics and card count); when not set, the
    // card count of grid i is refreshed instead.
    std::function<void(int)> GetStats;
};
