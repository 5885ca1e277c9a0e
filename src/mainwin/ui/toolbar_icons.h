#pragma once

#include <QIcon>
#include <QString>

// The pictures of a grid toolbar's buttons, drawn by the program at any size
// (the buttons show them; their captions are their tool tips): "Copy" (an
// arrow towards the other grid: down on the top grid's toolbar, up on the
// bottom one's), "Move Up",
// "Move Down", "Filter", "Find", "FindNext", "Print", "Statistics", "Notes",
// "ManaCurve" and "Lock". A disabled button shows its picture in grey. An
// unknown key gives an empty icon.
QIcon ToolbarIcon(const QString& key, bool top);
