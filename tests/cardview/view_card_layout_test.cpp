#include "cardview/view_card_layout.h"

#include <gtest/gtest.h>

TEST(ViewCardLayout, CardAspect)
{
    EXPECT_FALSE(NeedsCardAspect(4000, 5400));  // 5400.66 within 50
    EXPECT_FALSE(NeedsCardAspect(4000, 5450));
    EXPECT_TRUE(NeedsCardAspect(4000, 5452));
    EXPECT_TRUE(NeedsCardAspect(4000, 5350));
    const TwipsSize screen{28800, 15000}; // 1920 x 1000 pixels
    // The first correction at the design size: the height moved more from 0 x 0.
    EXPECT_EQ(KeepCardAspectSize(4485, 5865, {0, 0}, screen), (TwipsSize{4344, 5865}));
    // Widening leads with the width; making taller with the height; a tie too.
    EXPECT_EQ(KeepCardAspectSize(5000, 5865, {4344, 5865}, screen), (TwipsSize{5000, 6751}));
    EXPECT_EQ(KeepCardAspectSize(4344, 7000, {4344, 5865}, screen), (TwipsSize{5185, 7000}));
    EXPECT_EQ(KeepCardAspectSize(4444, 5965, {4344, 5865}, screen), (TwipsSize{4418, 5965}));
    // Never taller or wider than the screen gives: widened to 800 pixels on
    // a screen 1000 high, the card's shape within its height; maximised on
    // it, the same.
    EXPECT_EQ(KeepCardAspectSize(12000, 5865, {4344, 5865}, screen), (TwipsSize{11110, 15000}));
    EXPECT_EQ(KeepCardAspectSize(28800, 15000, {4344, 5865}, screen), (TwipsSize{11110, 15000}));
    // A narrow, high screen bounds the width.
    EXPECT_EQ(KeepCardAspectSize(4344, 9000, {4344, 5865}, {5000, 20000}), (TwipsSize{5000, 6750}));
}

TEST(ViewCardLayout, KeepOnScreen)
{
    const TwipsSize screen{15360, 11520};
    EXPECT_EQ(KeepOnScreen({15000, 100}, {4000, 5400}, screen), (TwipsPoint{11359, 100}));
    EXPECT_EQ(KeepOnScreen({100, 9000}, {4000, 5400}, screen), (TwipsPoint{100, 6119}));
    EXPECT_EQ(KeepOnScreen({-30, -5}, {4000, 5400}, screen), (TwipsPoint{1, 1}));
    EXPECT_EQ(KeepOnScreen({200, 300}, {4000, 5400}, screen), (TwipsPoint{200, 300}));
    // A window larger than the screen ends up at the top left.
    EXPECT_EQ(KeepOnScreen({200, 300}, {20000, 12000}, screen), (TwipsPoint{1, 1}));
}

TEST(ViewCardLayout, LabelFonts)
{
    // k = height x base / 10; below 140 the small font, not bold; size k / 25.
    EXPECT_EQ(LabelFontFor(225, "Arial", 10), (LabelFont{"Arial", true, 9}));
    EXPECT_EQ(LabelFontFor(139, "Arial", 10), (LabelFont{"Small Fonts", false, 5}));
    EXPECT_EQ(LabelFontFor(140, "MagicSymbols", 10), (LabelFont{"MagicSymbols", true, 5}));
    EXPECT_EQ(LabelFontFor(315, "Goudy Medieval", 11), (LabelFont{"Goudy Medieval", true, 13}));
    EXPECT_EQ(LabelFontFor(127, "Goudy Medieval", 11), (LabelFont{"Goudy Medieval", true, 5})); // 139.7 -> 140

    // Name fit: start at height x 11 / 250, down in halves to 3.
    auto width = [](double size) { return size * 100.0; };
    EXPECT_EQ(FitNameFontSize(315, 360, 10000, width), 14.0);   // 13.86 -> 14, fits at once
    EXPECT_EQ(FitNameFontSize(315, 360, 1360, width), 10.0);    // 360 + 1000 <= 1360
    EXPECT_EQ(FitNameFontSize(315, 360, 1300, width), 9.0);     // 9.5 gives 1310
    EXPECT_EQ(FitNameFontSize(315, 360, 100, width), 3.0);      // nothing fits
}
