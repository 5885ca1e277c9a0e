#pragma once

#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "support/grid_numbers.h"

// The main window's pane of grid 1 (top) or 2 (bottom).
inline GridPane& PaneOfGrid(Main& main, int grid)
{
    if (grid != 1 && grid != 2)
        throw std::invalid_argument("a grid is 1 (top) or 2 (bottom)");
    return grid == 1 ? main.Top() : main.Bottom();
}
