#pragma once

#include "app/outcome.h"

#include <QString>
#include <optional>
#include <vector>

struct AppState;

// What the edition chooser is asked for. The first three build a SELECT on
// Cards for their caller; AddEditions loads the chosen editions' cards from
// the master list into an inventory itself.
enum class EditionChooserMode { MergeCloister, ValueConv, ExportText, AddEditions };

// The mode a caller's word names (compared exactly); any other word is AddEditions.
EditionChooserMode EditionChooserModeOf(const QString& word);

// The prompt the chooser shows for a mode.
QString EditionChooserPrompt(EditionChooserMode mode);

// A value between double quotes with each quote inside doubled.
QString QuotedCode(const QString& code);

// The WHERE condition of the ticked editions and languages (codes in list
// order, ticks parallel to them). Nothing when no edition is ticked (the
// caller sees a cancel). Every edition ticked gives no edition part; the
// language part is built only when languagesShown: every language ticked
// gives none, some give "[Lang] IN (...)", none "[Lang] NOT IN (...)" of
// every code.
std::optional<QString> EditionCondition(const std::vector<QString>& editionCodes,
                                        const std::vector<bool>& editionTicked, bool languagesShown,
                                        const std::vector<QString>& languageCodes,
                                        const std::vector<bool>& languageTicked);

// The caller's answer for a selection mode and condition: "SELECT Value FROM
// Cards " or "SELECT * FROM Cards " followed by the condition.
QString EditionChooserAnswer(EditionChooserMode mode, const QString& condition);

// The LangName a card loaded into an inventory gets for the default language.
QString EditionLoadLanguageName(AppState& state, const QString& cardName);

// Adds the master list's cards that the condition selects to the inventory
// at inventoryPath (Value 0, the default language; Qty and the counts empty),
// in one transaction with the progress box and Cancel. Returns the rows
// added; 0 when the condition selects no card (with a notice to tell); -1
// after a Cancel or an error (with why), the inventory as it was.
RowsOutcome LoadEditionsIntoInventory(AppState& state, const QString& condition, const QString& inventoryPath);
