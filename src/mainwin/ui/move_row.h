#pragma once

class Main;

// Moves the selected card of grid 1 (top) or 2 (bottom) one row up
// (direction -1) or down (+1) by exchanging the contents of its record and
// the neighbour's (MoveRecord). Both records are written in one transaction;
// a failure leaves them as they were and is reported.
void MoveRow(Main& main, int grid, int direction);
