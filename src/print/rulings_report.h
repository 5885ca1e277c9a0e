#pragma once

#include "app/outcome.h"

#include <QString>

struct AppState;
class CommandQuestions;

// The rulings report: asks for a card database (through `questions`), the
// printer (or a text file, "rulings.txt" proposed), then prints every
// distinct base name of its Cards table in name order with that card's
// rulings from the rulings database, or "(none)" when it has none. Shows the
// progress box with Cancel; a cancelled report sends what was printed so
// far. An entry is never split unless it is taller than a whole page; then
// it continues on the following pages. After a failure ("Error n: text", or
// "The rulings report was not printed") the pages done so far are sent.
Outcome PrintRulings(AppState& state, CommandQuestions& questions);

// The rulings text of a base name in the open rulings database: the ruling
// of the first entry at or after the name when its base name is the same
// (case ignored); "(none)" when there is no such entry or its ruling is
// empty. "" while the rulings database is not open.
QString RulingsOfCard(AppState& state, const QString& baseName);
