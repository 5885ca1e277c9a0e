/*
 * Checks the text form of a zone entry: how it is built from name, cost and edition, how the
 * face-down marker goes on and off, and how name and edition are read back.
 */
#include "playtest/zone_entry.h"

#include <gtest/gtest.h>

TEST(ZoneEntry, FaceDownMarkerAndFields)
{
    // The blanks around the cost are trimmed before the braces go on.
    const QString up = zone::MakeEntry("Grizzly Bears", " 1G ", "B");
    EXPECT_EQ(up, "Grizzly Bears\t{1G}\t|B");
    EXPECT_EQ(zone::MakeEntry("Forest", "  ", "4E"), "Forest\t\t|4E"); // blank cost: two TABs side by side

    const QString down = zone::FaceDown(up);
    EXPECT_EQ(down, "(face down)\tGrizzly Bears\t{1G}\t|B");
    EXPECT_TRUE(zone::IsFaceDown(down));
    EXPECT_FALSE(zone::IsFaceDown(up));
    EXPECT_EQ(zone::FaceDown(down), down); // never doubled
    EXPECT_EQ(zone::FaceUp(down), up);
    EXPECT_EQ(zone::FaceUp(up), up);
    EXPECT_FALSE(zone::IsFaceDown("(FACE DOWN)\tShock\t\t|TE")); // the marker's case matters

    struct Case {
        QString entry, name, edition;
    };
    // The edition is all that follows the first bar, so "|AP|X" gives "AP|X"; without a bar it is
    // empty.
    const Case cases[] = {
        {down, "Grizzly Bears", "B"},
        {"Shock\t{R}\t|STH", "Shock", "STH"}, // edition codes whole
        {"Shock", "Shock", ""},
        {"Shock\t{R}", "Shock", ""},
        {"Fire/Ice\t\t|AP|X", "Fire/Ice", "AP|X"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zone::EntryName(c.entry), c.name) << c.entry.toStdString();
        EXPECT_EQ(zone::EntryEdition(c.entry), c.edition) << c.entry.toStdString();
    }
}
