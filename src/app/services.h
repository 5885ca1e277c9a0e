#pragma once

#include "platform/ui/ui_services.h"

#include <QString>

struct AppState;

// The shared message box, beep and progress box. Every message the program
// shows goes through ShowMessage.

// Beeps (when the Sound setting is on), shows a modal message box titled with
// the product title and, for a style with the value-4 bit set (the questions:
// Yes/No, Retry/Cancel), keeps the chosen button in MsgBoxResult.
void ShowMessage(AppState& state, const QString& prompt, int style = 0);

// The plain beep, when the Sound setting is on; the style does not change it.
void SoundBeep(AppState& state, int style = 0);

// Shows the progress box with a text and (when showCancel is not 0) its
// "Cancel" button, on top of other windows when onTop is not 0, clears
// CancelRequested and lets the window system run once so the box paints.
// The operation then updates the text (SetDialogBoxText), lets the window
// system run (DoEvents), stops when CancelRequested is not 0 and unloads the
// box (UnloadDialogBox) when it ends in any way.
void ShowDialogBox(AppState& state, const QString& text, int showCancel = -1, int onTop = 0);
void SetDialogBoxText(AppState& state, const QString& text);
void UnloadDialogBox(AppState& state);

// The same box as a modal notice with an "&OK" button; returns when it is
// closed (its button or Esc, both leaving CancelRequested at -1).
void ShowNotice(AppState& state, const QString& text);

// Lets the window system run once.
void DoEvents(AppState& state);
