#include "app/ui/about.h"

#include "app/ui/window_metrics.h"
#include "app/ui/place_form.h"
#include "app/version.h"
#include "platform/text/vb.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <cmath>

namespace {
QFont makeFont(const QString& family, double size, bool bold) { return WindowFont(family, size, bold); }

QLabel* picture(QWidget* parent, const char* name, const QPixmap& pixmap, const QRect& rect)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setPixmap(pixmap);
    l->setScaledContents(true);
    l->setGeometry(rect);
    return l;
}

QLabel* textLabel(QWidget* parent, const char* name, const QString& caption, const QFont& f, const QColor& color)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}
} // namespace

QPixmap About::BackgroundPicture(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A night sky behind the white title and the cyan version line, turning
    // to a pale dawn behind the dark-blue notice in the lower half, so that
    // every text stands out from what is behind it.
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(10, 16, 48));
    sky.setColorAt(0.42, QColor(36, 30, 92));
    sky.setColorAt(0.52, QColor(170, 175, 215));
    sky.setColorAt(0.57, QColor(226, 229, 245));
    sky.setColorAt(1, QColor(240, 242, 252));
    p.fillRect(pm.rect(), sky);

    // A few stars, placed by a fixed rule so the picture is the same each time.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        const double x = std::fmod(i * 97.0 + 13, 1.0 * size.width());
        const double y = std::fmod(i * 53.0 + 7, 0.45 * size.height());
        const double r = 0.6 + (i % 3) * 0.5;
        p.setBrush(QColor(255, 255, 230, 120 + (i % 4) * 30));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    // A fan of three cards on the left.
    const QSizeF card(size.width() * 0.16, size.width() * 0.22);
    const QPointF base(size.width() * 0.24, size.height() * 0.52);
    const QColor faces[3] = {QColor(170, 40, 40), QColor(40, 90, 170), QColor(40, 130, 60)};
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(base);
        p.rotate(-18 + i * 18);
        const QRectF r(-card.width() / 2, -card.height(), card.width(), card.height());
        p.setPen(QPen(QColor(20, 20, 20), 1.5));
        p.setBrush(QColor(235, 225, 200));
        p.drawRoundedRect(r, 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(faces[i]);
        p.drawRoundedRect(r.adjusted(5, 5, -5, -card.height() * 0.45), 3, 3);
        p.restore();
    }
    return pm;
}

QPixmap About::EmblemPicture(const QSize& size, bool mirrored)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(pm.rect()).adjusted(2, 2, -2, -2);
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, mirrored ? QColor(250, 230, 120) : QColor(150, 220, 255));
    g.setColorAt(1, mirrored ? QColor(180, 110, 20) : QColor(20, 70, 170));
    p.setPen(QPen(QColor(15, 15, 30), 1.5));
    p.setBrush(g);
    p.drawEllipse(r);
    // A four-pointed star in the middle.
    QPainterPath star;
    const QPointF c = r.center();
    const double a = r.width() * 0.36, b = r.width() * 0.1;
    star.moveTo(c.x(), c.y() - a);
    star.lineTo(c.x() + b, c.y() - b);
    star.lineTo(c.x() + a, c.y());
    star.lineTo(c.x() + b, c.y() + b);
    star.lineTo(c.x(), c.y() + a);
    star.lineTo(c.x() - b, c.y() + b);
    star.lineTo(c.x() - a, c.y());
    star.lineTo(c.x() - b, c.y() - b);
    star.closeSubpath();
    p.setBrush(QColor(255, 255, 255, 220));
    p.setPen(Qt::NoPen);
    p.drawPath(star);
    return pm;
}

About::About(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About Quorvane"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(makeFont(QStringLiteral("Comic Sans MS"), 9.75, true));

    const QSize emblem = TwipsRect(this, 0, 0, 480, 480).size();
    picture(this, "Image1", EmblemPicture(emblem, false), QRect(TwipsRect(this, 3480, 600, 0, 0).topLeft(), emblem));
    picture(this, "Image2", EmblemPicture(emblem, true), QRect(TwipsRect(this, 5760, 600, 0, 0).topLeft(), emblem));

    QLabel* title = textLabel(this, "Label10", QStringLiteral("Quorvane"), makeFont(QStringLiteral("Goudy Medieval"), 20.25, true),
                         Qt::white);
    PlaceControl(title, 3720, 360, 2280, 720);
    // The title keeps clear of the two emblems beside it, whichever face draws it.
    const int room = TwipsToPx(this, 5760 - 3960) - 4;
    QFont titleFont = title->font();
    while (titleFont.pointSizeF() > 8 && QFontMetrics(titleFont).horizontalAdvance(title->text()) > room)
        titleFont.setPointSizeF(titleFont.pointSizeF() - 0.5);
    title->setFont(titleFont);

    QLabel* version = textLabel(this, "lblVersion", VersionLine(), makeFont(QStringLiteral("Arial"), 9.75, true), Qt::cyan);
    PlaceControl(version, 3600, 1200, 2520, 300);

    QLabel* notice = textLabel(this, "Label1",
                          QStringLiteral("Magic: The Gathering, its card names, texts and artwork belong to "
                                         "Wizards of the Coast. Quorvane is not made or endorsed by them."),
                          makeFont(QStringLiteral("Arial"), 12, true), QColor(0, 0, 128));
    notice->setWordWrap(true);
    PlaceControl(notice, 15, 2250, 6270, 1050);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OK_Button"));
    ok->setFont(makeFont(QStringLiteral("Arial"), 9.75, false));
    ok->setDefault(true);
    PlaceControl(ok, 2640, 3360, 1212, 360);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    SizeWindowToDesign(this, 6300, 3795);
    // The picture behind everything fills the client area.
    QLabel* back = picture(this, "Image3", BackgroundPicture(size()), rect());
    back->lower();
    CenterForm(this);
}

void About::ShowModal(QWidget* owner)
{
    About box(owner);
    box.exec();
}
