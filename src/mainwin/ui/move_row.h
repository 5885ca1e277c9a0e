#pragma once

class GridPane;
class Main;

// Moves the selected card of the pane's grid one row up (direction -1) or
// down (+1) by exchanging the contents of its record and the neighbour's
// (MoveRecord). Both records are written in one transaction; a failure
// leaves them as they were and is reported.
void MoveRow(Main& main, GridPane& pane, int direction);
