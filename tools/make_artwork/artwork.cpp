/*
 * Paints card frames, colour symbols, split cards, card backs, edition badges and proxy templates
 * with QPainter and saves them under a data folder. DrawAllArtwork walks the tables of names and
 * codes, has each picture drawn, saves it and gathers the relative paths. The drawing functions
 * return a finished QImage and keep no state between calls; those that depend on a card colour
 * share the palette reached through hue(), and drawEmblem serves both colour symbols and split
 * cards. Some pictures contain text, so a QGuiApplication must exist before any of this runs.
 */
#include "artwork.h"

#include "gif_writer.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {

// ---------------------------------------------------------------------------
// Palette of the card colours

struct Hue {
    const char* code;  // colour code as stored in cards
    QColor base;       // frame colour
    QColor bar;        // name/type bars, dark enough for white text
    QColor pale;       // text box and light areas
};

// hue() falls back on position 6, the ART entry, so the order matters; a new colour can go at the
// end.
const Hue kHues[] = {
    {"W", QColor(226, 220, 196), QColor(128, 116, 88), QColor(250, 248, 238)},
    {"U", QColor(52, 104, 178), QColor(26, 56, 110), QColor(222, 232, 248)},
    {"B", QColor(58, 56, 62), QColor(24, 22, 26), QColor(214, 212, 216)},
    {"R", QColor(184, 62, 44), QColor(110, 28, 18), QColor(248, 226, 214)},
    {"G", QColor(52, 128, 70), QColor(22, 72, 34), QColor(220, 238, 220)},
    {"GLD", QColor(204, 164, 62), QColor(118, 88, 20), QColor(250, 240, 208)},
    {"ART", QColor(150, 150, 160), QColor(78, 78, 88), QColor(232, 232, 236)},
    {"LND", QColor(158, 118, 78), QColor(88, 60, 32), QColor(242, 230, 214)},
};

// The match is exact, case included: "GLD" finds gold, while "Gld" matches nothing and gets the
// grey of ART. A mistyped code therefore shows in the picture, not as an error.
const Hue& hue(const char* code)
{
    for (const Hue& h : kHues)
        if (qstrcmp(h.code, code) == 0)
            return h;
    return kHues[6];
}

QFont font(int pixelSize, bool bold = true, const char* family = "DejaVu Sans")
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A new QImage holds undefined pixels, so the fill is needed even when it is transparent: the area
// outside the rounded corners of cards is never painted.
QImage blank(int w, int h, QColor fill = Qt::transparent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// A shiny overlay for foil frames: soft diagonal bands of light.
void foilSheen(QPainter& p, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    const QColor tints[] = {QColor(255, 120, 120, 70), QColor(255, 240, 120, 70), QColor(120, 255, 160, 70),
                            QColor(120, 200, 255, 70), QColor(200, 140, 255, 70)};
    // Eleven stops run through the five tints twice and end on the first again: stops 0, 5 and 10
    // are the same red.
    for (int i = 0; i <= 10; ++i)
        g.setColorAt(i / 10.0, tints[i % 5]);
    p.fillRect(r, g);
    QLinearGradient shine(r.topLeft(), r.bottomLeft());
    shine.setColorAt(0.0, QColor(255, 255, 255, 90));
    shine.setColorAt(0.5, QColor(255, 255, 255, 0));
    shine.setColorAt(1.0, QColor(255, 255, 255, 60));
    p.fillRect(r, shine);
}

// ---------------------------------------------------------------------------
// Card frames of the card view. The frame is stretched behind labels with
// white text, so the name, type and bottom bars are dark.

QImage cardFrame(const Hue& h, bool foil)
{
    const int W = 332, H = 527;  // proportions of the card area of the view
    QImage img = blank(W, H);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Takes two opposite corners as fractions of the card, not a corner and a size. R(0.035,
    // 0.018, 0.965, 0.083) starts at about x 11.6 and y 9.5 and is 308.8 wide and 34.3 high.
    auto R = [&](double x0, double y0, double x1, double y1) {
        return QRectF(x0 * W, y0 * H, (x1 - x0) * W, (y1 - y0) * H);
    };
    // card edge
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 14, 12));
    p.drawRoundedRect(QRectF(0, 0, W, H), 14, 14);
    // coloured body
    QLinearGradient body(0, 0, W, H);
    body.setColorAt(0.0, h.base.lighter(118));
    body.setColorAt(1.0, h.base.darker(115));
    p.setBrush(body);
    const QRectF inner(9, 9, W - 18, H - 18);
    p.drawRoundedRect(inner, 8, 8);
    if (foil) {
        // foilSheen fills a plain rectangle, so the clip keeps it off the rounded corners, and
        // restore() drops the clip again. The sheen goes on before the bars and the text box,
        // which therefore stay free of it behind the labels.
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(inner, 8, 8);
        p.setClipPath(clip);
        foilSheen(p, inner);
        p.restore();
    }
    // bars for the name, the type line and the bottom credits
    p.setBrush(h.bar);
    p.setPen(QPen(h.bar.darker(150), 1.2));
    p.drawRoundedRect(R(0.035, 0.018, 0.965, 0.083), 5, 5);
    p.drawRoundedRect(R(0.035, 0.556, 0.965, 0.612), 5, 5);
    p.drawRoundedRect(R(0.035, 0.928, 0.965, 0.985), 5, 5);
    // art window
    p.setBrush(QColor(40, 40, 44));
    p.setPen(QPen(h.bar.darker(130), 2));
    // The window starts at 0.066 of the height and the name bar ends at 0.083, so the window
    // covers about 9 pixels of the bar. In the opposite order the bar would cover the window.
    p.drawRect(R(0.065, 0.066, 0.93, 0.552));
    // text box
    p.setBrush(h.pale);
    p.setPen(QPen(h.bar, 1.5));
    p.drawRoundedRect(R(0.055, 0.618, 0.945, 0.924), 4, 4);
    return img;
}

// ---------------------------------------------------------------------------
// Colour symbols: a disc in the colour with a simple emblem.

void drawEmblem(QPainter& p, const char* code, const QRectF& r, const QColor& ink)
{
    // The emblem is centred in r but scaled by its width alone, so r should be a square. Offsets
    // are fractions of s, and y grows downwards, so a minus means up.
    const QPointF c = r.center();
    const double s = r.width();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (qstrcmp(code, "W") == 0) {  // sun
        p.drawEllipse(c, s * 0.16, s * 0.16);
        // Twelve rays, 30 degrees apart. Each starts at 0.21 of s, beyond the disc's radius of
        // 0.16, which leaves a gap, and narrows to a tip at 0.36.
        for (int i = 0; i < 12; ++i) {
            const double a = i * M_PI / 6;
            QPainterPath ray;
            ray.moveTo(c + QPointF(qCos(a - 0.12) * s * 0.21, qSin(a - 0.12) * s * 0.21));
            ray.lineTo(c + QPointF(qCos(a) * s * 0.36, qSin(a) * s * 0.36));
            ray.lineTo(c + QPointF(qCos(a + 0.12) * s * 0.21, qSin(a + 0.12) * s * 0.21));
            ray.closeSubpath();
            p.drawPath(ray);
        }
    } else if (qstrcmp(code, "U") == 0) {  // drop
        QPainterPath drop;
        drop.moveTo(c.x(), c.y() - s * 0.34);
        drop.cubicTo(c.x() + s * 0.05, c.y() - s * 0.15, c.x() + s * 0.26, c.y() + s * 0.02,
                     c.x() + s * 0.22, c.y() + s * 0.16);
        // The round lower end: the arc starts at the right of its box, and the negative sweep
        // takes it clockwise through the bottom to the left.
        drop.arcTo(QRectF(c.x() - s * 0.22, c.y() - s * 0.06, s * 0.44, s * 0.4), 0, -180);
        drop.cubicTo(c.x() - s * 0.26, c.y() + s * 0.02, c.x() - s * 0.05, c.y() - s * 0.15, c.x(),
                     c.y() - s * 0.34);
        p.drawPath(drop);
    } else if (qstrcmp(code, "B") == 0) {  // crescent moon and a star
        QPainterPath moon;
        moon.addEllipse(c, s * 0.3, s * 0.3);
        QPainterPath bite;
        // The bite is shifted right and up, which leaves a crescent that is thickest at the lower
        // left.
        bite.addEllipse(c + QPointF(s * 0.13, -s * 0.08), s * 0.26, s * 0.26);
        p.drawPath(moon.subtracted(bite));
        p.drawEllipse(c + QPointF(s * 0.17, -s * 0.02), s * 0.04, s * 0.04);
    } else if (qstrcmp(code, "R") == 0) {  // flame
        QPainterPath flame;
        flame.moveTo(c.x(), c.y() - s * 0.36);
        flame.cubicTo(c.x() + s * 0.1, c.y() - s * 0.16, c.x() + s * 0.3, c.y() - s * 0.05,
                      c.x() + s * 0.22, c.y() + s * 0.16);
        flame.cubicTo(c.x() + s * 0.16, c.y() + s * 0.32, c.x() - s * 0.16, c.y() + s * 0.32,
                      c.x() - s * 0.22, c.y() + s * 0.16);
        // This curve and the next form the smaller tongue on the left: up to its tip 0.22 above
        // the centre, then through a dip to the main tip at 0.36.
        flame.cubicTo(c.x() - s * 0.28, c.y() - s * 0.02, c.x() - s * 0.12, c.y() - s * 0.1, c.x() - s * 0.06,
                      c.y() - s * 0.22);
        flame.cubicTo(c.x() - s * 0.02, c.y() - s * 0.1, c.x() + s * 0.02, c.y() - s * 0.2, c.x(),
                      c.y() - s * 0.36);
        p.drawPath(flame);
    } else if (qstrcmp(code, "G") == 0) {  // tree
        QPainterPath tree;
        tree.moveTo(c.x(), c.y() - s * 0.34);
        tree.lineTo(c.x() + s * 0.26, c.y() + s * 0.12);
        tree.lineTo(c.x() - s * 0.26, c.y() + s * 0.12);
        tree.closeSubpath();
        p.drawPath(tree);
        // The trunk starts at 0.10, a little above the crown's base at 0.12, so no seam shows
        // between them.
        p.drawRect(QRectF(c.x() - s * 0.05, c.y() + s * 0.1, s * 0.1, s * 0.22));
    } else if (qstrcmp(code, "GLD") == 0) {  // five wedges
        const QColor wedge[] = {hue("W").base, hue("U").base, hue("B").base, hue("R").base, hue("G").base};
        const QRectF box(c.x() - s * 0.32, c.y() - s * 0.32, s * 0.64, s * 0.64);
        for (int i = 0; i < 5; ++i) {
            p.setBrush(wedge[i]);
            // drawPie counts in sixteenths of a degree, anticlockwise from three o'clock. Starting
            // at 90 and sweeping by -72 lays the wedges clockwise from the top: the second starts
            // at 18 degrees, the third at -54.
            p.drawPie(box, int((90 - i * 72) * 16), -72 * 16);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, s * 0.03));
        p.drawEllipse(box);
    } else {  // gear
        // Reached by ART, LND and any code not matched above.
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            QPainterPath tooth;
            tooth.addRect(QRectF(-s * 0.06, -s * 0.36, s * 0.12, s * 0.14));
            QTransform t;
            // The call made last acts first on a point: the tooth, built above the origin, is
            // turned and then moved to the centre.
            t.translate(c.x(), c.y());
            t.rotateRadians(a);
            gear.addPath(t.map(tooth));
        }
        QPainterPath wheel;
        wheel.addEllipse(c, s * 0.26, s * 0.26);
        QPainterPath hole;
        hole.addEllipse(c, s * 0.1, s * 0.1);
        // Teeth and wheel overlap between 0.22 and 0.26 of s. united() merges them; merely added
        // to one path, the overlap would be left empty by the default odd-even fill.
        p.drawPath(gear.united(wheel).subtracted(hole));
    }
}

QImage colourSymbol(const char* code)
{
    const int W = 240, H = 214;  // shown stretched in the art box
    const Hue& h = hue(code);
    QImage img = blank(W, H, h.pale);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(W / 2.0, H / 2.0, W * 0.6);
    glow.setColorAt(0, h.pale);
    glow.setColorAt(1, h.base.lighter(140));
    p.fillRect(img.rect(), glow);
    const double d = H * 0.78;
    const QRectF disc((W - d) / 2, (H - d) / 2, d, d);
    p.setPen(QPen(h.bar, 4));
    p.setBrush(h.base);
    p.drawEllipse(disc);
    // White's pale shade is too close to its frame colour for the emblem to stand out, so it gets
    // a dark gold ink.
    const QColor ink = qstrcmp(code, "W") == 0 ? QColor(150, 120, 40) : h.pale;
    drawEmblem(p, code, disc, ink);
    return img;
}

// ---------------------------------------------------------------------------
// Split cards: one card face with two halves.

struct SplitCard {
    const char* name;
    // The left half is painted at the top of the card and the right one below it.
    const char* left;
    const char* leftColour;
    const char* right;
    const char* rightColour;
};

const SplitCard kSplitCards[] = {
    {"imgsd", "Stand", "W", "Deliver", "U"},
    {"imgps", "Pain", "B", "Suffering", "R"},
    {"imgsm", "Spite", "U", "Malice", "B"},
    {"imgww", "Wax", "G", "Wane", "W"},
    {"imgab", "Assault", "R", "Battery", "G"},
};

QImage splitCard(const SplitCard& card)
{
    const int W = 332, H = 527;
    QImage img = blank(W, H);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 14, 12));
    p.drawRoundedRect(QRectF(0, 0, W, H), 14, 14);
    const char* names[2] = {card.left, card.right};
    const char* colours[2] = {card.leftColour, card.rightColour};
    for (int half = 0; half < 2; ++half) {
        const Hue& h = hue(colours[half]);
        // Each half is 251.5 pixels high. The first runs from 9 to 260.5 and the second from 266.5
        // to 518, which leaves a gap of 6 around the middle at 263.5, where the dashed line goes.
        const QRectF r(9, 9 + half * (H - 18) / 2.0 + (half ? 3 : 0), W - 18, (H - 18) / 2.0 - 3);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, h.base.lighter(118));
        g.setColorAt(1, h.base.darker(112));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r, 8, 8);
        // name bar
        const QRectF bar(r.left() + 8, r.top() + 8, r.width() - 16, 30);
        p.setBrush(h.bar);
        p.drawRoundedRect(bar, 5, 5);
        p.setPen(Qt::white);
        p.setFont(font(18, true, "DejaVu Serif"));
        p.drawText(bar.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLatin1(names[half]));
        // emblem in the art area
        const QRectF art(r.left() + 14, bar.bottom() + 8, r.width() - 28, r.height() - bar.height() - 30);
        p.setPen(QPen(h.bar, 2));
        p.setBrush(h.pale);
        p.drawRect(art);
        const double d = qMin(art.width(), art.height()) * 0.8;
        const QRectF disc(art.center().x() - d / 2, art.center().y() - d / 2, d, d);
        p.setPen(QPen(h.bar, 3));
        p.setBrush(h.base);
        p.drawEllipse(disc);
        // The same ink rule as in colourSymbol; a change there should be made here too.
        drawEmblem(p, colours[half], disc, qstrcmp(colours[half], "W") == 0 ? QColor(150, 120, 40) : h.pale);
    }
    // the split line
    p.setPen(QPen(QColor(230, 220, 180), 2, Qt::DashLine));
    p.drawLine(QPointF(14, H / 2.0), QPointF(W - 14, H / 2.0));
    return img;
}

// ---------------------------------------------------------------------------
// Card backs: a deep blue field, a gold border and a diamond with a Q.

QImage cardBack(bool sideways)
{
    const int W = 150, H = 198;
    QImage img = blank(W, H);
    {
        // The painter lives in a block of its own, so it has finished with the image before
        // transformed() reads it.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 16, 12));
        p.drawRoundedRect(QRectF(0, 0, W, H), 8, 8);
        QLinearGradient g(0, 0, W, H);
        g.setColorAt(0, QColor(36, 54, 110));
        g.setColorAt(1, QColor(16, 24, 60));
        p.setBrush(g);
        p.setPen(QPen(QColor(212, 176, 90), 3));
        p.drawRoundedRect(QRectF(8, 8, W - 16, H - 16), 6, 6);
        QPainterPath diamond;
        diamond.moveTo(W / 2.0, 30);
        diamond.lineTo(W - 26, H / 2.0);
        diamond.lineTo(W / 2.0, H - 30);
        diamond.lineTo(26, H / 2.0);
        diamond.closeSubpath();
        QRadialGradient rg(W / 2.0, H / 2.0, W * 0.5);
        rg.setColorAt(0, QColor(236, 206, 120));
        rg.setColorAt(1, QColor(150, 104, 36));
        p.setBrush(rg);
        p.setPen(QPen(QColor(90, 60, 20), 2));
        p.drawPath(diamond);
        p.setPen(QColor(30, 34, 70));
        p.setFont(font(58, true, "DejaVu Serif"));
        p.drawText(QRectF(0, 0, W, H), Qt::AlignCenter, QStringLiteral("Q"));
    }
    // A quarter turn clockwise makes 198 by 150 out of 150 by 198. transformed() sizes the result
    // to hold the whole picture, so no shift is needed.
    if (sideways) {
        QTransform t;
        t.rotate(90);
        return img.transformed(t);
    }
    return img;
}

// ---------------------------------------------------------------------------
// Edition symbols: a small badge with the edition's letters. Editions that
// mark rarity get black (common), silver (uncommon) and gold (rare) badges.

enum class Shape { Circle, Shield, Diamond, Hexagon, Star };

// viewName becomes a PNG in the graphics folder and fileName a GIF in the data folder itself. With
// byRarity each is made three times, with c, u and r added to the name.
struct EditionMark {
    const char* viewName;  // picture of the card view ("" when none)
    const char* fileName;  // proxy symbol file stem ("" when none)
    const char* letters;
    Shape shape;
    bool byRarity;
};

// The letters are listed because they do not follow from the names: "imgsh" shows ST and "imgst"
// shows S99. The name "imgps" also belongs to a split card. The rarity letter keeps the two apart,
// as in imgpsc.png and imgps.png; without byRarity the badge would overwrite the split card.
const EditionMark kEditions[] = {
    {"imgai", "al", "AI", Shape::Shield, false},
    {"imgan", "an", "AN", Shape::Circle, false},
    {"imgaq", "aq", "AQ", Shape::Hexagon, false},
    {"imgdk", "dk", "DK", Shape::Diamond, false},
    {"imgfe", "fe", "FE", Shape::Shield, false},
    {"imghl", "hl", "HL", Shape::Hexagon, false},
    {"imgia", "ia", "IA", Shape::Diamond, false},
    {"imglg", "lg", "LG", Shape::Shield, false},
    {"imgmi", "mi", "MI", Shape::Circle, false},
    {"imgsh", "sh", "ST", Shape::Shield, false},
    {"imgvi", "vi", "VI", Shape::Diamond, false},
    {"imgwl", "wl", "WL", Shape::Hexagon, false},
    {"imgte", "te", "TE", Shape::Circle, false},
    {"imgpt", "pt", "P1", Shape::Circle, false},
    {"imgpt2", "pt2", "P2", Shape::Circle, false},
    {"imgpt3", "pt3", "P3", Shape::Circle, true},
    {"imgst", "st", "S99", Shape::Hexagon, true},
    {"imgex", "ex", "EX", Shape::Shield, true},
    {"img6th", "6th", "6", Shape::Circle, true},
    {"img7th", "", "7", Shape::Circle, true},
    {"imgin", "in", "IN", Shape::Diamond, true},
    {"imgmm", "mm", "MM", Shape::Shield, true},
    {"imgne", "ne", "NE", Shape::Hexagon, true},
    {"imgpy", "py", "PY", Shape::Diamond, true},
    {"imgul", "ul", "UL", Shape::Hexagon, true},
    {"imgug", "ug", "UG", Shape::Circle, true},
    {"imgus", "us", "US", Shape::Shield, true},
    {"imgud", "ud", "UD", Shape::Diamond, true},
    {"imgps", "", "PS", Shape::Hexagon, true},
    {"imgbd", "", "BD", Shape::Shield, true},
    {"imgpr1", "", "1", Shape::Star, false},
    {"imgpr2", "", "2", Shape::Star, false},
    {"imgpr3", "", "3", Shape::Star, false},
    {"imgpr4", "", "P", Shape::Star, false},
};

// Returns a closed outline within r. The switch has no default, so a new Shape without a case
// gives an empty path and a badge of letters alone.
QPainterPath shapePath(Shape shape, const QRectF& r)
{
    QPainterPath path;
    const QPointF c = r.center();
    const double w = r.width(), h = r.height();
    switch (shape) {
    case Shape::Circle:
        path.addEllipse(r);
        break;
    case Shape::Shield:
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.top());
        path.lineTo(r.right(), r.top() + h * 0.45);
        path.cubicTo(r.right(), r.top() + h * 0.8, c.x() + w * 0.2, r.bottom() - h * 0.05, c.x(), r.bottom());
        path.cubicTo(c.x() - w * 0.2, r.bottom() - h * 0.05, r.left(), r.top() + h * 0.8, r.left(),
                     r.top() + h * 0.45);
        path.closeSubpath();
        break;
    case Shape::Diamond:
        path.moveTo(c.x(), r.top());
        path.lineTo(r.right(), c.y());
        path.lineTo(c.x(), r.bottom());
        path.lineTo(r.left(), c.y());
        path.closeSubpath();
        break;
    case Shape::Hexagon:
        for (int i = 0; i < 6; ++i) {
            // Starting at 30 degrees puts a point at the top and the bottom and upright sides left
            // and right.
            const double a = M_PI / 6 + i * M_PI / 3;
            const QPointF pt(c.x() + qCos(a) * w / 2, c.y() + qSin(a) * h / 2);
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        path.closeSubpath();
        break;
    case Shape::Star:
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5;
            // Even steps are the tips at half the width, odd ones the notches at 0.26. The start
            // at -90 degrees puts the first tip at the top.
            const double rad = (i % 2 == 0) ? 0.5 : 0.26;
            const QPointF pt(c.x() + qCos(a) * w * rad, c.y() + qSin(a) * h * rad);
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        path.closeSubpath();
        break;
    }
    return path;
}

// A rarity of u gives silver and r gold; any other letter keeps the black set first, which also
// serves the editions that do not mark rarity.
QImage editionSymbol(const EditionMark& mark, char rarity)
{
    const int S = 64;
    QImage img = blank(S, S);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill(24, 24, 28), rim(0, 0, 0), ink(245, 245, 245);
    if (rarity == 'u') {
        fill = QColor(176, 184, 196);
        rim = QColor(70, 74, 84);
        ink = QColor(20, 22, 30);
    } else if (rarity == 'r') {
        fill = QColor(222, 178, 60);
        rim = QColor(110, 78, 10);
        ink = QColor(40, 26, 0);
    }
    // The margin of 3 leaves room for the rim, whose pen reaches 1.5 pixels outside the shape.
    const QRectF r(3, 3, S - 6, S - 6);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, fill.lighter(125));
    g.setColorAt(1, fill.darker(110));
    p.setBrush(g);
    p.setPen(QPen(rim, 3));
    p.drawPath(shapePath(mark.shape, r));
    const int len = int(qstrlen(mark.letters));
    p.setPen(ink);
    // Fewer letters get a bigger size: "S99" 17 pixels, "AI" 22 and "7" 28.
    p.setFont(font(len >= 3 ? 17 : (len == 2 ? 22 : 28)));
    QRectF textBox = r;
    // A shield narrows towards the bottom, so its text moves up: the box goes from 3 to 61 to -1
    // to 55, and its centre from 32 to 27.
    if (mark.shape == Shape::Shield)
        textBox.adjust(0, -4, 0, -6);
    p.drawText(textBox, Qt::AlignCenter, QString::fromLatin1(mark.letters));
    return img;
}

// ---------------------------------------------------------------------------
// Proxy templates: 683 x 973 pixels, one pixel per design unit of the proxy
// face. The card picture, name, type line, text, P/T and artist are printed
// over the template, so those places are kept light.

struct TemplateDef {
    const char* file;
    const char* code;
};

const TemplateDef kTemplates[] = {
    {"template_red.jpg", "R"},    {"template_blue.jpg", "U"},  {"template_black.jpg", "B"},
    {"template_green.jpg", "G"},  {"template_white.jpg", "W"}, {"template_gold.jpg", "GLD"},
    {"template_land.jpg", "LND"}, {"template_artifact.jpg", "ART"},
};

QImage proxyTemplate(const Hue& h)
{
    const int W = 683, H = 973;
    // JPEG cannot store transparency, so this picture has no alpha and is filled right into its
    // corners.
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(h.base);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 0, W, H);
    body.setColorAt(0, h.base.lighter(120));
    body.setColorAt(1, h.base.darker(112));
    p.fillRect(img.rect(), body);
    // fine inner rule
    p.setPen(QPen(h.bar, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 8, W - 16, H - 16), 14, 14);
    const QColor light = h.pale;
    p.setPen(QPen(h.bar, 2));
    p.setBrush(light);
    p.drawRoundedRect(QRectF(22, 6, W - 44, 56), 10, 10);     // name and cost
    p.setBrush(Qt::white);
    p.setPen(QPen(h.bar.darker(120), 3));
    // Covers x 45 to 638 and y 59 to 537. The name bar ends at 62, so the window, drawn later,
    // lies over its last 3 pixels.
    p.drawRect(QRectF(45, 59, 593, 478));                      // picture window
    p.setPen(QPen(h.bar, 2));
    p.setBrush(light);
    p.drawRoundedRect(QRectF(30, 548, W - 60, 52), 10, 10);   // type line and symbol
    p.setBrush(light.lighter(104));
    p.drawRoundedRect(QRectF(64, 604, 555, 290), 8, 8);       // rules text
    p.setBrush(light);
    p.drawRoundedRect(QRectF(30, 906, W - 60, 58), 10, 10);   // artist and P/T
    return img;
}

bool savePng(const QImage& img, const QString& path)
{
    return img.save(path, "PNG");
}

} // namespace

// Returns paths relative to dataDir, in the order they were written, or an empty list if anything
// failed. Files saved before a failure stay on disk. Missing folders, dataDir included, are
// created.
QStringList DrawAllArtwork(const QString& dataDir)
{
    QStringList written;
    QDir root(dataDir);
    if (!root.mkpath(QStringLiteral("graphics")))
        return {};
    bool ok = true;
    auto graphic = [&](const QString& name, const QImage& img) {
        const QString rel = QStringLiteral("graphics/") + name + QStringLiteral(".png");
        // After the first failure the && skips the saves that follow, while pictures are still
        // drawn and names added; the list is dropped at the end.
        ok = ok && savePng(img, root.filePath(rel));
        written << rel;
    };

    // card frames: plain and foil per colour; gold has one frame
    struct FrameName {
        const char* code;
        const char* plain;
        // nullptr when the colour has no foil frame.
        const char* foil;
    };
    const FrameName frames[] = {
        {"B", "imgb", "imgbf"},       {"U", "imgu", "imguf"},     {"G", "imgg", "imggf"},
        {"W", "imgw", "imgwf"},       {"R", "imgr", "imgrf"},     {"GLD", "imggold", nullptr},
        {"ART", "imgart", "imgartf"}, {"LND", "imglnd", "imglndf"},
    };
    for (const FrameName& f : frames) {
        graphic(QString::fromLatin1(f.plain), cardFrame(hue(f.code), false));
        if (f.foil)
            graphic(QString::fromLatin1(f.foil), cardFrame(hue(f.code), true));
    }

    // colour symbols shown in place of a missing picture
    const std::pair<const char*, const char*> symbols[] = {
        {"imgbsym", "B"}, {"imgusym", "U"},      {"imggsym", "G"},     {"imgrsym", "R"},
        {"imgwsym", "W"}, {"imggoldsym", "GLD"}, {"imgartsym", "ART"},
    };
    for (const auto& s : symbols)
        graphic(QString::fromLatin1(s.first), colourSymbol(s.second));

    for (const SplitCard& c : kSplitCards)
        graphic(QString::fromLatin1(c.name), splitCard(c));

    graphic(QStringLiteral("imgcu"), cardBack(false));
    graphic(QStringLiteral("imgct"), cardBack(true));

    // edition symbols for the card view and for proxies
    for (const EditionMark& m : kEditions) {
        // Each entry needs a view name, as only the stem is tested for being empty.
        const QString view = QString::fromLatin1(m.viewName);
        const QString stem = QString::fromLatin1(m.fileName);
        if (m.byRarity) {
            for (char r : {'c', 'u', 'r'}) {
                const QImage img = editionSymbol(m, r);
                // For the entry "imgex" and the letter c this writes graphics/imgexc.png, and the
                // GIF below becomes msym-ex-c.gif.
                graphic(view + QLatin1Char(r), img);
                if (!stem.isEmpty()) {
                    const QString rel = QStringLiteral("msym-%1-%2.gif").arg(stem).arg(QLatin1Char(r));
                    ok = ok && WriteGif(img, root.filePath(rel));
                    written << rel;
                }
            }
        } else {
            const QImage img = editionSymbol(m, 'c');
            graphic(view, img);
            if (!stem.isEmpty()) {
                const QString rel = QStringLiteral("msym-%1.gif").arg(stem);
                ok = ok && WriteGif(img, root.filePath(rel));
                written << rel;
            }
        }
    }

    for (const TemplateDef& t : kTemplates) {
        const QString rel = QString::fromLatin1(t.file);
        ok = ok && proxyTemplate(hue(t.code)).save(root.filePath(rel), "JPG", 88);
        written << rel;
    }
    return ok ? written : QStringList();
}
