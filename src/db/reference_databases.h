#pragma once

#include "app/outcome.h"

#include <QString>
#include <cstdint>

struct AppState;

// Opens the rulings database AppDir + "data/Rulings.Dat" (exclusive, read-only)
// and its Rulings table with the index PrimaryKey into RulingsDB and
// RulingsTable. A failure is the outcome; the references of the failed steps
// stay unset.
[[nodiscard]] Outcome OpenRulingsDB(AppState& state);

// Opens the language database AppDir + "data/Language.mdb" (shared) and its
// Cards table (read-only, index PrimaryKey) into LanguageDB and LanguageTable.
// A failure is the outcome.
[[nodiscard]] Outcome OpenLanguageDB(AppState& state);

// Close the rulings or the language database and reset their references.
void CloseRulingsDB(AppState& state);
void CloseLanguageDB(AppState& state);

// Seq of the master row of that name and edition (case ignored); 0 when there
// is none, the field is Null or no master list is open. A master list that
// cannot be read throws its error: a failed look-up is never "none".
int16_t GetMasterSeq(AppState& state, const QString& CardName, const QString& Edition);

// Tourney of the master row of that name and edition (case ignored); "" when
// there is none, the field is Null or no master list is open. A master list
// that cannot be read throws its error: a failed look-up is never "".
QString GetMasterTourney(AppState& state, const QString& CardName, const QString& Edition);
