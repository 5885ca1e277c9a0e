#include "mainwin/ui/toolbar_icons.h"

#include "app/ui/drawn_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// The colours of a picture: its outlines and its fills, grey when disabled.
struct IconInk {
    QColor Line;
    QColor Paper;
    QColor Accent;
    QColor Light;
};

IconInk iconInk(bool disabled, const QColor& accent, const QColor& light)
{
    if (disabled)
        return {QColor(0xA0, 0xA0, 0xA0), QColor(0xF0, 0xF0, 0xF0), QColor(0xB8, 0xB8, 0xB8), QColor(0xE0, 0xE0, 0xE0)};
    return {QColor(0x30, 0x30, 0x30), Qt::white, accent, light};
}

void iconArrow(QPainter& p, bool down, const QColor& fill, const QColor& line)
{
    // A broad arrow in the middle of the box.
    QPolygonF shape{{8, 1.5}, {14.5, 8.5}, {10.5, 8.5}, {10.5, 14.5}, {5.5, 14.5}, {5.5, 8.5}, {1.5, 8.5}};
    if (down)
        for (QPointF& pt : shape)
            pt.setY(16 - pt.y());
    p.setBrush(fill);
    p.setPen(QPen(line, 1));
    p.drawPolygon(shape);
}

void iconLens(QPainter& p, QPointF centre, double radius, const IconInk& ink)
{
    const QPointF handleFrom = centre + QPointF(radius * 0.72, radius * 0.72);
    p.setPen(QPen(ink.Line, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handleFrom, handleFrom + QPointF(radius * 0.9, radius * 0.9));
    p.setPen(QPen(ink.Line, 1.4));
    p.setBrush(ink.Light);
    p.drawEllipse(centre, radius, radius);
}

void drawIcon(QPainter& p, const QString& key, bool top, bool disabled)
{
    if (key == QLatin1String("Copy")) {
        const IconInk ink = iconInk(disabled, QColor(0x2E, 0x7D, 0x32), QColor(0xDD, 0xEE, 0xDD));
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Light);
        p.drawRect(QRectF(1.5, 1.5, 7, 8.5));
        p.setBrush(ink.Paper);
        p.drawRect(QRectF(4, 5, 7, 9));
        // Towards the other grid: down from the top one, up from the bottom one.
        const bool down = top;
        p.setPen(QPen(ink.Accent, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13.5, 2.5), QPointF(13.5, 13.5));
        const double tip = down ? 15 : 1;
        const double back = down ? 10.5 : 5.5;
        p.setPen(Qt::NoPen);
        p.setBrush(ink.Accent);
        p.drawPolygon(QPolygonF{{13.5, tip}, {16, back}, {11, back}});
    } else if (key == QLatin1String("Move Up") || key == QLatin1String("Move Down")) {
        const IconInk ink = iconInk(disabled, QColor(0x1F, 0x5F, 0xBF), QColor(0xD5, 0xE3, 0xF7));
        iconArrow(p, key == QLatin1String("Move Down"), ink.Accent, ink.Line);
    } else if (key == QLatin1String("Filter")) {
        const IconInk ink = iconInk(disabled, QColor(0xC0, 0x7A, 0x00), QColor(0xF7, 0xE0, 0xB0));
        p.setPen(QPen(ink.Line, 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        p.setBrush(ink.Accent);
        p.drawPolygon(QPolygonF{{1.5, 2.5}, {14.5, 2.5}, {9.5, 8.5}, {9.5, 14.5}, {6.5, 12.5}, {6.5, 8.5}});
    } else if (key == QLatin1String("Find")) {
        const IconInk ink = iconInk(disabled, QColor(0x1F, 0x5F, 0xBF), QColor(0xD5, 0xE3, 0xF7));
        iconLens(p, QPointF(6.5, 6.5), 4.5, ink);
    } else if (key == QLatin1String("FindNext")) {
        const IconInk ink = iconInk(disabled, QColor(0x1F, 0x5F, 0xBF), QColor(0xD5, 0xE3, 0xF7));
        iconLens(p, QPointF(5.5, 5.5), 3.8, ink);
        // On to the next one.
        p.setPen(Qt::NoPen);
        p.setBrush(ink.Accent);
        p.drawPolygon(QPolygonF{{10, 8.5}, {15.5, 12}, {10, 15.5}});
    } else if (key == QLatin1String("Print")) {
        const IconInk ink = iconInk(disabled, QColor(0x70, 0x70, 0x70), QColor(0xC8, 0xC8, 0xC8));
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Paper);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(ink.Light);
        p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1.5, 1.5);
        p.setBrush(ink.Paper);
        p.drawRect(QRectF(4, 9.5, 8, 5));
        p.drawLine(QPointF(5.5, 11.5), QPointF(10.5, 11.5));
        p.drawLine(QPointF(5.5, 13), QPointF(9, 13));
    } else if (key == QLatin1String("Statistics")) {
        const IconInk ink = iconInk(disabled, QColor(0xC6, 0x28, 0x28), QColor(0xF6, 0xD8, 0x60));
        const QRectF round(1.5, 1.5, 13, 13);
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Light);
        p.drawEllipse(round);
        p.setBrush(ink.Accent);
        p.drawPie(round, 90 * 16, -130 * 16);
    } else if (key == QLatin1String("Notes")) {
        const IconInk ink = iconInk(disabled, QColor(0x80, 0x60, 0x10), QColor(0xF5, 0xE2, 0x7A));
        QPainterPath page;
        page.moveTo(3, 1.5);
        page.lineTo(10, 1.5);
        page.lineTo(13, 4.5);
        page.lineTo(13, 14.5);
        page.lineTo(3, 14.5);
        page.closeSubpath();
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Light);
        p.drawPath(page);
        p.drawLine(QPointF(10, 1.5), QPointF(10, 4.5));
        p.drawLine(QPointF(10, 4.5), QPointF(13, 4.5));
        p.setPen(QPen(ink.Accent, 1));
        for (double y : {7.0, 9.5, 12.0})
            p.drawLine(QPointF(5, y), QPointF(11, y));
    } else if (key == QLatin1String("ManaCurve")) {
        const IconInk ink = iconInk(disabled, QColor(0x80, 0x00, 0x80), QColor(0xE8, 0xD0, 0xE8));
        p.setPen(Qt::NoPen);
        p.setBrush(ink.Accent);
        const double heights[4] = {4, 9, 12, 6};
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(2 + 3.2 * i, 14 - heights[i], 2.6, heights[i]));
        p.setPen(QPen(ink.Line, 1));
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
    } else if (key == QLatin1String("Lock")) {
        const IconInk ink = iconInk(disabled, QColor(0x8A, 0x6D, 0x0B), QColor(0xE3, 0xC0, 0x4A));
        p.setPen(QPen(ink.Line, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4.5, 1.5, 7, 10), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 6.5), QPointF(4.5, 8));
        p.drawLine(QPointF(11.5, 6.5), QPointF(11.5, 8));
        p.setPen(QPen(ink.Line, 1));
        p.setBrush(ink.Light);
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(ink.Line);
        p.drawEllipse(QPointF(8, 10.5), 1.2, 1.2);
        p.drawRect(QRectF(7.5, 10.5, 1, 2.5));
    }
}

} // namespace

QIcon ToolbarIcon(const QString& key, bool top)
{
    static const QStringList known = {"Copy",  "Move Up", "Move Down", "Filter",    "Find", "FindNext",
                                      "Print", "Statistics", "Notes",  "ManaCurve", "Lock"};
    if (!known.contains(key))
        return QIcon();
    return DrawnIcon([key, top](QPainter& p, bool disabled) { drawIcon(p, key, top, disabled); });
}
