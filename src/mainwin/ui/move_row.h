#pragma once

class Main;

// Moves the selected card of a grid one row up or down by exchanging the
// contents of its record and the neighbour's. Code: 0 top grid up, 1 top grid
// down, 2 bottom grid up, 3 bottom grid down. Both records are written in one
// transaction; a failure leaves them as they were and is reported.
void MoveRow(Main& main, int Code);
