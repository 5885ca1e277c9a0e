#pragma once

#include "platform/text/vb.h"

#include <QColor>

namespace vb {

// A stored colour (red + 256 * green + 65536 * blue) as a QColor, and back.
inline QColor ToQColor(int32_t rgb) { return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)); }
inline int32_t FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

} // namespace vb
