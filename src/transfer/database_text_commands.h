#pragma once

#include "app/database_kinds.h"
#include "app/outcome.h"

#include <QString>
#include <functional>
#include <optional>

struct AppState;
class CommandQuestions;

// Asks the user for the editions whose rows are exported; the SELECT on Cards
// that picks them, or nothing when the user cancelled.
using ExportEditionChooser = std::function<std::optional<QString>(AppState&)>;

// Database > Convert > Database -> Text: asks for the database and the text
// file (through questions), the editions (through chooseEditions; a language
// file is written whole) and writes the file. An existing file is replaced
// only when the new one is complete; a Cancel leaves it as it was. The
// database is closed where it is open while the export runs and shown there
// again afterwards. Returns "Conversion complete" or why not, for the window.
Outcome ExportDatabaseToText(AppState& state, CommandQuestions& questions, const ExportEditionChooser& chooseEditions);

// Writes the rows that selectSql picks from the database at source (of the
// kind) as a text file at target, with the progress box and Cancel. Returns
// the number of rows written, or -1 after a Cancel ("Export To Text
// canceled") or a failure ("Export Error"); the target is then left as it was.
RowsOutcome WriteDatabaseText(AppState& state, const QString& source, DatabaseKind kind, const QString& selectSql,
                              const QString& target);

// Database > Convert > Text -> Deck / Inventory / Language DB (kind 1, 2, 4;
// 3 loads a master list): asks for the text file and the database to create
// or append to (through questions), then runs ImportTextFile; how it ended.
Outcome ImportTextToDatabase(AppState& state, CommandQuestions& questions, DatabaseKind Kind);

// Adds the rows of the text file at textPath to the database of the kind at
// target (created when missing) in one transaction, with the progress box
// and Cancel; a Cancel or a failure leaves the database as it was. Lines that
// cannot be stored (a value its field cannot take, a duplicate, too few
// fields) are left out and told once, in the closing message: their count
// and the first DatabaseTextProblemsShown of them with their line numbers. The target is
// shown again where it was open, or in the active grid. Returns the rows
// added, or -1 when nothing was added because of a refusal, a Cancel or a
// failure, with the closing message ("Conversion complete", ...) to tell.
RowsOutcome ImportTextFile(AppState& state, CommandQuestions& questions, DatabaseKind Kind, const QString& textPath,
                           const QString& target);

// How many of the lines an import left out its closing message names.
constexpr int DatabaseTextProblemsShown = 10;
