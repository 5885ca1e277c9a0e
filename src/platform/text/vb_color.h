#pragma once

#include "platform/text/vb.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace vb {

// A stored colour (red + 256 * green + 65536 * blue) as a QColor, and back.
inline QColor ToQColor(int32_t rgb) { return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)); }
inline int32_t FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Contrast of two stored colours as the ratio of their relative luminances,
// each plus 0.05: 1 for equal colours, 21 for black on white.
inline double ContrastRatio(int32_t a, int32_t b)
{
    const auto luminance = [](int32_t rgb) {
        const auto channel = [](int v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(RedOf(rgb)) + 0.7152 * channel(GreenOf(rgb)) + 0.0722 * channel(BlueOf(rgb));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace vb
