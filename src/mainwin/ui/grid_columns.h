#pragma once

struct AppState;
class DataGrid;

// Sets the columns of `grid` (grid number `index`) up from the layout of the
// kind of file it shows: field, caption, width, visibility, order, data type,
// alignment, cell style and style set; then its row colours, frozen columns
// and the slot's QtyColumn. A failure is reported ("Column Init Error ") and ends
// the set-up.
void InitGridColumns(AppState& state, DataGrid* grid, int index);

// Reads the grid's arrangement (order, widths, visibility, row height, frozen
// columns) back into the layout of its kind. A grid of fewer than 3 columns
// is left alone.
void SaveGridLayout(AppState& state, DataGrid* grid, int index);

// Fonts, the two style sets and row colours of both grids, from the settings.
void ApplyGridAppearance(AppState& state, DataGrid* top, DataGrid* bottom);
