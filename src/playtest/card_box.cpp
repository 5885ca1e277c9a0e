#include "playtest/card_box.h"

#include "platform/richtext/font_substitution.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// Surfaces are made at the screen resolution the card sizes are given in.
constexpr int DotsPerMeter = 3780; // 96 dots per inch

QImage MeasureImage()
{
    QImage img(1, 1, QImage::Format_RGB32);
    img.setDotsPerMeterX(DotsPerMeter);
    img.setDotsPerMeterY(DotsPerMeter);
    return img;
}
} // namespace

QFont CardFont()
{
    QFont f;
    QStringList families = richtext::FontFamiliesFor(QStringLiteral("Small Fonts"));
    families << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans");
    f.setFamilies(families);
    f.setPointSizeF(6);
    return f;
}

int CardTextWidth(const QString& text)
{
    static const QImage img = MeasureImage();
    return QFontMetrics(CardFont(), &img).horizontalAdvance(text);
}

int CardTextHeight()
{
    static const QImage img = MeasureImage();
    return QFontMetrics(CardFont(), &img).height();
}

QImage NewSurface(const QSize& size, const QColor& fill)
{
    QImage img(size.isValid() ? size : QSize(0, 0), QImage::Format_RGB32);
    img.setDotsPerMeterX(DotsPerMeter);
    img.setDotsPerMeterY(DotsPerMeter);
    img.fill(fill);
    return img;
}

void CardBox::Clear()
{
    Surface = NewSurface(Inner(), Background);
    PTText.clear();
}

QImage CardBox::Render() const
{
    QImage out = Surface.isNull() ? NewSurface(Inner(), Background) : Surface.copy();
    if (!PTText.isEmpty() && !out.isNull()) {
        QPainter p(&out);
        p.setFont(CardFont());
        p.setPen(PTColor);
        const QFontMetrics fm(CardFont(), &out);
        p.drawText(PTPos.x(), PTPos.y() + fm.ascent(), PTText);
    }
    return out;
}
