#pragma once

#include <QString>
#include <cstdint>

// Number conversions with the semantics the program's stored values rely on.
namespace vb {

// The decimal number a text begins with: leading blanks skipped, a sign, a
// fraction and an exponent allowed; "&H" hexadecimal and "&O" octal prefixes
// as well. 0 when the text does not begin with a number.
double Val(const QString& text);

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double value);

// CInt: rounds half to even; outside -32768..32767 throws VbError 6 (Overflow).
int16_t CInt(double value);

// CLng: rounds half to even; outside the 32-bit range throws VbError 6.
int32_t CLng(double value);

// Colours are stored as red + 256 * green + 65536 * blue.
constexpr int32_t RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr int RedOf(int32_t c) { return c & 0xFF; }
constexpr int GreenOf(int32_t c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(int32_t c) { return (c >> 16) & 0xFF; }

// Twips: 1440 per inch.
constexpr int TwipsPerInch = 1440;
inline double TwipsToPixels(double twips, double dpi) { return twips * dpi / TwipsPerInch; }
inline double PixelsToTwips(double pixels, double dpi) { return pixels * TwipsPerInch / dpi; }
// The screen the window designs were drawn for: 96 dots per inch, 15 twips a pixel.
constexpr double DesignDpi = 96;
constexpr double DesignTwipsPerPixel = TwipsPerInch / DesignDpi;
// Twips per pixel at a DPI; the design's 15 when the DPI is not known (0).
inline double TwipsPerPixel(double dpi) { return dpi > 0 ? TwipsPerInch / dpi : DesignTwipsPerPixel; }

} // namespace vb
