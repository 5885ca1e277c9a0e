#pragma once

struct AppState;
class GridSlot;
struct SearchHost;

// The Query menu: mnuSQL(i) applies saved query i to the grid the window
// names (the active one). Its condition (from the first WHERE up to ORDER BY)
// becomes the filter of the grid's kind and its ORDER BY keys head the kind's
// sort list; the grid is re-selected. A query whose filter or order the
// engine refuses is reported by the re-selection; the kind's previous filter
// and sort list then stay in force and the grid keeps its file. Without a
// database in the grid it only beeps.
void RunSavedQuery(AppState& state, SearchHost& host, GridSlot& slot, int index);
