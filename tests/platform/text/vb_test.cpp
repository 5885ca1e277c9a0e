/*
 * Checks number parsing, rounding to 16 and 32 bits and colour packing against the rules of Visual
 * Basic.
 */
#include "platform/text/vb.h"
#include "platform/text/vb_error.h"

#include <gtest/gtest.h>

TEST(Vb, ValReadsTheNumberATextBeginsWith)
{
    // Blanks inside a number are passed over, so 1 2 is 12. &HFFFF fills 16 bits and is read as
    // signed, giving -1, while &H10000 needs more and stays 65536.
    struct Case { const char* text; double want; };
    const Case cases[] = {
        {"", 0}, {"abc", 0}, {"  12", 12}, {"12abc", 12}, {"-3.5", -3.5}, {"+4", 4},
        {".5", 0.5}, {"1e3", 1000}, {"1e", 1}, {"1 2", 12}, {"&HFF", 255}, {"&HFF&", 255},
        {"&HFFFF", -1}, {"&H10000", 65536}, {"&O17", 15}, {"-", 0}, {"3.", 3},
        {"- 5", -5}, {"+-5", 0}, {"5-", 5}, {"007", 7}, {"12 345 678", 12345678},
        {"1234567890123456789", 1234567890123456789.0}, {"２", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(vb::Val(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST(Vb, CIntRoundsHalfToEvenAndOverflows)
{
    struct Case { double in; int want; };
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {32767, 32767}, {-32768, -32768}, {32767.4, 32767}};
    for (const auto& c : cases)
        EXPECT_EQ(vb::CInt(c.in), c.want) << c.in;

    // The range is tested after rounding: 32767.4 above becomes 32767 and fits, 32767.5 becomes
    // 32768 and raises error 6.
    for (double bad : {32767.5, 32768.0, -32768.6, 1e10}) {
        try {
            vb::CInt(bad);
            ADD_FAILURE() << "no overflow for " << bad;
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), 6);
        }
    }
    EXPECT_EQ(vb::CLng(2147483647.0), 2147483647);
    EXPECT_THROW(vb::CLng(2147483648.0), VbError);
    EXPECT_EQ(vb::CLng(-2.5), -2);
}

TEST(Vb, ColoursPackRedGreenBlue)
{
    // Red sits in the lowest byte, so blue 255 is 255 * 65536.
    EXPECT_EQ(vb::RGB(0, 0, 255), 0xFF0000);
    EXPECT_EQ(vb::RedOf(vb::RGB(1, 2, 3)), 1);
    EXPECT_EQ(vb::GreenOf(vb::RGB(1, 2, 3)), 2);
    EXPECT_EQ(vb::BlueOf(vb::RGB(1, 2, 3)), 3);
}
