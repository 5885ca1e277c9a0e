#pragma once

#include <QRect>
#include <QString>
#include <functional>

struct AppState;
class Printer;

// A card's rules and flavour text on a proxy card: built as rich text with
// the mana symbols in the symbol font and drawn into the card's text box at
// the largest size that fits.

// The text measured to choose the size: the rules text, then (when there is
// a flavour text) two line breaks and the flavour text, broken into lines by
// the type line (FormatTextBox, plain mode).
QString ProxyTextMeasureText(const QString& RulesText, const QString& FlavorText, const QString& TypeLine);

// The largest size from 10 points down (80 for a measure text of exactly
// three characters, a lone symbol group) at which the measure text, wrapped
// at the rectangle's width in the printer's current face, leaves 1/3 inch
// (100 pixels of a 300-dpi printer) free at the bottom of `rect`; 5 when no
// size above 5 fits. The
// printer keeps the last size tried. `between` runs after each size that did
// not fit (it gives the progress box a turn).
int ChooseProxyTextSize(Printer& printer, const QString& measureText, const QRect& rect,
                        const std::function<void()>& between = {});

// The rich text of the rules and flavour text at `points` (written in
// half-points). RulesText is rewritten in place into its converted form.
// Card data is escaped ("\", "{", "}" and non-ASCII characters as \uN?).
// ConvertSymbols turns the mana symbols between "<" and ">" into glyphs of
// the symbol font; Circles puts a coloured circle behind each (a tap symbol
// always has one). Without conversion the "<", ">" and ";" characters stay.
QString ProxyCardTextRTF(QString& RulesText, const QString& FlavorText, const QString& TypeLine, int points,
                         bool ConvertSymbols, bool Circles);

// Draws a card's rules text and, after a gap, its flavour text in italics into
// `rect` (printer pixels) on the printer's current page: the size as
// ChooseProxyTextSize picks it in the printer's current face (smaller, down
// to 5 points, while the text as drawn would not hold in `rect`), symbols
// converted when "Use Magic Font for Proxy Cards" is on and the symbol font is
// installed, circles when "Use Color for Proxy Cards" is on. RulesText is
// consumed (rewritten into its rich-text form). Failures pass to the caller.
// False when even the smallest size did not hold the whole text (its end is cut).
bool PrintRichText(AppState& state, Printer& printer, QString& RulesText, const QString& FlavorText,
                   const QString& TypeLine, const QRect& rect);
