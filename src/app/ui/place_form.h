#pragma once

#include <QList>
#include <QSize>

class QWidget;

// Moves a window to the centre of its screen; its size stays.
void CenterForm(QWidget* form);

// Moves (and where needed shrinks) a window so that it lies on its screen:
// see KeepFormOnScreen in app/form_placement.h.
void KeepFormOnScreen(QWidget* form);

// Moves (and where needed shrinks) a window so that its frame lies inside
// its screen's work area by all four edges: moved in by as much as it stands
// out, made smaller (not below its least size) where it is larger. A window
// not shown yet counts the frame it will get (WindowFrame).
void KeepFrameInsideScreen(QWidget* window);

// From now on every top-level window of the application keeps its frame
// inside its screen's work area (KeepFrameInsideScreen) when it is shown,
// when the window system gives it its frame (a window manager's comes after
// the window is shown) and when it is restored from maximised or minimised.
// A window the user or the program moves later is left where it is put.
void KeepWindowFramesOnScreen(QObject* application);

// The client size the work area of a window's screen holds: the area less
// the window's frame (WindowFrame).
QSize WorkAreaRoom(QWidget* window);

// A laid-out window that wants the client size `wanted`, larger than its
// screen's work area holds: `part` (a widget of a box layout in it) goes
// into an area that scrolls, in its place, and the size the screen holds
// is returned, with room for the scroll bars; `wanted` when it fits.
QSize ScrollPartWhenLargerThanScreen(QWidget* window, QWidget* part, QSize wanted);

// A window whose controls sit at fixed places and that is larger than its
// screen's work area: its controls go into an area that scrolls, and the
// window takes the work area's size (less its frame) where it is larger;
// the controls `inSight` (its OK and Cancel buttons) go into a row under
// that area instead, in their order, where they are always in sight.
// A window that fits is left as it is; so is one already made to scroll.
void ScrollWhenLargerThanScreen(QWidget* window, const QList<QWidget*>& inSight = {});
