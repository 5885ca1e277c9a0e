#pragma once

struct AppState;
class DataGrid;
class GridPane;

// Sets the columns of the pane's grid up from the layout of the kind of file
// its slot holds: field, caption, width, visibility, order, data type,
// alignment, cell style and style set; then its row colours (the stored ones
// of the top or the bottom grid) and frozen columns. Returns the index of the
// column bound to Qty (-1 none). A failure is reported ("Column Init Error ")
// and ends the set-up.
int InitGridColumns(AppState& state, GridPane& pane);

// Reads the pane's grid's arrangement (order, widths, visibility, row
// height, frozen columns) back into the layout of its kind. A grid of fewer
// than 3 columns is left alone.
void SaveGridLayout(AppState& state, GridPane& pane);

// Fonts, the two style sets and row colours of a pane's grid, from the
// settings of the top or the bottom grid.
void ApplyGridAppearance(AppState& state, GridPane& pane);
