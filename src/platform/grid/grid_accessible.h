#pragma once

#include "platform/dao/dao_types.h"

class DataGrid;

// What assistive technology reads of a DataGrid: one table, the grid's main
// pane (the frozen pane only shows some of its columns and is no part of the
// accessible tree). The table tells what Qt's own table tells, in its
// numbering: child 0 the corner, then the column headings, then for each row
// of the grid's whole set (not only the rows in sight) its row heading and
// its cells; the columns are the visible columns of both panes in display
// order. The grid's current cell is the focused child and the selected rows
// are selected. A cell object stays valid while its cell exists: rows that
// come and go move the cells after them, and only a new set lets them all
// go. Installed once, as a factory of accessible interfaces.
void InstallGridAccessibility();

// Tell a listening assistive technology what changed in a grid:
// the current cell (as the focus, while the grid's table has the keyboard
// focus), a row that became selected or no longer is (its bookmark), rows
// added or removed (first .. last) or a new set.
void TellAccessibleCurrentCell(DataGrid& grid);
void TellAccessibleSelection(DataGrid& grid, Bookmark row, bool selected);
enum class GridRowsChange { Inserted, Removed, Reset };
void TellAccessibleRows(DataGrid& grid, GridRowsChange change, int first = 0, int last = -1);
