#pragma once

#include "db/grid_slot.h"

// Lays a grid slot out for a test: what the slot holds of its file, written
// directly (the program writes it only through the slot's own methods).
struct GridSlotFiles {
    static GridSlot::File& Of(GridSlot& slot) { return slot.file_; }
};

// The file state of grid 1 or 2 (any other number: grid 1), for writing.
inline auto& GridFileOf(SlotState& s, int grid) { return GridSlotFiles::Of(GridSlotOf(s, grid)); }
inline auto& GridFileOf(AppState& state, int grid) { return GridSlotFiles::Of(GridSlotOf(state, grid)); }

// Puts a path in slot 1 or 2 (a grid), 3 (the master list) or 5 (the default
// inventory).
inline void SetSlotPath(SlotState& s, int slot, const QString& path)
{
    if (slot == MasterDatabase)
        s.MasterPath = path;
    else if (slot == DefaultInventory)
        s.DefaultInventoryPath = path;
    else
        GridFileOf(s, slot).Path = path;
}
