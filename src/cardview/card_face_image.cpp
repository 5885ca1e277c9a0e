#include "cardview/card_face_image.h"

#include "cardview/cost_symbols.h"
#include "platform/richtext/font_substitution.h"
#include "platform/richtext/rtf_reader.h"
#include "platform/text/vb.h"
#include "platform/text/vb_color.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QTextDocument>

namespace {

// The face's design size and its parts (twips), as on the card view's page.
constexpr double DesignWidth = 3855;
constexpr double DesignHeight = 5580;

struct Part {
    double Left, Top, Width, Height;
};
constexpr Part Frame{240, 135, 3315, 5265};
constexpr Part Art{480, 510, 2820, 2505};
constexpr Part EditionBox{3000, 3000, 420, 345};
constexpr Part NameBox{360, 240, 2835, 315};
constexpr Part CostBox{2280, 180, 1140, 300};
constexpr Part TypeBox{420, 3105, 2535, 225};
constexpr Part TextBox{450, 3315, 2925, 1695};
constexpr Part PTBox{2880, 5040, 600, 300};
constexpr Part ArtistBox{735, 5040, 2205, 195};

QRectF Scaled(const Part& p, const QSize& size)
{
    const double fx = size.width() / DesignWidth;
    const double fy = size.height() / DesignHeight;
    return QRectF(p.Left * fx, p.Top * fy, p.Width * fx, p.Height * fy);
}

QFont FaceFont(const QString& face, double pixelHeight, bool bold)
{
    QFont f;
    richtext::ApplyFontFace(f, face);
    f.setPixelSize(std::max(4, int(pixelHeight)));
    f.setBold(bold);
    return f;
}

// Text shrunk until it fits the width of its box.
void DrawFitted(QPainter& p, const QRectF& box, const QString& text, QFont font, int align, const QColor& color)
{
    if (text.isEmpty())
        return;
    while (font.pixelSize() > 4 && QFontMetricsF(font).horizontalAdvance(text) > box.width())
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, align | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

} // namespace

QImage DrawCardFace(const ViewCardData& d, const QSize& size, bool symbolFontInstalled)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double fy = size.height() / DesignHeight;

    if (!d.Frame.isNull())
        p.drawImage(Scaled(Frame, size), d.Frame);
    if (!d.ArtImage.isNull())
        p.drawImage(Scaled(Art, size), d.ArtImage);
    if (!d.EditionSymbol.isNull())
        p.drawImage(Scaled(EditionBox, size), d.EditionSymbol);

    const QColor white(Qt::white);
    DrawFitted(p, Scaled(NameBox, size), d.NameLabel, FaceFont(QStringLiteral("Goudy Medieval"), 230 * fy, true),
               Qt::AlignLeft, white);
    DrawFitted(p, Scaled(TypeBox, size), d.TypeLabel, FaceFont(QStringLiteral("Arial"), 190 * fy, true),
               Qt::AlignLeft, white);
    DrawFitted(p, Scaled(PTBox, size), d.PTLabel, FaceFont(QStringLiteral("Arial"), 210 * fy, true), Qt::AlignRight,
               white);
    DrawFitted(p, Scaled(ArtistBox, size), d.ArtistLabel, FaceFont(QStringLiteral("Arial"), 160 * fy, false),
               Qt::AlignHCenter, white);

    // Cost: with the symbol font a circle in the card's colour under each symbol.
    const QRectF cost = Scaled(CostBox, size);
    if (symbolFontInstalled) {
        const QColor circle = d.CostColor ? vb::ToQColor(*d.CostColor) : white;
        const QFont symbols = FaceFont(QStringLiteral("MagicSymbols"), 220 * fy, true);
        DrawFitted(p, cost, d.CostCircles, symbols, Qt::AlignRight, circle);
        DrawFitted(p, cost, d.CostSymbols, symbols, Qt::AlignRight, Qt::black);
    } else {
        DrawFitted(p, cost, d.CostSymbols, FaceFont(QStringLiteral("Arial"), 210 * fy, true), Qt::AlignRight, white);
    }

    // The text box: white under the rules text, unless a full picture covers the face.
    if (!d.FullImageVisible) {
        const QRectF box = Scaled(TextBox, size);
        QTextDocument doc;
        richtext::RtfReader::Read(d.FaceTextRTF, doc);
        OutlineLightSymbols(doc);
        doc.setDocumentMargin(2);
        // Design point sizes are for a face of the design size at 96 dpi.
        const double scale = (size.height() / (DesignHeight / vb::DesignTwipsPerPixel));
        doc.setTextWidth(box.width() / scale);
        p.save();
        p.fillRect(box, QColor(250, 248, 240));
        p.translate(box.topLeft());
        p.scale(scale, scale);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, 0, box.width() / scale, box.height() / scale);
        p.setClipRect(ctx.clip);
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
    }

    if (d.FullImageVisible && !d.FullImage.isNull())
        p.drawImage(Scaled(Frame, size), d.FullImage);
    p.end();
    return img;
}
