#pragma once

#include <QString>

struct AppState;

// The rulings report: asks for a card database, the printer (or a text file,
// "rulings.txt" proposed), then prints every distinct base name of its Cards
// table in name order with that card's rulings from the rulings database, or
// "(none)" when it has none. Shows the progress box with Cancel; a cancelled
// report sends what was printed so far. An entry is never split unless it is
// taller than a whole page; then it continues on the following pages. A
// failure is reported ("Error n: text") and the pages done so far are sent.
void PrintRulings(AppState& state);

// The rulings text of a base name in the open rulings database: the ruling
// of the first entry at or after the name when its base name is the same
// (case ignored); "(none)" when there is no such entry or its ruling is
// empty. "" while the rulings database is not open.
QString RulingsOfCard(AppState& state, const QString& baseName);
