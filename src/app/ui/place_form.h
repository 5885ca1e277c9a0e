#pragma once

#include <QList>

class QWidget;

// Moves a window to the centre of its screen; its size stays.
void CenterForm(QWidget* form);

// Moves (and where needed shrinks) a window so that it lies on its screen:
// see KeepFormOnScreen in app/form_placement.h.
void KeepFormOnScreen(QWidget* form);

// A window whose controls sit at fixed places and that is larger than its
// screen's work area: its controls go into an area that scrolls, and the
// window takes the work area's size (less its frame) where it is larger;
// the controls `inSight` (its OK and Cancel buttons) go into a row under
// that area instead, in their order, where they are always in sight.
// A window that fits is left as it is; so is one already made to scroll.
void ScrollWhenLargerThanScreen(QWidget* window, const QList<QWidget*>& inSight = {});
