#include "playtest_fixture.h"

#include "playtest/card_bitmaps.h"
#include "playtest/card_box.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A box of a medium card with a distinct value in every pixel.
CardBox PatternBox(QSize outer)
{
    CardBox b;
    b.Loaded = true;
    b.Outer = outer;
    b.Clear();
    for (int y = 0; y < b.Surface.height(); ++y)
        for (int x = 0; x < b.Surface.width(); ++x)
            b.Surface.setPixel(x, y, qRgb(x * 3 % 256, y * 2 % 256, (x * 7 + y) % 256));
    return b;
}

} // namespace

// A quarter turn swaps the outer size (74x95 to 95x74) and turns the drawing
// clockwise: the top of the card becomes its right end. The turn back gives
// every pixel back where it was. The P/T is printed upright at the bottom
// right of an upright card and the bottom left of a sideways one.
TEST(CardBitmaps, QuarterTurnGeometryIsExact)
{
    CardBox b = PatternBox(QSize(74, 95));
    const QImage before = b.Surface.copy();
    CardObject card;
    card.PT = " 2/2 ";
    card.TextColor = 0xFFFFFF;

    RotateBitmap(b, card, 90);
    EXPECT_EQ(b.Outer, QSize(95, 74));
    ASSERT_EQ(b.Surface.size(), QSize(93, 72));
    EXPECT_EQ(b.Inner(), QSize(93, 72));
    // Clockwise: source (x, y) lands at (H - 1 - y, x).
    for (QPoint p : {QPoint(0, 0), QPoint(71, 0), QPoint(0, 92), QPoint(40, 50)})
        EXPECT_EQ(b.Surface.pixel(92 - p.y(), p.x()), before.pixel(p)) << p.x() << "," << p.y();
    EXPECT_EQ(b.PTText, "2/2");
    EXPECT_EQ(b.PTPos, QPoint(1, 74 - CardTextHeight() - 1));
    EXPECT_EQ(b.PTColor, QColor(Qt::white));

    RotateBitmap(b, card, -90);
    EXPECT_EQ(b.Outer, QSize(74, 95));
    EXPECT_EQ(b.Surface, before); // nothing lost or shifted
    EXPECT_EQ(b.PTPos, QPoint(74 - CardTextWidth("2/2") - 3, 95 - CardTextHeight() - 1));

    // Four turns one way come back to the start too.
    for (int i = 0; i < 4; ++i)
        RotateBitmap(b, card, 90);
    EXPECT_EQ(b.Surface, before);

    // No P/T: nothing printed.
    card.PT = "  ";
    RotateBitmap(b, card, 90);
    EXPECT_TRUE(b.PTText.isEmpty());
    EXPECT_EQ(b.Render(), b.Surface);
}

// The backs: the sideways one only for -1; either covers the whole box and the P/T.
TEST(CardBitmaps, CardBacks)
{
    CardBacks backs;
    backs.Sideways = QImage(20, 10, QImage::Format_RGB32);
    backs.Sideways.fill(Qt::red);
    backs.Upright = QImage(10, 20, QImage::Format_RGB32);
    backs.Upright.fill(Qt::blue);
    for (int flag : {-1, 0, 1, 5}) {
        CardBox b = PatternBox(QSize(74, 95));
        b.PTText = "1/1";
        DrawCardBack(b, flag, backs);
        EXPECT_EQ(b.Surface.pixelColor(0, 0), flag == -1 ? QColor(Qt::red) : QColor(Qt::blue)) << flag;
        EXPECT_EQ(b.Surface.pixelColor(71, 92), b.Surface.pixelColor(0, 0)) << flag;
        EXPECT_TRUE(b.PTText.isEmpty());
    }
    // The shipped artwork holds both backs in their proportions.
    const CardBacks shipped = LoadCardBacks(QDir::tempPath() + "/none/");
    ASSERT_FALSE(shipped.Sideways.isNull());
    ASSERT_FALSE(shipped.Upright.isNull());
    EXPECT_GT(shipped.Sideways.width(), shipped.Sideways.height());
    EXPECT_LT(shipped.Upright.width(), shipped.Upright.height());
}

// The picture goes into a rectangle 0.8 times as high as wide below the name
// line (68x54 on a medium card), whatever its own proportions; relative paths
// are joined to the picture folder, absolute ones used as they are; an empty
// path or a missing file leaves the box as it was.
TEST(CardBitmaps, CardPictureRectangleAndPaths)
{
    PlaytestEnv env;
    CardBox b;
    b.Outer = QSize(74, 95);
    b.Background = Qt::white;
    b.Clear();
    EXPECT_EQ(CardPictureRect(b, 1), QRect(1, CardTextHeight(), 68, 54));
    EXPECT_EQ(CardPictureRect(b, 2), QRect(5, 5, 62, 50));

    const QString folder = env.Dir.path() + "/pics/";
    QDir().mkpath(folder);
    QImage green(30, 60, QImage::Format_RGB32); // taller than wide: stretched anyway
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(folder + "elf.png"));

    QString none;
    EXPECT_FALSE(DrawCardPicture(b, none, 1, folder));
    QString missing = "nothere.png";
    EXPECT_FALSE(DrawCardPicture(b, missing, 1, folder));
    EXPECT_EQ(missing, folder + "nothere.png");
    EXPECT_EQ(b.Surface.pixelColor(30, 30), QColor(Qt::white));

    QString relative = "elf.png";
    ASSERT_TRUE(DrawCardPicture(b, relative, 1, folder));
    EXPECT_EQ(relative, folder + "elf.png");
    const QRect r = CardPictureRect(b, 1);
    EXPECT_EQ(b.Surface.pixelColor(r.left(), r.top()), QColor(Qt::green));
    EXPECT_EQ(b.Surface.pixelColor(r.right(), r.bottom()), QColor(Qt::green));
    EXPECT_EQ(b.Surface.pixelColor(r.right() + 1, r.bottom()), QColor(Qt::white));
    EXPECT_EQ(b.Surface.pixelColor(r.left(), r.bottom() + 1), QColor(Qt::white));

    CardBox b2;
    b2.Outer = QSize(74, 95);
    b2.Clear();
    QString absolute = folder + "elf.png";
    EXPECT_TRUE(DrawCardPicture(b2, absolute, 1, "/elsewhere/"));
    EXPECT_EQ(absolute, folder + "elf.png");
}

// A card without a picture file shows its colour's built-in artwork under its
// name; one with a picture shows the picture.
TEST(CardBitmaps, RedrawDrawsNameArtworkAndPT)
{
    PlaytestEnv env;
    const int s = env.Play(1, "Llanowar Elves\t{G}\t|4E");
    const CardBox& b = env.T().Boxes[size_t(s)];
    EXPECT_EQ(b.Background, QColor(0x00, 0xA0, 0x00));
    EXPECT_EQ(b.PTText, "1/1");
    const QRect r = CardPictureRect(b, 1);
    int artwork = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            artwork += b.Surface.pixelColor(x, y) != b.Background;
    EXPECT_GT(artwork, r.width() * r.height() / 10);
    // The name line is printed in the text colour.
    int namePixels = 0;
    for (int y = 0; y < r.top(); ++y)
        for (int x = 0; x < b.Surface.width(); ++x)
            namePixels += b.Surface.pixelColor(x, y) != b.Background;
    EXPECT_GT(namePixels, 10);
}

// With the Debug setting on a turn writes its stages to the trace file; with
// it off nothing is written.
TEST(CardBitmaps, QuarterTurnTraceLines)
{
    PlaytestEnv env;
    const int s = env.Play(1, "Grizzly Bears\t{1G}\t|B");
    env.T().TapUntap(s); // Debug off
    env.T().TapUntap(s);

    env.State.Settings.DebugLog = -1;
    env.State.Trace.Start(env.State.AppDir, true);
    env.T().TapUntap(s);
    env.State.Trace.Stop();
    const QStringList lines = QString::fromUtf8(qvtest::readFile(env.State.AppDir + "Debug.Log"))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList expected = {
        "Rotate Bitmap", "Angle= 90", "BmpSize= 72", "cw= 72", "ch= 93", "Crd.Height= 1110", "Crd.Width= 1425",
        "RePrint P/T", "Crd.Height=1110 Screen.TwipsPerPixelY=15",
        QString("Crd.TextHeight(a)=%1").arg(CardTextHeight()), "CardInfo(Index).TextColor=0", "done"}; // black reads better on the green
    const qsizetype first = lines.indexOf("Rotate Bitmap");
    ASSERT_GE(first, 0);
    EXPECT_EQ(lines.mid(first), expected + QStringList{"Shutting Down"});
    EXPECT_EQ(lines.count("Rotate Bitmap"), 1); // nothing from the turns with Debug off
}
