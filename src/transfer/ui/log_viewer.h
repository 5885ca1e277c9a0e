#pragma once

#include <QString>

struct AppState;
class QWidget;

// Shows a log the program wrote: in the desktop's text editor, or, when the
// desktop has none for the file, in the program's own browser window. Tells
// the user when neither can show it.
void ShowLogFile(AppState& state, QWidget* owner, const QString& path);
