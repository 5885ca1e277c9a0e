#include "app/ui/window_metrics.h"

#include "platform/text/vb.h"

#include <QWidget>
#include <cmath>

namespace {

double twipsPerPixel(int dpi) { return dpi > 0 ? double(vb::TwipsPerInch) / dpi : 15.0; }

} // namespace

double TwipsPerPixelX(const QWidget* w) { return twipsPerPixel(w ? w->logicalDpiX() : 0); }

double TwipsPerPixelY(const QWidget* w) { return twipsPerPixel(w ? w->logicalDpiY() : 0); }

int TwipsToPx(const QWidget* w, double twips)
{
    const int dpi = w ? w->logicalDpiX() : 0;
    return int(std::lround(dpi > 0 ? vb::TwipsToPixels(twips, dpi) : twips / 15.0));
}

QFont WindowFont(const QString& family, double points, bool bold)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
