#pragma once

#include "db/grid_slot.h"

// Write access to what a grid slot holds of its file. Only the code that
// opens, closes and refreshes a grid's file includes this: db/slot_database,
// db/record_selection, db/database_upgrade, the File menu's open and close,
// the grid's column binding, its recount and delete, the SQL window's record
// source, the setup's change of databases; and tests that lay out a slot.
struct GridSlotFiles {
    static GridSlot::File& Of(GridSlot& slot) { return slot.file_; }
};

// The file state of grid 1 or 2 (any other number: grid 1), for writing.
inline GridSlot::File& GridFileOf(SlotState& s, int grid) { return GridSlotFiles::Of(GridSlotOf(s, grid)); }
inline GridSlot::File& GridFileOf(AppState& state, int grid) { return GridSlotFiles::Of(GridSlotOf(state, grid)); }

// The open database and the Cards table of slot 1 or 2 (a grid) or 3 (the
// master list), for the code that opens and closes a slot's file.
inline DatabasePtr& SlotHandleOf(SlotState& s, int slot)
{
    return slot == MasterDatabase ? s.MasterDB : GridFileOf(s, slot).Handle;
}
inline RecordsetPtr& SlotTableOf(SlotState& s, int slot)
{
    return slot == MasterDatabase ? s.MasterTable : GridFileOf(s, slot).CardsTable;
}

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
