#include "cardview/card_face_image.h"
#include "cardview/view_card_builder.h"
#include "cardview_fixture.h"
#include "support/told_files.h"

#include <gtest/gtest.h>

namespace {

// Dark pixels (text) in a rectangle.
int DarkPixels(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 100 && qAlpha(img.pixel(x, y)) > 200)
                ++n;
    return n;
}

} // namespace

TEST(CardFaceImage, DrawsFrameTextAndCoveringPictures)
{
    CardViewEnv env;
    env.ShowDeck();
    ViewCardData d = GetViewCardData(env.State, env.Questions, ViewCardRequest::PlayTest("Lightning Bolt\t|A"));
    ASSERT_TRUE(d.Show);
    const QSize size(257, 372); // the face at 96 dpi
    const QImage face = DrawCardFace(d, size, false);
    ASSERT_EQ(face.size(), size);
    // Outside the frame nothing is drawn; the frame covers the card area.
    EXPECT_EQ(qAlpha(face.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(face.pixel(20, 150)), 255);
    // The rules text is drawn in the text box (lower part of the face).
    const QRect textBox(32, 222, 190, 110);
    EXPECT_GT(DarkPixels(face, textBox), 20);

    // Without a frame (unknown colour) the card area stays empty but the text is there.
    ViewCardData bare = d;
    bare.Frame = QImage();
    const QImage noFrame = DrawCardFace(bare, size, false);
    EXPECT_EQ(qAlpha(noFrame.pixel(20, 150)), 0);
    EXPECT_GT(DarkPixels(noFrame, textBox), 20);

    // A full-card picture covers the whole face, text included.
    ViewCardData scan = d;
    scan.FullImage = QImage(10, 14, QImage::Format_RGB32);
    scan.FullImage.fill(Qt::blue);
    scan.FullImageVisible = true;
    const QImage covered = DrawCardFace(scan, size, false);
    EXPECT_EQ(QColor(covered.pixel(128, 280)), QColor(Qt::blue));
    int notBlue = 0;
    for (int y = textBox.top(); y <= textBox.bottom(); ++y)
        for (int x = textBox.left(); x <= textBox.right(); ++x)
            notBlue += QColor(covered.pixel(x, y)) != QColor(Qt::blue);
    EXPECT_EQ(notBlue, 0);
}
