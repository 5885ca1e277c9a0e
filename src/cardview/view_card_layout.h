#pragma once

#include <QString>
#include <functional>

// Size rules of the card view window, in twips unless said otherwise.

// Card proportions: height = CardAspect x width (6096/4515 in single precision).
inline constexpr double CardAspect = 1.350166;
inline constexpr double CardAspectInverse = 0.7406496;
// The smallest window, in pixels.
inline constexpr int ViewCardMinWidthPixels = 200;
inline constexpr int ViewCardMinHeightPixels = 270;
// The window's design size.
inline constexpr int ViewCardDesignWidth = 4485;
inline constexpr int ViewCardDesignHeight = 5865;

struct TwipsSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TwipsSize&) const = default;
};

struct TwipsPoint {
    int Left = 0;
    int Top = 0;
    bool operator==(const TwipsPoint&) const = default;
};

// True when the height is more than 50 twips away from card proportions.
bool NeedsCardAspect(int width, int height);

// The corrected size: the side that moved more since the last kept size
// leads (the height on a tie) and the other follows the card's proportions;
// a size that would pass `room` (the most the screen gives the window)
// becomes the largest of those proportions within it.
TwipsSize KeepCardAspectSize(int width, int height, const TwipsSize& lastKept, const TwipsSize& room);

// A window position moved back onto the screen: a window past the right or
// bottom edge ends 1 twip inside it, one above or left of it starts at 1.
TwipsPoint KeepOnScreen(TwipsPoint position, TwipsSize size, TwipsSize screen);

// The font a card-face label gets for its height: base size 10 for the
// type, cost, P/T and artist labels, 11 for a short name.
struct LabelFont {
    QString Face;
    bool Bold = true;
    int PointSize = 0;
    bool operator==(const LabelFont&) const = default;
};
LabelFont LabelFontFor(int heightTwips, const QString& face, double baseSize);

// The point size that lets a long name end before the cost: sizes from the
// start size (the label's height x 11 / 250, halves to even) down to 3 in
// steps of 0.5; the first whose width (textWidth(size), twips) from the
// label's left edge stays within the limit; 3 when none does.
double FitNameFontSize(int labelHeightTwips, int labelLeft, int limit,
                       const std::function<double(double size)>& textWidth);
