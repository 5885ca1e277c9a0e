#pragma once

#include "app/app_state.h"
#include "db/grid_slot.h"

#include <stdexcept>

// Tests name the main window's grids by number, as their case tables do: 1
// the top grid, 2 the bottom one. The program names a grid by its slot (and,
// in the window, its pane: support/pane_numbers.h).
inline GridSlot& SlotOfGrid(AppState& state, int grid)
{
    if (grid != 1 && grid != 2)
        throw std::invalid_argument("a grid is 1 (top) or 2 (bottom)");
    return grid == 1 ? state.Slots.Top() : state.Slots.Bottom();
}

// The number of the grid the user activated last (the top one before any).
inline int ActiveGridNumber(const AppState& state)
{
    return &state.Slots.ActiveGridSlot() == &state.Slots.Top() ? 1 : 2;
}

// Makes grid 1 or 2 the user's active grid where no window shows the grids
// (a window's own activation: Main::ActivateGrid).
inline void SetActiveGridNumber(AppState& state, int grid) { state.Slots.Active = &SlotOfGrid(state, grid); }
