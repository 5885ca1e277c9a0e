#pragma once

#include <QString>
#include <QStringList>
#include <array>

// A saved query taken apart for a grid: the filter (from its first WHERE up
// to ORDER BY) and the sort list (its first three ORDER BY keys, then the
// grid's other columns).
struct SavedQuerySplit {
    QString SelectFilter;
    QString SortOrder;
    std::array<QString, 3> Keys; // the sort keys as normalised ("" for none)
};

// Splits a saved query's text. `columnFields` holds the data field of each of
// the grid's columns 0 .. (field count of the kind) - 1, by column index.
//  - The filter is the text before the first "ORDER BY" (any letter case),
//    from its first "WHERE" (any letter case) on, as typed; "" without WHERE.
//  - Up to three keys follow "ORDER BY" and one more character, separated by
//    commas; each is cut before a carriage return, capitalised (first letter
//    upper case, the rest lower case), loses a trailing " desc" or " asc" and
//    a leading "[" and trailing "]". Further keys are ignored; the sort is
//    always ascending. Key 1 is "Name" when there is none.
//  - The sort list is the keys in brackets, then ", [F]" for every column
//    field F that equals no key (letter case counts) and is neither Flavor
//    nor Text, in column order.
SavedQuerySplit SplitSavedQuery(const QString& queryText, const QStringList& columnFields);
