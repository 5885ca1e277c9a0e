#pragma once

#include <QRect>
#include <QString>
#include <vector>

class Printer;

// The cells of the printed tables (card list, trade list): a heading stays on
// one line, a value is drawn whole (a word is never broken across lines), and
// the text of one cell keeps half a blank's room from the next.
namespace report {

// The room kept free at the right of a cell's text: half a blank of the
// printer's current font, in pixels.
int CellGap(const Printer& printer);

// The heading a column shows on one line in `width` pixels, in the printer's
// current font: `heading` when it fits, else its first three letters when
// they fit, else as many letters as fit (at least one).
QString FittedHeading(const Printer& printer, const QString& heading, int width);

// Draws `value` word-wrapped in `cell` in the printer's current font and
// returns the height it takes; with drawtext::CalcRect in `flags` it only
// measures. A value with a word wider than the cell is drawn a size smaller,
// step by step, until every word fits (not below 4 points), so that no word
// is broken; the printer's font size is the same afterwards. Without
// drawtext::WordBreak the value is drawn on one line, cut at the cell's edge.
int DrawCell(Printer& printer, const QRect& cell, const QString& value, int flags);

// Narrows the column `widths` (pixels) to take at most `allowed` together:
// the columns wider than their `least` width (a heading's three letters and
// a gap) give the room they have beyond it, each in proportion to that room,
// so that narrow columns keep their headings and short values whole; only
// when not even the least widths fit does every column narrow in proportion.
void NarrowToFit(std::vector<int>& widths, const std::vector<int>& least, int allowed);

// How much of `value`, drawn by DrawCell in `cell`, takes at most `room`
// pixels of height: the length of its longest start that ends at a blank or
// a line end (the rest goes on from the character after it); 0 when not even
// its first line fits.
qsizetype FittingLength(Printer& printer, const QRect& cell, const QString& value, int room, int flags);

} // namespace report
