#pragma once

class Main;

// Connects the card view and the record editor to the main window: the
// grids' current records for the card view, the grid double click and the
// View menu's "Card &Info" (show the card view), row changes and a grid taking
// the focus (refresh an open card view), a text-cell right click and the Edit
// menu's "Create a &New Card..." (the record editor). The card view is a
// child of the main window and goes with it.
void ConnectCardViewWindows(Main& main);
