#pragma once

#include <QFont>
#include <QString>

class QWidget;

// Twips and pixels of a window, through the logical DPI of the screen it is
// on (1440 twips to the inch; 15 twips a pixel when no DPI is known).
double TwipsPerPixelX(const QWidget* w);
double TwipsPerPixelY(const QWidget* w);
// A horizontal length in twips as whole pixels (rounded).
int TwipsToPx(const QWidget* w, double twips);

// The fonts windows are designed with: a family at a point size, bold when
// asked. The default size is the one of the designed windows' "8" points.
inline constexpr double WindowFontPoints = 8.25;
QFont WindowFont(const QString& family, double points = WindowFontPoints, bool bold = false);
inline QFont ArialFont(bool bold = false) { return WindowFont(QStringLiteral("Arial"), WindowFontPoints, bold); }
inline QFont SansSerifFont(bool bold = false)
{
    return WindowFont(QStringLiteral("MS Sans Serif"), WindowFontPoints, bold);
}
