#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The colour tables of the RTF texts the program builds.
namespace richtext {

// "{\colortbl;" then "\redR\greenG\blueB;" for each colour in order, then
// "}": colour 0 is the reader's default, the first listed is \cf1.
QString RtfColorTable(const QList<QColor>& colors);

// The table of the card texts: 1 black, 2..4 the circles drawn behind blue,
// green and red mana symbols, 5..15 the fixed colours (5 near-white, 6 silver,
// 7 yellow, 8 white, 9 navy, 10 teal, 11 dark green, 12 purple, 13 maroon,
// 14 olive, 15 grey) and 16 the caller's last colour.
QString SymbolColorTable(const QColor& blue, const QColor& green, const QColor& red, const QColor& last);

// The start of a card text document: the RTF header with the given font
// entries ("{\f0...;}{\f1...;}"), then the symbol colour table.
QString SymbolTextStart(const QString& fonts, const QColor& blue, const QColor& green, const QColor& red,
                        const QColor& last);

} // namespace richtext
