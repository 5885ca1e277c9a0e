#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct AppState;

// Small rules behind the grid commands and windows of the main window, kept
// apart from the windows so they can be checked alone.

// The sort list after "Sort by This Column" on the column bound to `field`:
// the field first, then the remaining keys of `sortOrder` (bracketed names
// joined by ", "). When the field is not one of the keys, the rest are the
// bracketed `columnFields` (the grid's data fields in column-index order)
// without Text, Flavor and the field itself. Text and Flavor cannot be
// sorted on: nothing comes back for them.
std::optional<QString> SortOrderForColumn(const QString& sortOrder, const QString& field,
                                          const QStringList& columnFields);

// True when a master row found by a nearest-key look-up stands for the card
// `cardName`: its name begins with the card's name (the name taken as literal
// text, never as a pattern) and both have the same base name, case ignored.
bool MasterRowMatches(const QString& rowName, const QString& cardName);

// The card's name in `language` from the language database: nullopt when the
// database is not open or does not hold the card (looked up by base name,
// case ignored); "" for an empty column.
std::optional<QString> LanguageDatabaseName(AppState& state, const QString& baseName, const QString& language);

// The LangName a new deck or inventory row gets for the default language
// (copying cards); nullopt when it keeps what it has (a card without a base name).
std::optional<QString> DefaultLanguageName(AppState& state, const QString& cardName);

// The LangName the Set Language command writes for a card of that base name.
QString SetLanguageName(AppState& state, const QString& baseName, const QString& language);

