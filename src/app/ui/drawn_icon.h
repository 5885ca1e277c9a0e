#pragma once

#include <QIcon>
#include <functional>

class QPainter;

// Paints a picture in a box of 16 x 16 units, in grey when `disabled`.
using IconDrawing = std::function<void(QPainter& painter, bool disabled)>;

// A picture the program draws rather than reads from a file: drawn at the
// size asked, crisp at any scale of the desktop.
QIcon DrawnIcon(IconDrawing draw);
