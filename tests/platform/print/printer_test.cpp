/*
 * Checks two printers that share the line-output calls Write, Tab and EndLine: one writes a text
 * file, the other records what it is given so that positions, pages and fonts can be read back.
 * The recorder works with fixed character and line sizes, so each expected position can be worked
 * out by hand.
 */
#include "platform/print/recording_printer.h"
#include "platform/print/text_file_printer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using Kind = RecordingPrinter::Item::Kind;

TEST(TextFilePrinter, TabsPlaceTextInColumnsAndWrapPastThem)
{
    qvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.txt"));
    TextFilePrinter out;
    ASSERT_TRUE(out.Open(path));
    out.Write(QStringLiteral("4"));
    // Columns count from 1. "4" fills column 1, so two spaces follow and the name starts in column
    // 4.
    out.Tab(4);
    out.Write(QStringLiteral("Llanowar Elves"));
    out.Tab(10); // the line is already past column 10: a new line, then column 10
    out.Write(QStringLiteral("G"));
    out.EndLine();
    out.Tab(0); // column 0 counts as 1
    out.Write(QStringLiteral("x"));
    out.Tab(3);
    out.Tab(3); // already there: stays
    out.Write(QStringLiteral("y"));
    out.EndLine();
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(qvtest::readFile(path), QByteArray("4  Llanowar Elves\r\n         G\r\nx y\r\n"));
}

TEST(TextFilePrinter, AppendsAfterTheOldContents)
{
    qvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.txt"));
    qvtest::writeFile(path, "old list\r\n");
    TextFilePrinter out;
    ASSERT_TRUE(out.Open(path));
    // The text goes out as UTF-8, so ö takes two bytes; the old contents stay in front.
    out.WriteLine(QStringLiteral("Jötun Grunt"));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(qvtest::readFile(path), QByteArray("old list\r\nJ\xC3\xB6tun Grunt\r\n"));
}

TEST(TextFilePrinter, AFolderThatDoesNotExistFailsToOpen)
{
    qvtest::TempDir dir;
    TextFilePrinter out;
    EXPECT_FALSE(out.Open(dir.file(QStringLiteral("no/such/folder/out.txt"))));
    EXPECT_FALSE(out.ErrorString().isEmpty());
}

TEST(RecordingPrinter, LineOutputMovesTheCurrentPosition)
{
    RecordingPrinter p; // 10 pixels a character, 40 a line
    p.SetCurrentX(120);
    p.SetCurrentY(100);
    p.Write(QStringLiteral("Statistics:"));
    // Eleven characters of 10 pixels from 120 end at 230.
    EXPECT_DOUBLE_EQ(p.CurrentX(), 230);
    p.EndLine();
    // A new line starts at 0, not at the 120 set before.
    EXPECT_DOUBLE_EQ(p.CurrentX(), 0);
    EXPECT_DOUBLE_EQ(p.CurrentY(), 140);
    p.Write(QStringLiteral("Colors"));
    p.Tab(26);
    // Column 26 begins after 25 characters, so at 250.
    EXPECT_DOUBLE_EQ(p.CurrentX(), 250);
    p.Write(QStringLiteral("a long piece of text"));
    // Twenty characters from 250 end at 450, beyond the column, so the position drops one line
    // from 140 to 180.
    p.Tab(26); // past it: next line
    EXPECT_DOUBLE_EQ(p.CurrentY(), 180);
    EXPECT_DOUBLE_EQ(p.CurrentX(), 250);
    // Positions are turned back into spaces: 120 pixels give 12, and the 19 after "Colors" fill
    // columns 7 to 25.
    EXPECT_EQ(p.TextLines(), (QStringList{QString(12, ' ') + "Statistics:",
                                          "Colors" + QString(19, ' ') + "a long piece of text"}));
}

TEST(RecordingPrinter, DrawTextWrapsMeasuresAndRecordsFonts)
{
    RecordingPrinter p;
    // "aaa bbb" fits in ten characters but adding " ccc" makes eleven, so the text below wraps to
    // two lines of 40. The 25 x's need three, hence 120.
    const QRect cell(0, 0, 100, 20000); // ten characters
    // Measuring draws nothing.
    EXPECT_EQ(p.DrawText(cell, QStringLiteral("aaa bbb ccc ddd"), drawtext::CalcRect | drawtext::WordBreak), 80);
    EXPECT_TRUE(p.Items.isEmpty());
    EXPECT_EQ(p.Page(), 0);
    // A word longer than the cell is broken; without WordBreak one line.
    EXPECT_EQ(p.DrawText(cell, QString(25, 'x'), drawtext::WordBreak), 120);
    EXPECT_EQ(p.DrawText(cell, QString(25, 'x'), drawtext::NoPrefix), 40);
    EXPECT_EQ(p.DrawText(cell, QString(), drawtext::WordBreak), 0);
    p.SetFontUnderline(true);
    p.DrawText(cell, QStringLiteral("     "), drawtext::WordBreak);
    // The empty text has no height yet is recorded, as are the blanks, since underlined blanks are
    // visible. The measuring call is not among the four.
    ASSERT_EQ(p.ItemsOf(Kind::DrawText).size(), 4);
    EXPECT_TRUE(p.ItemsOf(Kind::DrawText).last().Underline);
    // The page number stays 0 until something is drawn.
    EXPECT_EQ(p.Page(), 1);
}

TEST(RecordingPrinter, PagesOrientationAndDocumentEnd)
{
    RecordingPrinter p;
    p.SetOrientation(Printer::PageOrientation::Landscape);
    EXPECT_EQ(p.ScaleWidth(), 3150);
    EXPECT_EQ(p.ScaleHeight(), 2400);
    p.SetCurrentY(500);
    p.Write(QStringLiteral("one"));
    // A new page starts again at the top, whatever position was set on the one before.
    p.NewPage();
    EXPECT_EQ(p.Page(), 2);
    EXPECT_DOUBLE_EQ(p.CurrentY(), 0);
    // The orientation is fixed once the document has begun.
    p.SetOrientation(Printer::PageOrientation::Portrait);
    EXPECT_EQ(p.Orientation(), Printer::PageOrientation::Landscape);
    p.Write(QStringLiteral("two"));
    EXPECT_TRUE(p.EndDoc());
    // Pages count from 1, and the record can still be read after EndDoc.
    EXPECT_EQ(p.TextLines(1), QStringList{"one"});
    EXPECT_EQ(p.TextLines(2), QStringList{"two"});
}
