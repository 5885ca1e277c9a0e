#pragma once

#include "platform/ui/ui_services.h"

#include <QString>
#include <cstdint>
#include <functional>

struct AppState;

// The shared message box, beep and progress box. Every message the program
// shows goes through ShowMessage.

// Beeps (when the Sound setting is on) and shows a modal message box titled
// with the product title. Returns the button pressed (`msgresult::`), 0 when
// no window system is there to ask. A notice may leave the result unused.
int ShowMessage(AppState& state, const QString& prompt, int style = 0);

// The same for a question (a style with more than one button): the caller
// acts on the button chosen.
[[nodiscard]] int AskMessage(AppState& state, const QString& prompt, int style);

// The plain beep, when the Sound setting is on; the style does not change it.
void SoundBeep(AppState& state, int style = 0);

// Shows the progress box with a text and (when showCancel is not 0) its
// "Cancel" button, on top of other windows when onTop is not 0. The operation
// then updates the text (SetDialogBoxText), calls ProgressStep between its
// steps, stops when DialogBoxCancelled says so and unloads the box
// (UnloadDialogBox) when it ends in any way. The box paints (at once, and at
// its steps) and takes its Cancel only in a command run by RunCommand.
void ShowDialogBox(AppState& state, const QString& text, int showCancel = -1, int onTop = 0);
void SetDialogBoxText(AppState& state, const QString& text);
void UnloadDialogBox(AppState& state);
// True when the user pressed Cancel (or Esc) in the box since it was last
// shown; the outcome stays after the box is unloaded, until it is shown again.
// Only work that showed the box asks it.
[[nodiscard]] bool DialogBoxCancelled(const AppState& state);

// Milliseconds of the steady clock that paces the program's own timing (the
// progress box's redraws, the start-up window): AppState::SteadyMs when a
// test set it, else the system's.
[[nodiscard]] int64_t SteadyNowMs(const AppState& state);

// The same box as a modal notice with an "&OK" button; returns when it is
// closed (its button or Esc).
void ShowNotice(AppState& state, const QString& text);

// Runs a command (a menu item, a button) that may show the progress box: at
// its ProgressSteps the box's own modal loop runs (it paints, takes Cancel
// and Esc, and keeps input from the other windows) and the command then goes
// on. No other input is taken meanwhile. What the command throws comes out.
void RunCommand(AppState& state, const std::function<void()>& command);

// Between two steps of long work: under RunCommand, with the progress box
// shown, the box's loop takes a turn now and then.
void ProgressStep(AppState& state);
