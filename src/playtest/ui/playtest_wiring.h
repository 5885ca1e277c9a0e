#pragma once

class Main;

// Connects the playtest table to the main window: the Tools menu's
// "Play &Test" (Ctrl+T) shows the playtest window, or brings an open one forward.
void ConnectPlayTestWindow(Main& main);
