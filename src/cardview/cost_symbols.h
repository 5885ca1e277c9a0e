#pragma once

#include <QChar>
#include <QString>

class QTextDocument;

// How the mana-symbol font shows a card's cost and the symbols of its text.

// True for the characters the symbol font draws as a mana symbol standing on
// a cost circle: the digits, W, U, B, R, G, X and T in either case, and the
// ten glyph (code 186). Blanks, "/" and other marks are not symbols.
bool IsCostSymbol(QChar c);

// The row of cost circles laid under a cost shown in the symbol font: an "O"
// (the font's filled circle) under each symbol, the other characters as they
// are, so that a split cost "1R // 1U" gets four circles and the marks
// between its halves line up with the row above.
QString CostCircleRow(const QString& cost);

// Symbols in a very light colour (white mana) on the card's pale text box
// would not show: they get a thin dark outline. Works on the runs of a
// document read from our card-text rich text that are set in the symbol
// font.
void OutlineLightSymbols(QTextDocument& document);
