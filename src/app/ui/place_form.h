#pragma once

class QWidget;

// Moves a window to the centre of its screen; its size stays.
void CenterForm(QWidget* form);

// Moves (and where needed shrinks) a window so that it lies on its screen:
// see KeepFormOnScreen in app/form_placement.h.
void KeepFormOnScreen(QWidget* form);
