#pragma once

#include "platform/ui/ui_services.h"

#include <QString>

struct AppState;

// Where a command's file choosers start, worked out from the state: the
// database of the grid activated last, the master list and the application
// folder (BuildOpenFileRequest, BuildSaveFileRequest: app/file_choosers.h).

// The database of the grid activated last (the top grid's before the window
// shows one active).
QString ActiveGridPath(const AppState& state);

FileDialogRequest OpenFileRequest(const AppState& state, const QString& title, int anyFile);
FileDialogRequest SaveFileRequest(const AppState& state, const QString& title, const QString& filterDesc,
                                  const QString& defaultPath);
