#pragma once

class DataGrid;

// What assistive technology reads of a DataGrid. Each pane of a grid is a
// table of the grid's whole set (not only the rows in sight, which are all
// a pane holds): every row of the set, the visible columns of both panes in
// display order, the grid's current cell as the focused cell and its
// selected rows. Installed once, as a factory of accessible interfaces.
void InstallGridAccessibility();

// Tell a listening assistive technology what changed in a grid: the current
// cell (as the focus, while a pane has it), the selected rows, the rows.
void TellAccessibleCurrentCell(DataGrid& grid);
void TellAccessibleSelection(DataGrid& grid);
void TellAccessibleRows(DataGrid& grid);
