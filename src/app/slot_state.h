#pragma once

#include "app/database_kinds.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class GridSlot;
class SlotView;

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

// The database slots behind the two grids and the master list, and the two
// reference databases of the data folder.
struct SlotState {
    // Path of each slot's file, "" when empty: 1 top grid, 2 bottom grid,
    // 3 master list, 5 default inventory.
    std::array<QString, 7> DBName;
    // Kind of the file shown in grid 1 and 2 (keeps its value when the slot empties).
    std::array<DatabaseKind, 3> DBKind{};
    // The open database of slots 1 to 3.
    std::array<DatabasePtr, 5> DBHandle;
    // The table-type Cards recordset of slots 1 to 3; PrimaryKey is its
    // current index for every kind but Deck.
    std::array<RecordsetPtr, 4> DBTable;
    // Per grid: the last record change made in this run; null for none.
    std::array<QDateTime, 3> LastUpdated;
    // Per grid: the card total of the count label (GridSlot::Count).
    std::array<int32_t, 3> GridCardCount{};
    // Per grid: the index of the grid column bound to Qty, -1 when none.
    std::array<int, 3> QtyColumn{-1, -1, -1};

    // Per grid: what the grid's data control was given (database name and record source).
    std::array<QString, 3> CardDataDatabaseName;
    std::array<QString, 3> CardDataRecordSource;
    // Per grid: the kind's filter or sort order was refused, so the grid shows
    // every row and the count counts every row.
    std::array<bool, 3> SelectionUnfiltered{};

    // The rulings database (data/Rulings.Dat) and its Rulings table.
    DatabasePtr RulingsDB;
    RecordsetPtr RulingsTable;
    // The language database (data/Language.mdb) and its Cards table.
    DatabasePtr LanguageDB;
    RecordsetPtr LanguageTable;

    // The main window's side of the grid slots; null until a window is attached.
    SlotView* View = nullptr;
    // The two grids' slots (GridSlotOf, db/grid_slot.h), made on first use.
    std::array<std::shared_ptr<GridSlot>, 3> Grids;
};
