#pragma once

#include <QString>

struct AppState;

// Every message of the database code goes through here, so that the message
// box of the shared services shows it (with the beep and the product title).
void DbShowMessage(AppState& state, const QString& prompt, int style);
