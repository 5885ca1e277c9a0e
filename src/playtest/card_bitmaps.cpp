/*
 * Draws a card's back or picture into its box's surface and turns the box by a quarter when the
 * card is turned. The P/T text is not painted here: its text, place and colour are stored in the
 * box beside the surface. A turn therefore rotates the image but works out the text's place anew
 * from the new outer size. The drawing functions do nothing to a null surface.
 */
#include "playtest/card_bitmaps.h"

#include "app/trace_log.h"
#include "cardview/card_pictures.h"
#include "cardview/picture_store.h"
#include "platform/text/vb.h"
#include "platform/text/vb_color.h"
#include "playtest/card_box.h"
#include "playtest/card_object.h"

#include <QImageReader>
#include <QPainter>
#include <QTransform>
#include <cmath>

CardBacks LoadCardBacks(const QString& appDir)
{
    return {PictureStore::Picture(appDir, QStringLiteral("imgct")),
            PictureStore::Picture(appDir, QStringLiteral("imgcu"))};
}

void DrawCardBack(CardBox& box, int sideways, const CardBacks& backs)
{
    // Only -1, the True of VB, selects the sideways back; 1 would give the upright one.
    const QImage& back = sideways == -1 ? backs.Sideways : backs.Upright;
    // Runs before the null check, so the box is cleared even when there is no back to draw.
    box.Clear();
    if (back.isNull() || box.Surface.isNull())
        return;
    QPainter p(&box.Surface);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), box.Surface.size()), back);
}

// The picture's height is 0.8 of its width, rounded. An inner width of 100 gives 96 by 77 below a
// line of text in layout 1, and 90 by 72 at (5, 5) in the others.
QRect CardPictureRect(const CardBox& box, int layout)
{
    const int width = box.Inner().width();
    if (layout == 1) {
        const int w = width - 4;
        const int h = int(std::lrint(w * 0.8));
        return QRect(1, CardTextHeight(), w, h);
    }
    const int w = width - 10;
    const int h = int(std::lrint(w * 0.8));
    return QRect(5, 5, w, h);
}

bool DrawCardPicture(CardBox& box, QString& path, int layout, const QString& picturePath)
{
    if (path.isEmpty())
        return false;
    // Absolute means a leading slash or backslash, or a colon as second character, as in a drive
    // letter.
    const bool absolute = path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/'))
                          || (path.size() >= 2 && path.at(1) == QLatin1Char(':'));
    // Changes the caller's string, which keeps the full path even if the drawing fails later. No
    // separator is added, so picturePath has to end with one.
    if (!absolute)
        path = picturePath + path;
    const QString file = FindFileIgnoringCase(ResolvePicturePath(path, QString()));
    if (file.isEmpty())
        return false;
    QImageReader reader(file);
    // The content decides the format, so a picture with the wrong extension still loads.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull() || box.Surface.isNull())
        return false;
    QPainter p(&box.Surface);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(CardPictureRect(box, layout), picture);
    return true;
}

QPoint PTPosition(const QSize& outer, const QString& pt)
{
    const int y = outer.height() - CardTextHeight() - 1;
    // A box wider than high has the text at its left edge; an upright or square one has it at the
    // right, 3 pixels short of the edge.
    if (outer.height() < outer.width())
        return QPoint(1, y);
    return QPoint(outer.width() - CardTextWidth(pt) - 3, y);
}

void RotateBitmap(CardBox& box, const CardObject& card, int angle, const RotateTrace* trace)
{
    // Any other angle, 0 and 180 included, leaves the box and the trace untouched.
    if (angle != 90 && angle != -90)
        return;
    TraceLog* log = trace ? trace->Log : nullptr;
    auto line = [log](const QString& text) {
        if (log)
            log->Write(text);
    };
    // Taken before the turn, so the trace gives the old inner size.
    const QSize inner = box.Inner();
    line(QStringLiteral("Rotate Bitmap"));
    line(QStringLiteral("Angle= %1").arg(angle));
    line(QStringLiteral("BmpSize= %1").arg(angle == 90 ? inner.width() : inner.height()));
    line(QStringLiteral("cw= %1").arg(inner.width()));
    line(QStringLiteral("ch= %1").arg(inner.height()));

    // Swapping the sides serves both directions: 100 by 140 becomes 140 by 100. It must come
    // before PTPosition, which reads the new shape.
    box.Outer = box.Outer.transposed();
    if (log) {
        line(QStringLiteral("Crd.Height= %1").arg(std::lrint(box.Outer.height() * trace->TwipsPerPixelY)));
        line(QStringLiteral("Crd.Width= %1").arg(std::lrint(box.Outer.width() * trace->TwipsPerPixelX)));
    }
    // The sign matters only here: 90 turns the image clockwise, -90 back.
    if (!box.Surface.isNull())
        box.Surface = box.Surface.transformed(QTransform().rotate(angle));
    line(QStringLiteral("RePrint P/T"));
    const QString pt = card.PT.trimmed();
    box.PTText = pt;
    // With no P/T the old position and colour stay, but PTText is already empty.
    if (!pt.isEmpty()) {
        if (log) {
            if (angle == -90) {
                line(QStringLiteral("Crd.Width=%1 Screen.TwipsPerPixelX=%2")
                         .arg(std::lrint(box.Outer.width() * trace->TwipsPerPixelX))
                         .arg(trace->TwipsPerPixelX));
                line(QStringLiteral("s=%1 Crd.TextWidth(s$)=%2").arg(pt).arg(CardTextWidth(pt)));
            }
            line(QStringLiteral("Crd.Height=%1 Screen.TwipsPerPixelY=%2")
                     .arg(std::lrint(box.Outer.height() * trace->TwipsPerPixelY))
                     .arg(trace->TwipsPerPixelY));
            line(QStringLiteral("Crd.TextHeight(a)=%1").arg(CardTextHeight()));
            line(QStringLiteral("CardInfo(Index).TextColor=%1").arg(card.TextColor));
        }
        box.PTPos = PTPosition(box.Outer, pt);
        box.PTColor = vb::ToQColor(card.TextColor);
    }
    line(QStringLiteral("done"));
}
