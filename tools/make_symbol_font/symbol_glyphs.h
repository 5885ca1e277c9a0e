#pragma once

#include "truetype_writer.h"

#include <string>
#include <vector>

// The mana-symbol font of the program: our own drawings of the cost and
// card-text symbols, under the character meanings the card view, the grids
// and printing use:
//   "0".."9"               the generic costs, one digit each
//   "W" "U" "B" "R" "G"    the five colours (sun, drop, skull, flame, tree),
//                          lower case the same
//   "X" "x"                the variable cost
//   "T" "t"                the tap symbol
//   "O"                    a filled circle as wide as one symbol: the cost
//                          circle drawn under each symbol
//   "o"                    the same circle with no width of its own, so that
//                          the symbol after it is drawn on it
//   U+00BA                 the symbol for ten, "10" in one circle
//   blank, ",", "/", "-"   plain marks between symbols (split costs)
//   "<" ">"                the brackets of a symbol group
// Every symbol and "O" have the same width.
namespace symbolfont {

inline constexpr const char* FamilyName = "Quorvane Mana";
inline constexpr const char* FileName = "quorvane-mana.ttf";

// The glyphs in file order; the first is the missing-character glyph.
std::vector<ttf::Glyph> Glyphs();

ttf::FontInfo Info();

// The whole font file.
std::string BuildFont();

} // namespace symbolfont
