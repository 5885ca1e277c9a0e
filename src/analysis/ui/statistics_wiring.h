#pragma once

class Main;

// Connects the deck analysis windows to the main window: the Statistics
// command (toolbar button of each grid) shows the statistics window of the
// grid; the Query menu's recount after a saved query runs the report without
// showing the window (an open window shows the new panes); the Mana Curve
// button opens the chart, which the main window redraws while it is open;
// Tools > Draw Probability opens the probability window of the active grid.
void ConnectStatistics(Main& main);

class StatsForm;
// The statistics window of the main window, or null when it is not open.
StatsForm* OpenStatsForm(Main& main);
