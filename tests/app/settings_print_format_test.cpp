/*
 * Checks the built-in print layout that SetDefaultPrintFormat writes for one database kind at a
 * time. The arrays are indexed by kind number 1 to 4, then, for field data, by slot from 0. One
 * test reads back the values for the four kinds; the other starts from altered data to see what is
 * cleared and what is kept.
 */
#include "app/print_format.h"

#include <gtest/gtest.h>

TEST(SetDefaultPrintFormat, BuiltInRowsPerKind)
{
    PrintFormatType f;
    for (int16_t k = 1; k <= 4; ++k) {
        // Set beforehand so that the check after the call can tell an untouched value from a reset
        // one.
        f.UseFormat[k] = 2;
        SetDefaultPrintFormat(KindFromNumber(k), f);
        EXPECT_EQ(f.UseFormat[k], 2); // not touched
        EXPECT_EQ(f.FontName[k].size(), 64);
        EXPECT_EQ(f.FontName[k].trimmed(), "Arial");
        EXPECT_EQ(f.FontSize[k], 8);
        EXPECT_EQ(f.Orientation[k], "P");
    }
    // Entry 0 belongs to no kind and keeps its 0.
    EXPECT_EQ(f.FieldCount, (std::array<int16_t, 5>{0, 18, 17, 17, 10}));
    EXPECT_EQ(f.Columns, (std::array<int16_t, 5>{0, 1, 2, 1, 1}));

    EXPECT_EQ(f.FieldName[1][8].trimmed(), "Text");
    EXPECT_EQ(f.AsciiTabStop[1][8], 70);
    EXPECT_EQ(f.FieldLength[1][8], 1150);
    EXPECT_EQ(f.Visible[1][8], 1);
    EXPECT_EQ(f.FieldName[1][9].trimmed(), "Rarity");
    EXPECT_EQ(f.Visible[1][9], 0);
    EXPECT_EQ(f.FieldName[2][8].trimmed(), "Note");
    EXPECT_EQ(f.FieldLength[2][8], 350);
    EXPECT_EQ(f.FieldName[3][0].trimmed(), "Edition");
    EXPECT_EQ(f.AsciiTabStop[3][7], 7);
    EXPECT_EQ(f.FieldName[3][15].trimmed(), "Seq");
    EXPECT_EQ(f.AsciiTabStop[3][15], 4);
    EXPECT_EQ(f.FieldName[4][7].trimmed(), "Note");
    // The slots that complete each kind's fields are named and hidden.
    EXPECT_EQ(f.FieldName[1][17].trimmed(), "PrintFormat");
    EXPECT_EQ(f.Visible[1][17], 0);
    EXPECT_EQ(f.FieldName[4][9].trimmed(), "Korean");
    EXPECT_EQ(f.Visible[4][9], 0);
}

TEST(SetDefaultPrintFormat, RestoreLeavesNoStaleSlotAndOtherKindsAlone)
{
    PrintFormatType f;
    // Slot 12 lies past the 10 fields this kind gets, so clearing must reach beyond the new count.
    f.FieldCount[4] = 18;
    f.FieldName[4][12] = "Stale";
    f.Visible[4][12] = 1;
    f.FieldLength[4][12] = 99;
    f.FieldName[1][0] = "Mine";
    SetDefaultPrintFormat(DatabaseKind::Language, f);
    EXPECT_EQ(f.FieldCount[4], 10);
    EXPECT_EQ(f.FieldName[4][12].trimmed(), "");
    EXPECT_EQ(f.Visible[4][12], 0);
    EXPECT_EQ(f.FieldLength[4][12], 0);
    EXPECT_EQ(f.FieldName[1][0], "Mine");

    // Numbers outside 1 to 4 must leave the format as it was.
    for (int16_t k : {0, 5, -1}) {
        PrintFormatType g;
        g.FieldName[1][0] = "Keep";
        SetDefaultPrintFormat(KindFromNumber(k), g);
        EXPECT_EQ(g.FieldName[1][0], "Keep");
        EXPECT_EQ(g.FieldCount, (std::array<int16_t, 5>{}));
    }
}
