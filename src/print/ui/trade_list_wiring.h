#pragma once

class Main;

// Connects File, Print, "&Trade List" (the trade list of the default
// inventory, with the filter dialog in trade-list mode) and File, Print,
// "&Rulings" (the rulings report) of the main window, and enables them (the
// trade list only while a default inventory is set).
void ConnectTradeListAndRulings(Main& main);
