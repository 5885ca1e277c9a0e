#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// A text as a quoted SQL literal: `quote` + value + `quote`, every `quote`
// inside the value doubled, so the value can never end the literal early.
// `quote` is '\'' or '"'.
QString QuotedLiteral(const QString& value, QChar quote);

// One quoted literal found in a text.
struct FoundLiteral {
    QChar Quote;   // '\'' or '"'
    QString Value; // with doubled quotes undone
};

// Every quoted literal of a SQL text, in text order. Bracketed names are
// passed over (a quote inside [ ] starts nothing); a literal that is not
// closed runs to the end of the text.
QList<FoundLiteral> ScanQuotedLiterals(const QString& text);

// Splits a filter at the word AND (any letter case, blanks around it) where it
// stands outside parentheses, quotes and brackets. A filter written as
// "WHERE a AND b AND c" gives "WHERE a", "b" and "c".
QStringList SplitTopLevelAnd(const QString& text);

// Trims blanks only; line breaks and tabs stay (the dialogs trim so).
QString TrimBlanks(const QString& s);
