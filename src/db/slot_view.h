#pragma once

#include "platform/dao/database.h"

#include <QString>

// What the slot code drives in the main window for grid slot 1 or 2: the grid
// Grid(Slot), its data control CardData(Slot) and its toolbar Toolbar(Slot).
// The caption and the card-count label follow the grid's slot (GridSlot's
// signals). The main window implements it; tests use a double.
class SlotView {
public:
    virtual ~SlotView() = default;

    // Data control: the open file it shows for the grid (the slot's own
    // handle; null for none). It lets go of the records it held and runs its
    // record source on that handle when refreshed. Throws VbError when the
    // file is refused.
    virtual void setDatabase(int slot, const DatabasePtr& db) = 0;
    // Data control: the query it runs (a table name or a SELECT). Throws
    // VbError when the text cannot be taken.
    virtual void setRecordSource(int slot, const QString& recordSource) = 0;
    // Data control: runs the record source and fills the grid. A SELECT is
    // opened as untrusted SQL (RecordsetOption::Untrusted: one read-only
    // statement). Throws VbError with the engine's description when the query
    // is refused.
    virtual void refresh(int slot) = 0;
    // Data control: the dynaset its last refresh opened on the file path,
    // while nothing was committed to the file since (it then holds exactly
    // the rows its query gives); null otherwise, or when the view does not tell.
    virtual RecordsetPtr currentRecords(int slot, const QString& path) const
    {
        (void)slot;
        (void)path;
        return nullptr;
    }
    // Data control closes its database; the grid drops its rows and binding
    // and shows no columns (unbound mode).
    virtual void closeAndUnbind(int slot) = 0;
    // Switches the grid back to its bound data mode when it is not in it.
    virtual void setBound(int slot) = 0;
    // Re-binds the grid to its data control, refreshes it and moves the current
    // row to the next row and back.
    virtual void rebindGrid(int slot) = 0;

    // Permissions to change and to delete rows.
    virtual void setPermissions(int slot, bool allowUpdate, bool allowDelete) = 0;
    // Grid row height in twips.
    virtual void setRowHeight(int slot, int twips) = 0;
    // Makes the grid the user's active one (AppState::ActiveGrid): its text
    // blue, the other grid's black, the keyboard focus in it.
    virtual void showActiveGrid(int slot) = 0;

    // Toolbar buttons by key ("Move Up", "Notes", "Lock", "Find"...).
    virtual void setToolbarButtonEnabled(int slot, const QString& key, bool enabled) = 0;
    // Two-state buttons ("Lock", "Find"): pressed or raised.
    virtual void setToolbarButtonPressed(int slot, const QString& key, bool pressed) = 0;

    // Stores the grid's column layout for the kind it shows (before its file is replaced).
    virtual void saveGridLayout(int slot) = 0;

    // The recent-files items of the File menu changed (AppState::RecentFiles).
    virtual void recentFilesChanged() = 0;
};
