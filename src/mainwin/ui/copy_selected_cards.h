#pragma once

class GridPane;
class Main;

// Copies the rows selected in the source pane's grid (its current row when
// none is selected) into the file of the other pane's grid: a card equal to
// the target's last row (name, edition and rarity) raises that row's Qty,
// any other becomes a new row filled from the source row, completed from the
// master list and set up by the target's kind. The whole copy is one
// transaction: a failure keeps the target as it was. Values a target field
// cannot take are left out and listed afterwards.
void CopySelectedCards(Main& main, GridPane& source);
