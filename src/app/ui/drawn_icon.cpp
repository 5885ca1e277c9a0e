/*
 * Makes a QIcon from a drawing function: the engine runs it anew for each paint or pixmap,
 * stretching its 16 x 16 units over the size asked.
 */
#include "app/ui/drawn_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace {

class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(IconDrawing draw) : draw_(std::move(draw)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        draw_(*painter, mode == QIcon::Disabled);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap out(size * scale);
        // Size 16 at scale 1.5 makes 24 pixels; with the ratio set before the painter starts,
        // painting still works in 16 logical units.
        out.setDevicePixelRatio(scale);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return out;
    }
    QIconEngine* clone() const override { return new DrawnIconEngine(draw_); }
    QString key() const override { return QStringLiteral("QuorvaneDrawn"); }

private:
    IconDrawing draw_;
};

} // namespace

QIcon DrawnIcon(IconDrawing draw)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new DrawnIconEngine(std::move(draw)));
}
