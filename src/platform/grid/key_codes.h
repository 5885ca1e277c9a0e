#pragma once

#include <Qt>

class QKeyEvent;

// Key events as the grid events report them: the usual virtual-key numbers
// (37 Left, 46 Delete, 65 'A', 112 F1 ...; 0 for keys without one) and the
// shift state 1 Shift, 2 Ctrl, 4 Alt added.
int VirtualKey(const QKeyEvent* e);
int ShiftState(Qt::KeyboardModifiers m);
