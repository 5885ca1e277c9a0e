#pragma once

class Main;

// Connects the statistics report to the main window: the Statistics command
// (toolbar button of each grid) runs the report of the grid and shows its
// panes in the statistics window; the Query menu's recount after a saved
// query runs the report without showing the window (an open window shows the
// new panes). The window is a child of the main window and goes with it.
void ConnectStatistics(Main& main);

class StatsForm;
// The statistics window of the main window, or null when it is not open.
StatsForm* OpenStatsForm(Main& main);
