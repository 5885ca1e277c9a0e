#include "cardview/view_card_layout.h"

#include "platform/text/vb.h"

#include <cmath>
#include <cstdlib>

bool NeedsCardAspect(int width, int height)
{
    return std::abs(double(height) - CardAspect * double(width)) > 50.0;
}

TwipsSize KeepCardAspectSize(int width, int height, const TwipsSize& lastKept, const TwipsSize& room)
{
    TwipsSize out{width, height};
    if (std::abs(width - lastKept.Width) > std::abs(height - lastKept.Height))
        out.Height = int(vb::RoundHalfEven(CardAspect * width));
    else
        out.Width = int(vb::RoundHalfEven(CardAspectInverse * height));
    // Never larger than the screen: the card's shape within it.
    if (room.Height > 0 && out.Height > room.Height) {
        out.Height = room.Height;
        out.Width = int(vb::RoundHalfEven(CardAspectInverse * out.Height));
    }
    if (room.Width > 0 && out.Width > room.Width) {
        out.Width = room.Width;
        out.Height = int(std::floor(CardAspect * out.Width));
    }
    return out;
}

TwipsPoint KeepOnScreen(TwipsPoint position, TwipsSize size, TwipsSize screen)
{
    if (position.Left + size.Width > screen.Width)
        position.Left = screen.Width - size.Width - 1;
    if (position.Top + size.Height > screen.Height)
        position.Top = screen.Height - size.Height - 1;
    if (position.Left < 0)
        position.Left = 1;
    if (position.Top < 0)
        position.Top = 1;
    return position;
}

LabelFont LabelFontFor(int heightTwips, const QString& face, double baseSize)
{
    const double k = vb::RoundHalfEven(double(heightTwips) * baseSize / 10.0);
    LabelFont f;
    if (k < 140) {
        f.Face = QStringLiteral("Small Fonts");
        f.Bold = false;
    } else {
        f.Face = face;
        f.Bold = true;
    }
    f.PointSize = int(std::floor(k / 25.0));
    return f;
}

double FitNameFontSize(int labelHeightTwips, int labelLeft, int limit,
                       const std::function<double(double size)>& textWidth)
{
    const double start = vb::RoundHalfEven(double(labelHeightTwips) * 11.0 / 250.0);
    for (double size = start; size >= 3.0; size -= 0.5) {
        if (labelLeft + textWidth(size) <= limit)
            return size;
    }
    return 3.0;
}
