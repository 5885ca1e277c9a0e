#pragma once

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

#include <QString>
#include <cstdint>
#include <memory>

class GridSlot;
class MasterList;

// The places a card file is held, as the setup's database page and the
// settings file number them: the two grids, the master list and the default
// inventory (a path only).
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
    RulingsOpen = 16,
};

// The files the program holds open: the two grids' slots, the master list,
// the default inventory's path and the two reference databases of the data
// folder.
struct SlotState {
    // The files the settings file names for the grids and the master list
    // (DBName(1), DBName(2), DBName(3)): read at start-up, where the start-up
    // opens them from; the shutdown puts the paths of the files held back
    // before the settings file is written. The files held are the slots'.
    struct StoredPaths {
        QString Top;
        QString Bottom;
        QString Master;
    } StartPaths;
    // The default inventory (slot 5): a path only.
    QString DefaultInventoryPath;

    // The rulings database (data/Rulings.Dat) and its Rulings table.
    DatabasePtr RulingsDB;
    RecordsetPtr RulingsTable;
    // The language database (data/Language.mdb) and its Cards table.
    DatabasePtr LanguageDB;
    RecordsetPtr LanguageTable;

    // The top and the bottom grid's slots (db/grid_slot.h): path, kind,
    // handle and the rest of what each grid's open file is; and the master
    // list (db/master_list.h). Each is made on first use (by a reader of a
    // const state too) and holds its own file.
    GridSlot& Top();
    GridSlot& Bottom();
    MasterList& Master();
    const GridSlot& Top() const;
    const GridSlot& Bottom() const;
    const MasterList& Master() const;

    // The slot of the grid the user activated last, as the main window shows
    // it (set by the window alone: Main::SetActiveGrid); the top grid's
    // before the window shows one (ActiveGridSlot). The file choosers start
    // in its file's folder (ActiveGridPath) and a file a command made is
    // shown in it when neither grid is empty (ReopenDatabases,
    // SlotToShowIn). A command started from a menu is given
    // its grid by the window, not read from here.
    GridSlot* Active = nullptr;
    GridSlot& ActiveGridSlot();
    const GridSlot& ActiveGridSlot() const;
    // The grid a file is shown in when the user names none (File > Open, a
    // file a command made): an empty grid first, the top one before the
    // bottom one, so that no file the user has open is let go for it; else
    // the active one.
    GridSlot& SlotToShowIn();

private:
    mutable std::shared_ptr<GridSlot> top_;
    mutable std::shared_ptr<GridSlot> bottom_;
    mutable std::shared_ptr<MasterList> master_;
};
