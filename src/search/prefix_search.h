#pragma once

#include <QString>

// The field the search box searches: "Name" when "Search Name field only"
// is on, otherwise the data field of the grid's leftmost column.
QString PrefixSearchField(bool searchNameOnly, const QString& firstColumnField);

// The FindFirst criteria of the search box: the rows whose field begins with
// the text (blanks around it removed), as [field] LIKE "text*". The text is
// a literal: its quotes are doubled and its pattern characters (* ? # [)
// match themselves, so only the closing "*" is a wildcard. "" when the
// trimmed text is empty (the grid then goes to its first row) or when the
// field name cannot be written in brackets.
QString BuildPrefixSearchCriteria(const QString& field, const QString& text);
