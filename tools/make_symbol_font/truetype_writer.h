#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small writer of TrueType font files: simple (non-composite) glyphs made
// of quadratic outlines, a Unicode character map, horizontal metrics and the
// naming records. No hinting instructions, no kerning. The same input always
// gives the same bytes (the creation dates are fixed).
namespace ttf {

struct Point {
    int X = 0;
    int Y = 0;
    bool OnCurve = true;
};

// One closed outline. Outer outlines run clockwise, holes anticlockwise
// (y grows upwards); overlapping outlines of the same direction add up.
using Contour = std::vector<Point>;

struct Glyph {
    std::vector<char32_t> Characters; // the characters that show this glyph
    int Advance = 0;                  // font units
    std::vector<Contour> Contours;
};

struct FontInfo {
    std::string Family;     // "Quorvane Mana"
    std::string Style;      // "Bold"
    std::string Version;    // "Version 1.000"
    std::string Copyright;
    std::string License;
    std::string PostScriptName;
    int UnitsPerEm = 1000;
    int Ascender = 800;
    int Descender = -200; // negative
    int Weight = 400;     // OS/2 usWeightClass; 700 marks the face bold
};

// The font file. Glyph 0 is the missing-character glyph and is taken from
// glyphs[0] (its characters are ignored). Throws std::invalid_argument for
// glyphs the format cannot hold (a character outside the Basic Multilingual
// Plane, a character mapped twice, coordinates out of range).
std::string WriteFont(const FontInfo& info, const std::vector<Glyph>& glyphs);

} // namespace ttf
