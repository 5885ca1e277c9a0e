#pragma once

#include <QIcon>
#include <QString>

// The pictures of a grid toolbar's buttons, drawn by the program at any size
// (the buttons show them; their captions are their tool tips): "Copy" (an
// arrow towards the other grid: down on grid 1, up on grid 2), "Move Up",
// "Move Down", "Filter", "Find", "FindNext", "Print", "Statistics", "Notes",
// "ManaCurve" and "Lock". A disabled button shows its picture in grey. An
// unknown key gives an empty icon.
QIcon ToolbarIcon(const QString& key, int grid);
