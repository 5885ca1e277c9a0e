#pragma once

#include <QString>

struct AppState;
class QWidget;

// Shows a log the program wrote: in the desktop's text editor, or, when the
// desktop has none for the file (no opener, or one that fails), in the
// program's own browser window, line for line. Tells the user when neither
// can show it. On Linux desktops the opener runs in the background; the
// browser window, when it is needed, appears once the opener has failed.
void ShowLogFile(AppState& state, QWidget* owner, const QString& path);

// Desktop openers started for a log whose end has not been handled yet (a
// failed one shows the browser window as it ends).
int RunningLogOpeners();
