#pragma once

#include "app/outcome.h"

#include <QString>
#include <functional>
#include <optional>

struct AppState;
class CommandQuestions;

// Asks the user for the editions whose values are scaled; the SELECT of
// their Value field ("SELECT Value FROM Cards ..."), or nothing on cancel.
using ValueEditionChooser = std::function<std::optional<QString>(AppState& state)>;

// Database > Card Value Adjust: multiplies the Value of every row of the
// chosen editions of a database by the settings' card value factor (refused
// while the factor is 1.0), after the user confirms. Rows without a value
// are left alone. One transaction with the progress box: a failure or Cancel
// leaves the file as it was. Grids that show the file are refreshed. The
// file and the confirmation are asked through questions.
RowsOutcome ScaleValues(AppState& state, CommandQuestions& questions, const ValueEditionChooser& chooseEditions);

// A value times the card value factor as the settings write it ("1.1", not
// the single-precision number nearest to it), worked out in decimal and
// rounded to the four decimals a Value keeps (halves away from zero):
// 45454.54 x 1.1 is 49999.994. Scale Values and the price merge scale by it.
double ScaledValue(double value, float factor);

// Scales the Value of the rows that selectValueSql picks in the database at
// path by factor, as ScaleValues does after its questions.
RowsOutcome ScaleValuesIn(AppState& state, CommandQuestions& questions, const QString& path, const QString& selectValueSql, float factor);

// Database > Update Values from Master DB: copies Value from the master list
// into every row of another database with the same Name and Edition (found
// by the master list's index); rows without a master row, and master rows
// without a value, leave the row's value as it is. One transaction with the
// progress box; grids that show the file are refreshed. The target and the
// confirmation are asked through questions.
RowsOutcome CopyPrices(AppState& state, CommandQuestions& questions);

// The copy of CopyPrices into the database at target, after its questions.
RowsOutcome CopyPricesInto(AppState& state, CommandQuestions& questions, const QString& masterPath, const QString& target);
