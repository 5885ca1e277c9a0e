#include "db/db_fixture.h"
#include "platform/print/recording_printer.h"
#include "print/sealed_print.h"
#include "support/scripted_questions.h"

#include <gtest/gtest.h>

using Kind = RecordingPrinter::Item::Kind;

// The text file: appended, the title, then per line the colour code padded
// to four characters and the name from column 1, the slot letter at column
// 35 (on the next line when the card text reaches it); an empty or "(no more
// cards!)" line is 34 blanks; the last line is left open. A three-character
// edition code does not shift the columns.
TEST(SealedPrint, TextFileColumns)
{
    DbTestEnv env;
    const QString out = env.file("sealed.txt");
    qvtest::writeFile(out, "earlier\r\n");
    QString path = out;
    ScriptedQuestions questions;
    const Outcome printed = PrintSealedDeck(
        env.State, questions,
        {"R\tLightning Bolt\tC\tAL", "Gld\tA Rather Long Card Name Going On\tR\tICE", "(no more cards!)", "",
         "\tNo Colour\tU\tXX", "B\tExactly Thirty Characters Long\tC\tAL"},
        path);
    EXPECT_TRUE(printed.Done());
    EXPECT_FALSE(printed.ToTell());
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_TRUE(questions.PrinterRequests.empty());
    const QString blanks34(34, QLatin1Char(' '));
    auto row = [](const QString& card, const QString& letter) {
        return card + QString(34 - card.size(), QLatin1Char(' ')) + letter;
    };
    const QStringList expected{
        "earlier",
        "",
        "Practice Sealed Deck",
        "",
        row("R   Lightning Bolt", "C"),
        "Gld A Rather Long Card Name Going On",
        blanks34 + "R",
        blanks34,
        blanks34,
        row("    No Colour", "U"),
        "B   Exactly Thirty Characters LongC",
    };
    EXPECT_EQ(QString::fromUtf8(qvtest::readFile(out)).split("\r\n"), expected);

    // An empty list only beeps.
    env.State.Settings.Sound = -1;
    QString none;
    EXPECT_FALSE(PrintSealedDeck(env.State, questions, {}, none).ToTell());
    EXPECT_EQ(env.Ui.BeepCount, 1);
    EXPECT_TRUE(questions.PrinterRequests.empty());
}

// The printer: two columns of rows a page, the offsets scaled with the page
// (left edge and title at 120 of 2415 units, the second column at half the
// width, the first page's column top at 80 of 3150), a blank cell for an
// empty line, a new page at its top left.
TEST(SealedPrint, PrinterColumnsAndPages)
{
    DbTestEnv env;
    QStringList lines;
    for (int i = 0; i < 160; ++i)
        lines << (i == 3 ? QStringLiteral("(no more cards!)") : QStringLiteral("G\tCard %1\tC\tXX").arg(i));
    for (int scale : {1, 2}) {
        auto printer = std::make_shared<RecordingPrinter>();
        printer->PageWidth *= scale;
        printer->PageHeight *= scale;
        QString path;
        ScriptedQuestions questions;
        questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
        EXPECT_FALSE(PrintSealedDeck(env.State, questions, lines, path).ToTell());
        ASSERT_EQ(questions.PrinterRequests.size(), 1u);
        EXPECT_EQ(questions.PrinterRequests[0].Title, "Print Practiced Sealed Deck");
        ASSERT_TRUE(printer->Ended());
        const int left = scale == 1 ? 119 : 239; // round(120 * width / 2415)
        const auto title = printer->ItemsOf(Kind::Text).value(0);
        EXPECT_EQ(title.Text, "Practice Sealed Deck");
        EXPECT_EQ(title.Rect.x(), left);
        std::map<std::pair<int, int>, int> cards; // (page, x) -> rows
        int secondTop = -1;
        QStringList order;
        for (const auto& it : printer->ItemsOf(Kind::DrawText)) {
            if (it.Text.size() == 1 && it.Text != " ")
                continue; // the slot letters
            if (it.Text == " " && it.Rect.width() < 200 * scale)
                continue; // the empty letter cell
            ++cards[{it.Page, it.Rect.x()}];
            order << it.Text;
            if (it.Page == 1 && it.Rect.x() == 1200 * scale && secondTop < 0)
                secondTop = it.Rect.y();
        }
        EXPECT_EQ(order.size(), 160);
        EXPECT_EQ(order[0], "G\tCard 0");
        EXPECT_EQ(order[3], " ");
        // Rows of 40 pixels: the bottom reserve is 100 of 3150 units.
        const int first = scale == 1 ? 75 : 151;
        EXPECT_EQ((cards[{1, left}]), first);
        EXPECT_EQ((cards[{1, 1200 * scale}]), std::min(160 - first, first));
        EXPECT_EQ((cards[{2, left}]), scale == 1 ? 10 : 0);
        EXPECT_EQ(secondTop, 80 * scale);
    }
}
