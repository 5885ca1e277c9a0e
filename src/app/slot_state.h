#pragma once

#include "app/database_kinds.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class GridSlot;

// The places a card file is held: the two grids, the master list and the
// default inventory (a path only).
enum DatabaseSlot : int16_t {
    TopGrid = 1,
    BottomGrid = 2,
    MasterDatabase = 3,
    DefaultInventory = 5,
};

// Where CloseDatabaseFile found a file open (bits of DBOpenFlags).
enum DBOpenFlag : int16_t {
    TopGridOpen = 1,
    BottomGridOpen = 2,
    MasterOpen = 4,
    LanguageOpen = 8,
};

// The files the program holds open: the two grids' slots, the master list,
// the default inventory's path and the two reference databases of the data
// folder.
struct SlotState {
    // The master list (slot 3): its path, open database and table-type Cards
    // recordset (PrimaryKey its current index).
    QString MasterPath;
    DatabasePtr MasterDB;
    RecordsetPtr MasterTable;
    // The default inventory (slot 5): a path only.
    QString DefaultInventoryPath;

    // The rulings database (data/Rulings.Dat) and its Rulings table.
    DatabasePtr RulingsDB;
    RecordsetPtr RulingsTable;
    // The language database (data/Language.mdb) and its Cards table.
    DatabasePtr LanguageDB;
    RecordsetPtr LanguageTable;

    // The two grids' slots (GridSlotOf, db/grid_slot.h): path, kind, handle
    // and the rest of what each grid's open file is. Made on first use, by a
    // reader of a const state too.
    mutable std::array<std::shared_ptr<GridSlot>, 3> Grids;
};

// The slot of grid 1 or 2 (any other number: grid 1), made on first use.
GridSlot& GridSlotOf(SlotState& s, int grid);
const GridSlot& GridSlotOf(const SlotState& s, int grid);

// The path held in slot 1 or 2 (the grids), 3 (the master list) or 5 (the
// default inventory), for the code that goes over slot numbers; "" for any
// other number.
QString SlotPath(const SlotState& s, int slot);

// The grid's path as the settings file loads and saves it (DBName(1),
// DBName(2)); the path a grid opens at start-up.
QString& StoredGridPath(SlotState& s, int grid);
