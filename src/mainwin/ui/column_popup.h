#pragma once

class GridPane;

// Carries out item `Item` of the column pop-up menu on the selected column of
// the pane's grid: 0 sort by it, 1 hide it, 3 unhide columns, 5 move it
// left, 6 move it right, 8 freeze it.
void ColumnPopupAction(GridPane& pane, int Item);
