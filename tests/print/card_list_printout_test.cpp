/*
 * Checks how a card list gets from a loaded grid to paper or to a text file: the word wrapping,
 * the list itself, and the command that first asks for printer, file name and format. A list test
 * loads card rows into a grid through PrintEnv, prints, and then reads either the written file or
 * the items a RecordingPrinter kept. Refusals and failures are expected in the returned Outcome
 * and not in Ui.Messages. Notices and dialogs pass through ScriptedQuestions, whose recorded
 * requests the tests compare.
 */
#include "analysis/stats_fixture.h"
#include "support/told_files.h"
#include "platform/print/line_output.h"
#include "platform/print/recording_printer.h"
#include "print/card_list_print_command.h"
#include "print/card_list_printout.h"
#include "support/scripted_questions.h"

#include <gtest/gtest.h>

using Kind = RecordingPrinter::Item::Kind;

namespace {

// Collects lines as a text file would hold them.
class Lines : public LineOutput {
public:
    // Holds finished lines only; text still in Cur does not show here until EndLine, so a last
    // line left open by the printing code makes a comparison fail.
    QStringList Out;
    QString Cur;
    void Write(const QString& text) override { Cur += text; }
    void Tab(int column) override
    {
        // The column counts from 1: Tab(10) pads to 9 characters and the next text starts at index
        // 9. Columns below 1 count as 1.
        const int target = std::max(column, 1) - 1;
        // Text already past the column moves on to a new line, padded from its start; text ending
        // exactly there stays on its line and gets no blank.
        if (Cur.size() > target)
            EndLine();
        Cur += QString(target - Cur.size(), QLatin1Char(' '));
    }
    void EndLine() override
    {
        Out << Cur;
        Cur.clear();
    }
};

struct PrintEnv : StatsEnv {
    // The title the print-format dialog would have answered.
    const QString Title = QStringLiteral("Test Deck - deck.mdb");
    ScriptedQuestions Questions;

    PrintEnv()
    {
        // The switches use -1 for on and 0 for off. Notes, statistics, underlines and header start
        // on, margin, double-sided and truncation off, so a test changes just the ones it is
        // about.
        Settings().PrintNotes = -1;
        Settings().PrintStats = -1;
        Settings().PrintUnderlines = -1;
        Settings().PrintHeader = -1;
        Settings().PrintMargin = 0;
        Settings().DoubleSided = 0;
        Settings().TruncateText = 0;
    }
    SettingsType& Settings() { return State.Settings; }

    PrintFormatType builtIn(DatabaseKind kind)
    {
        PrintFormatType f;
        SetDefaultPrintFormat(kind, f);
        return f;
    }
    void setComments(const QString& path, const QString& comments)
    {
        DatabasePtr db = OpenDatabase(path);
        // Old rows go first, which leaves exactly one Info row whatever the file held; the
        // connection is closed again before a test prints from the file.
        db->Execute(QStringLiteral("DELETE FROM Info"));
        db->Execute(QStringLiteral("INSERT INTO Info (Title, Comments) VALUES ('Test', ?)"), {comments});
        db->Close();
    }
    QStringList fileLines(const QString& path)
    {
        QString text = QString::fromUtf8(qvtest::readFile(path));
        EXPECT_TRUE(text.endsWith("\r\n"));
        // Dropping the last line end keeps split from adding an empty element that is not a line:
        // "a\r\n\r\n" gives "a" and "", not a third entry.
        text.chop(2);
        return text.split("\r\n");
    }
};

// Selected rows given as a list.
class ListSelection : public GridSelection {
public:
    // These field names are shared by all Rows: value i of a row belongs to Names[i], so both need
    // the same length and order.
    QStringList Names;
    QList<QVariantList> Rows;
    int SelBookmarkCount(const GridSlot&) const override { return int(Rows.size()); }
    void ForEachSelectedRow(const GridSlot&, const std::function<bool(const QStringList&, const QVariantList&)>& fn) override
    {
        // Stops as soon as fn returns false, so printing can break off in the middle of the
        // selection. The slot is ignored: the rows are the same for any grid.
        for (const QVariantList& r : Rows)
            if (!fn(Names, r))
                return;
    }
};

// A line with each text starting at its (0-based) index.
QString at(std::initializer_list<std::pair<int, QString>> pieces)
{
    QString s;
    for (const auto& [index, text] : pieces) {
        // leftJustified pads but does not cut, so pieces that overlap move to the right instead of
        // losing text. at({{0, "20"}, {3, "Forest"}}) gives "20 Forest".
        s = s.leftJustified(index, QLatin1Char(' '));
        s += text;
    }
    return s;
}

// These are 105 characters without markup or doubled blanks: too long for one 70-character line,
// while the wrapped lines joined by single blanks give the text back exactly.
const QString LongText = QStringLiteral(
    "Tap: Add G to your mana pool. This ability can be played the turn this creature comes under your control.");

} // namespace

TEST(PrintWrappedText, Cases)
{
    struct Case {
        const char* name;
        QString content;
        int width;
        int16_t indent;
        bool toFile;
        bool margin;
        QStringList lines;
        int16_t indentAfter;
    };
    // Width counts characters, and 0 means no wrapping, though line feeds still break. The indent
    // is a 1-based column: 10 puts 9 blanks in front. With a margin on paper the indent 0 becomes
    // 3, hence 2 blanks and 3 afterwards; in a file the margin does not count. A word longer than
    // the width is cut, 25 letters into 10, 10 and 5, and the blank at a break is dropped.
    const Case cases[] = {
        {"words", "aaa bbb ccc ddd", 10, 0, true, false, {"aaa bbb", "ccc ddd"}, 0},
        {"long word", QString(25, 'x'), 10, 0, true, false, {QString(10, 'x'), QString(10, 'x'), QString(5, 'x')}, 0},
        {"indent", "aaa bbb", 10, 10, true, false, {"         aaa bbb"}, 10},
        {"line feeds", "ab\r\ncd\nef", 10, 0, true, false, {"ab", "cd", "ef"}, 0},
        {"empty", "", 10, 0, true, false, {}, 0},
        {"zero width", "aaa bbb\r\nccc", 0, 0, true, false, {"aaa bbb", "ccc"}, 0},
        {"margin raises indent on paper", "aaa", 10, 0, false, true, {"  aaa"}, 3},
        {"not in a file", "aaa", 10, 0, true, true, {"aaa"}, 0},
        {"blank at the width", "aaaaa bbbbb", 5, 0, true, false, {"aaaaa", "bbbbb"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines out;
        // PrintWrappedText takes the indent by reference and may raise it, so each case hands over
        // its own copy and checks the value left behind.
        int16_t indent = c.indent;
        PrintWrappedText(c.content, c.width, indent, c.toFile, c.margin, out);
        EXPECT_EQ(out.Out, c.lines);
        EXPECT_EQ(indent, c.indentAfter);
    }
}

TEST(PrintCardList, DeckAsATextFile)
{
    PrintEnv env;
    const QString deck = env.load(DatabaseKind::Deck, {deckRow(4, "Llanowar Elves", "G", "Smn Elf", "G",
                                                {{"P/T", "1/1"}, {"Sideboard", 1}, {"Note", "foil"}, {"Text", LongText}}),
                                         deckRow(20, "Forest", "Lnd", "Land")});
    env.setComments(deck, "Fast green deck");
    const QString out = env.file("cardlist.txt");
    // The target already exists, so the run shows that the list is added behind the old content,
    // after an empty line, and does not replace it.
    qvtest::writeFile(out, "earlier list\r\n");
    const Outcome printed =
        PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, out, 0, env.builtIn(DatabaseKind::Deck), nullptr, nullptr);
    EXPECT_TRUE(printed.Done());
    EXPECT_FALSE(printed.ToTell());
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_TRUE(env.Questions.Asks.empty());
    EXPECT_FALSE(env.Ui.Box.IsLoaded());

    const QStringList lines = env.fileLines(out);
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[0], "earlier list");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Test Deck - deck.mdb");
    EXPECT_EQ(lines[3], "");
    // Qty at 1, Name 4, Color 35, Cost 39, Type 47, P/T 67, Sideboard 75, Note 78.
    const QString row = lines[4];
    EXPECT_EQ(row.indexOf("4"), 0);
    EXPECT_EQ(row.indexOf("Llanowar Elves"), 3);
    EXPECT_EQ(row.mid(34, 2), "G ");
    // Read by position because the same text stands earlier in the row: the cost G would be found
    // in the Color cell, and the sideboard 1 in the P/T 1/1.
    EXPECT_EQ(row.mid(38, 1), "G");
    EXPECT_EQ(row.indexOf("Smn Elf"), 46);
    EXPECT_EQ(row.indexOf("1/1"), 66);
    EXPECT_EQ(row.mid(74, 1), "1");
    EXPECT_EQ(row.indexOf("foil"), 77);
    // The card text on lines of its own from column 10, at most 70 wide, no word lost.
    int i = 5;
    QStringList words;
    // Walks the wrapped text lines: nine blanks and then text. The empty line that closes the
    // record ends the loop, so i stays on it and i + 1 is the next card.
    while (i < lines.size() && lines[i].startsWith(QString(9, ' ')) && !lines[i].trimmed().isEmpty()) {
        EXPECT_LE(lines[i].size() - 9, 70);
        EXPECT_NE(lines[i][9], ' ');
        words << lines[i].mid(9);
        ++i;
    }
    EXPECT_EQ(words.size(), 2);
    EXPECT_EQ(words.join(' '), LongText);
    EXPECT_EQ(lines[i], ""); // closes the record
    EXPECT_EQ(lines[i + 1], at({{0, "20"}, {3, "Forest"}, {34, "Lnd"}, {46, "Land"}}));
    // Comments, then the statistics block.
    const int notes = int(lines.indexOf("Fast green deck"));
    ASSERT_GT(notes, i);
    const int stats = int(lines.indexOf("Statistics:"));
    ASSERT_GT(stats, notes);
    EXPECT_EQ(lines[stats - 1], "");
    EXPECT_EQ(lines[stats - 2], "");
    // Of the 4 elves 1 is in the sideboard, so 3 + 20 = 23 cards count, and the types line below
    // says 3 creatures, not 4.
    EXPECT_EQ(lines[stats + 1], at({{0, "Number of cards"}, {21, " 23 Cards  (+ 1 Cards in Sideboard)"}}));
    EXPECT_EQ(lines[stats + 3], at({{0, "Types"}, {21, " 20 Land(s)"}, {41, "3 Creature(s)"}, {62, "0 Spell(s)"}}));
    EXPECT_EQ(lines.last().left(21), "Cards by Edition     ");
}

// The rules text is printed as a reader reads it: its lines on lines of
// their own, its mana symbols in braces, never the markup that stores them.
TEST(PrintCardList, RulesTextWithoutItsMarkup)
{
    PrintEnv env;
    // In the stored text a semicolon ends a line and angle brackets hold a symbol; one text with
    // both gives two printed lines, the second with {T} and {G}.
    env.load(DatabaseKind::Deck,
             {deckRow(1, "Llanowar Elves", "G", "Smn Elf", "G", {{"Text", "Summoning sickness;<T>: Add <G> to your mana pool."}})});
    const QString out = env.file("cardlist.txt");
    ASSERT_TRUE(PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, out, 0,
                              env.builtIn(DatabaseKind::Deck), nullptr, nullptr)
                    .Done());
    const QStringList lines = env.fileLines(out);
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QString(9, ' ') + "Summoning sickness")) << all.toStdString();
    EXPECT_TRUE(lines.contains(QString(9, ' ') + "{T}: Add {G} to your mana pool.")) << all.toStdString();
    EXPECT_FALSE(all.contains('<') || all.contains(';')) << all.toStdString();

    // On paper alike.
    RecordingPrinter p;
    // An empty file name together with a printer sends the list to paper.
    ASSERT_TRUE(PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, QString(), 0,
                              env.builtIn(DatabaseKind::Deck), &p, nullptr)
                    .Done());
    QString drawn;
    for (const RecordingPrinter::Item& item : p.Items)
        drawn += item.Text + QLatin1Char('\n');
    EXPECT_TRUE(drawn.contains("{T}: Add {G}")) << drawn.toStdString();
    EXPECT_FALSE(drawn.contains("<T>")) << drawn.toStdString();
}

// The bottom grid's list printed while the top grid is active: its
// statistics block counts the bottom grid's cards (20 + 3), not the top's 7,
// and the active grid stays the one the user chose.
TEST(PrintCardList, StatisticsAreThoseOfThePrintedGrid)
{
    PrintEnv env;
    env.load(DatabaseKind::Deck, {deckRow(7, "Shock", "R", "Instant")}, 1, "top.mdb");
    env.load(DatabaseKind::Deck, {deckRow(20, "Forest", "Lnd", "Land"), deckRow(3, "Llanowar Elves", "G", "Smn Elf", "G")}, 2,
             "bottom.mdb");
    // Set after both loads, so grid 1 is active whatever a load does to the active grid.
    SetActiveGridNumber(env.State, 1);
    const QString out = env.file("bottom.txt");
    EXPECT_FALSE(
        PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 2), env.Title, out, 0, env.builtIn(DatabaseKind::Deck), nullptr, nullptr)
            .ToTell());
    EXPECT_TRUE(env.Ui.Messages.empty());
    const QStringList lines = env.fileLines(out);
    const int stats = int(lines.indexOf("Statistics:"));
    ASSERT_GT(stats, 0);
    EXPECT_TRUE(lines[stats + 1].startsWith(at({{0, "Number of cards"}, {21, " 23 Cards"}})))
        << lines[stats + 1].toStdString();
    EXPECT_EQ(ActiveGridNumber(env.State), 1);
}

TEST(PrintCardList, LanguageListHasNoStatisticsAndSelectedRowsOnly)
{
    PrintEnv env;
    env.load(DatabaseKind::Language, {{{"Name", "Shivan Dragon"}, {"German", "Shivandrache"}}, {{"Name", "Shock"}}});
    ListSelection sel;
    sel.Names = QStringList{"Name", "German", "French", "Italian", "Spanish", "Portuguese", "Chinese", "Japanese", "Korean", "Note"};
    sel.Rows = {{"Shock", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    const QString out = env.file("lang.txt");
    // The 1 limits the list to the selection, so Shivan Dragon is left out. Notes and statistics
    // are switched on in PrintEnv, yet the file ends after the row and its closing empty line.
    PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, out, 1, env.builtIn(DatabaseKind::Language), nullptr, &sel);
    const QStringList lines = env.fileLines(out);
    EXPECT_EQ(lines, (QStringList{"", "Test Deck - deck.mdb", "", "Shock", ""}));
}

TEST(PrintCardList, ChecksBeforePrinting)
{
    PrintEnv env;
    RecordingPrinter p;
    QStringList refusals;
    // Prints to paper with one precondition missing each time and collects the reasons in call
    // order. That order matters: grid 2 has not been loaded, and grid 1 is loaded first empty and
    // then with one card, so each refusal has a single cause.
    auto print = [&](int grid, int16_t selectedOnly, GridSelection* selection, Printer* device) {
        const Outcome o = PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, grid), env.Title, QString(), selectedOnly,
                                        env.builtIn(DatabaseKind::Deck), device, selection);
        EXPECT_EQ(o.End, Outcome::Ending::Refused);
        EXPECT_EQ(o.Style, msgstyle::Exclamation);
        refusals << o.Reason;
    };
    print(2, 0, nullptr, &p);
    env.load(DatabaseKind::Deck, {}, 1, "empty.mdb");
    print(1, 0, nullptr, &p);
    env.load(DatabaseKind::Deck, {deckRow(1, "Shock", "R", "Instant")}, 1, "one.mdb");
    ListSelection none;
    print(1, 1, &none, &p);
    print(1, 0, nullptr, nullptr);
    EXPECT_EQ(refusals, (QStringList{"No card list defined", "Database contains no records", "No rows selected",
                                     "No printer was chosen"}));
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_TRUE(p.Items.isEmpty());
}

TEST(PrintCardList, TwoColumnsFlowDownThenAcrossTitleOnPageOne)
{
    PrintEnv env;
    // Without a statistics block the last page belongs to the list, which the count of column
    // changes against p.Page() relies on.
    env.Settings().PrintStats = 0;
    // More rows than the list reads from the file at a time.
    constexpr int kRows = 600;
    std::vector<CardRow> rows;
    // Qty runs through 0, 1 and 2, Buy is null and Sell is 0, so the underlined blanks are checked
    // on filled, zero and empty cells.
    for (int i = 0; i < kRows; ++i)
        rows.push_back({{"Qty", i % 3}, {"Buy", QVariant()}, {"Sell", 0}, {"Name", QStringLiteral("Card %1").arg(i, 3, 10, QChar('0'))},
                        {"Edition", "4E"}, {"Value", 1}, {"Color", "R"}, {"Rarity", "C"}, {"PrintFormat", "NF"}});
    env.load(DatabaseKind::Inventory, rows);
    RecordingPrinter p;
    EXPECT_FALSE(PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, QString(), 0,
                               env.builtIn(DatabaseKind::Inventory), &p, nullptr)
                     .ToTell());
    ASSERT_TRUE(p.Ended());
    EXPECT_TRUE(env.Ui.Messages.empty());

    // Title and bar on page 1 only; the closing bar only when the list ends in column 1.
    const auto titles = p.ItemsOf(Kind::Text);
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles[0].Text, "Test Deck - deck.mdb");
    EXPECT_EQ(titles[0].FontSize, 14);
    int titleCount = 0;
    for (const auto& t : titles)
        titleCount += t.Text == "Test Deck - deck.mdb";
    EXPECT_EQ(titleCount, 1);
    const auto bars = p.ItemsOf(Kind::FillRect);
    ASSERT_GE(bars.size(), 1);
    EXPECT_EQ(bars[0].Page, 1);

    // Name cells: column 1 then column 2 (offset 1200) on each page, in order.
    QList<RecordingPrinter::Item> names;
    for (const auto& it : p.ItemsOf(Kind::DrawText))
        if (it.Text.startsWith("Card "))
            names << it;
    // Stops here if names are missing, since the loop below indexes up to kRows. The padded
    // numbers, Card 000 to Card 599, make the order visible.
    ASSERT_EQ(names.size(), kRows);
    for (int i = 0; i < kRows; ++i)
        ASSERT_EQ(names[i].Text, QStringLiteral("Card %1").arg(i, 3, 10, QChar('0')));
    EXPECT_GE(p.Page(), 2);
    const int nameLeft = 60 + 60 + 60; // after Qty, Buy, Sell
    int switches = 0;
    // Compares each name with the one before. Only three moves are allowed: further down in the
    // same column, across to column 2 on the same page, or to column 1 of the next page. With
    // nameLeft at 180 the names of the second column start at 1380.
    for (qsizetype i = 1; i < names.size(); ++i) {
        const auto& a = names[i - 1];
        const auto& b = names[i];
        if (b.Page == a.Page && b.Rect.left() == a.Rect.left()) {
            EXPECT_GT(b.Rect.top(), a.Rect.top());
        } else if (b.Page == a.Page) {
            // Column 2 starts at the top of column 1 of that page.
            ++switches;
            EXPECT_EQ(a.Rect.left(), nameLeft);
            EXPECT_EQ(b.Rect.left(), 1200 + nameLeft);
            int firstTop = -1;
            for (const auto& n : names)
                if (n.Page == b.Page && n.Rect.left() == nameLeft) {
                    firstTop = n.Rect.top();
                    break;
                }
            EXPECT_EQ(b.Rect.top(), firstTop);
        } else {
            EXPECT_EQ(b.Page, a.Page + 1);
            EXPECT_EQ(a.Rect.left(), 1200 + nameLeft);
            EXPECT_EQ(b.Rect.left(), nameLeft);
        }
    }
    // Each page has one change of column, except a last page whose list ends in column 1: three
    // pages ending there give 2 changes.
    EXPECT_EQ(switches, p.Page() - (names.last().Rect.left() == nameLeft ? 1 : 0));
    // Headings over each column, underlined; "Col" and "Edi" shortened, Qty whole.
    QStringList headings;
    // Blank cells are underlined too; comparing the text with its trimmed form leaves them out.
    for (const auto& it : p.ItemsOf(Kind::DrawText, 1))
        if (it.Underline && it.Text.trimmed() == it.Text && !it.Text.isEmpty())
            headings << it.Text;
    EXPECT_EQ(headings.mid(0, 9), (QStringList{"Qty", "Buy", "Sel", "Name", "Value", "Rar", "Edi", "Col", "Note"}));
    EXPECT_EQ(headings.size(), 18);
    // Underlined blanks in the Qty, Buy and Sell cells of every row, empty or 0 too.
    int blanks = 0;
    for (const auto& it : p.ItemsOf(Kind::DrawText))
        if (it.Text == "     ") {
            EXPECT_TRUE(it.Underline);
            ++blanks;
        }
    EXPECT_EQ(blanks, 3 * kRows);
}

TEST(PrintCardList, MarginNarrowsTheTextColumnAndAlternatesWhenDoubleSided)
{
    PrintEnv env;
    env.Settings().PrintMargin = -1;
    env.Settings().DoubleSided = -1;
    std::vector<CardRow> rows;
    // Enough rows with long text for three pages, so that an odd, an even and another odd page can
    // be compared.
    for (int i = 0; i < 150; ++i)
        rows.push_back(deckRow(1, QStringLiteral("Card %1").arg(i), "R", "Instant", "R", {{"Text", LongText}}));
    env.load(DatabaseKind::Deck, rows);
    RecordingPrinter p;
    p.CharWidth = 20; // about a 10-point font at 300 dots an inch
    PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, QString(), 0, env.builtIn(DatabaseKind::Deck), &p, nullptr);
    ASSERT_GE(p.Page(), 3);
    std::map<int, int> qtyLeft; // page -> left of the Qty cells
    int textWidth = 0;
    for (const auto& it : p.ItemsOf(Kind::DrawText)) {
        if (it.Text == LongText)
            textWidth = it.Rect.width();
        // Only the first Qty cell of a page counts; all quantities are 1, so its text can be
        // compared directly.
        if (it.Text == "1" && !qtyLeft.count(it.Page))
            qtyLeft[it.Page] = it.Rect.left();
    }
    // The Text column of 1030 units; its text keeps half a blank (10 pixels
    // here) from the column's edge.
    EXPECT_EQ(textWidth, 1030 - 10);
    // The margin of 120 is on the left of odd pages and leaves the even page starting at 0.
    EXPECT_EQ(qtyLeft[1], 120);
    EXPECT_EQ(qtyLeft[2], 0);
    EXPECT_EQ(qtyLeft[3], 120);
    // No underlined blanks in a deck's Qty column.
    for (const auto& it : p.ItemsOf(Kind::DrawText))
        EXPECT_NE(it.Text, "     ");
    // The statistics block, indented by the margin.
    const QStringList text = p.TextLines();
    const int stats = int(text.indexOf(QString(6, ' ') + "Statistics:"));
    ASSERT_GE(stats, 0);
    EXPECT_TRUE(text[stats + 1].startsWith(QString(6, ' ') + "Number of cards"));
    EXPECT_EQ(text[stats + 1].indexOf("150 Cards"), 26);
}

// A list prints in its print format's orientation: where the printer dialog
// chose the other one, the user is told once, before the list is sent; where
// the two agree, nothing is said.
TEST(PrintCardList, FormatOrientationOverridesTheDialogsAndSaysSo)
{
    // Chosen is what the printer dialog left on the printer, Format the letter stored in the print
    // format, and Printed the orientation expected at the end.
    struct Case {
        const char* What;
        const char* Format;
        Printer::PageOrientation Chosen;
        Printer::PageOrientation Printed;
        const char* Notice; // "" for none
    };
    const Case cases[] = {
        {"portrait format, landscape chosen", "P", Printer::PageOrientation::Landscape,
         Printer::PageOrientation::Portrait,
         "This list is printed in portrait, as its print format says (Setup, Print Format): the landscape "
         "orientation chosen in the print dialog is not used."},
        {"landscape format, portrait chosen", "L", Printer::PageOrientation::Portrait,
         Printer::PageOrientation::Landscape,
         "This list is printed in landscape, as its print format says (Setup, Print Format): the portrait "
         "orientation chosen in the print dialog is not used."},
        {"both landscape", "L", Printer::PageOrientation::Landscape, Printer::PageOrientation::Landscape, ""},
        {"both portrait", "P", Printer::PageOrientation::Portrait, Printer::PageOrientation::Portrait, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PrintEnv env;
        env.load(DatabaseKind::Deck, {deckRow(2, "Llanowar Elves", "G", "Smn Elf", "C")});
        PrintFormatType format = env.builtIn(DatabaseKind::Deck);
        format.Orientation[KindIndex(DatabaseKind::Deck)] = QString::fromLatin1(c.Format);
        RecordingPrinter p;
        // Stands in for the dialog's choice and has to be set before printing, where the format
        // replaces it.
        p.SetOrientation(c.Chosen);
        PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, QString(), 0, format, &p, nullptr);
        EXPECT_TRUE(p.Ended());
        EXPECT_EQ(p.Orientation(), c.Printed);
        std::vector<QString> told;
        for (const auto& a : env.Questions.Asks)
            told.push_back(a.Prompt);
        if (*c.Notice) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], QString::fromLatin1(c.Notice));
            EXPECT_EQ(env.Questions.Asks[0].Style, msgstyle::Information);
        } else {
            // The message after << is built only when the check fails, and then told has an entry;
            // told[0] is not read on an empty vector.
            EXPECT_TRUE(told.empty()) << told[0].toStdString();
        }
    }
}

TEST(PrintCardList, CancelSendsWhatWasPrinted)
{
    PrintEnv env;
    std::vector<CardRow> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(deckRow(1, QStringLiteral("Card %1").arg(i), "R", "Instant"));
    env.load(DatabaseKind::Deck, rows);
    // The button of the progress box is pressed at step 6, from within the printing, as a click
    // would arrive.
    env.Ui.Box.OnStep = [&](int n) {
        if (n == 6)
            env.Ui.Box.ButtonClicked();
    };
    RecordingPrinter p;
    EXPECT_FALSE(
        PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, QString(), 0, env.builtIn(DatabaseKind::Deck), &p, nullptr)
            .ToTell());
    // Cancelling ends the document normally: what was printed so far is sent, not dropped.
    EXPECT_TRUE(p.Ended());
    EXPECT_FALSE(p.Killed());
    int names = 0;
    for (const auto& it : p.ItemsOf(Kind::DrawText))
        names += it.Text.startsWith("Card ");
    EXPECT_LT(names, 10);
    EXPECT_GT(names, 0);
    // Statistics are switched on, so their absence shows that cancelling skips the rest too.
    EXPECT_FALSE(p.TextLines().contains("Statistics:"));
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
}

TEST(PrintCardList, AnErrorDropsTheDocumentAndSaysSo)
{
    PrintEnv env;
    const QString deck = env.load(DatabaseKind::Deck, {deckRow(1, "Shock", "R", "Instant")});
    // A format naming a field the file does not have.
    PrintFormatType f = env.builtIn(DatabaseKind::Deck);
    f.FieldName[KindIndex(DatabaseKind::Deck)][2] = FixedText("Colour", PrintFormatType::FieldNameWidth);
    RecordingPrinter p;
    const Outcome failed = PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, QString(), 0, f, &p, nullptr);
    // After an error the half-printed list is thrown away, in contrast to a cancelled one.
    EXPECT_TRUE(p.Killed());
    EXPECT_FALSE(p.Ended());
    EXPECT_EQ(failed.End, Outcome::Ending::Failed);
    EXPECT_TRUE(failed.Reason.startsWith("Error 3265: "));
    EXPECT_EQ(failed.ErrorNumber, 3265);
    EXPECT_EQ(failed.Style, 16);
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
    // A printer that cannot send the document is reported too.
    RecordingPrinter broken;
    // Ending the document fails with this text, which comes back after the list's own message,
    // separated by a carriage return.
    broken.FailEndDoc = "printer offline";
    const Outcome unsent = PrintCardList(env.State, env.Questions, SlotOfGrid(env.State, 1), env.Title, QString(), 0,
                                         env.builtIn(DatabaseKind::Deck), &broken, nullptr);
    EXPECT_EQ(unsent.End, Outcome::Ending::Failed);
    EXPECT_EQ(unsent.Reason, "The card list was not printed\rprinter offline");
    EXPECT_EQ(unsent.Style, msgstyle::Critical);
    EXPECT_TRUE(env.Ui.Messages.empty());
}

TEST(StartCardListPrint, TitlesDialogsAndFormats)
{
    PrintEnv env;
    const QString deck = env.load(DatabaseKind::Deck, {deckRow(2, "Shock", "R", "Instant")}, 1, "deck.mdb");
    int formatShown = 0;
    // Steers the format dialog from here on: 0 cancels it, 1 picks the built-in format, 2 the
    // custom one. The lambda captures by reference, so a change takes effect at the next start.
    int16_t answerFormat = 1;
    QString answerTitle;
    CardListPrintHost host;
    ListSelection sel;
    // Two empty rows are enough here, as the check on the printer dialog needs only their number.
    sel.Rows = {{}, {}};
    host.Selection = &sel;
    int16_t requestedFormat = -1;
    host.ShowPrintFormat = [&](const PrintFormatRequest& request) -> std::optional<PrintFormatAnswer> {
        ++formatShown;
        answerTitle = request.Title;
        requestedFormat = request.UseFormat;
        // While the dialog is open the stored choice reads 0 (not to print).
        EXPECT_EQ(env.State.PrintFormats.UseFormat[KindIndex(DatabaseKind::Deck)], 0);
        if (answerFormat == 0)
            return std::nullopt;
        // The title is changed on the way back, so the printed heading shows whether the answer or
        // the request was used.
        return PrintFormatAnswer{request.Title + " (2)", answerFormat};
    };
    // No Info row: "MtG Deck - " and the file name.
    EXPECT_EQ(CardListPrintTitle(env.State, SlotOfGrid(env.State, 1)), "MtG Deck - deck.mdb");
    // This writes the one Info row whose Title is then set to null; the title falls back to the
    // bare file name, without the "MtG Deck - " of a missing row.
    env.setComments(deck, "x");
    DatabasePtr db = OpenDatabase(deck);
    db->Execute("UPDATE Info SET Title = Null");
    db->Close();
    EXPECT_EQ(CardListPrintTitle(env.State, SlotOfGrid(env.State, 1)), "deck.mdb");

    ScriptedQuestions& q = env.Questions;
    // Each start takes the next queued answer; with nothing queued in q.Printers the printer
    // dialog counts as cancelled.
    auto start = [&](int16_t grid) { return StartCardListPrint(env.State, q, SlotOfGrid(env.State, grid), host); };
    // Printer dialog cancelled: nothing more.
    EXPECT_TRUE(start(1).Cancelled());
    ASSERT_EQ(q.PrinterRequests.size(), 1u);
    EXPECT_EQ(q.PrinterRequests[0].Title, "Print User Deck");
    EXPECT_TRUE(q.PrinterRequests[0].SelectionChosen); // two rows selected
    EXPECT_EQ(formatShown, 0);

    // Print to a text file whose name is then cancelled: nothing more.
    q.Printers.push_back(PrinterDialogAnswer{false, true, nullptr});
    // The queued answer asks for a text file and so carries no printer; no file name is queued,
    // which cancels the chooser.
    EXPECT_TRUE(start(1).Cancelled());
    ASSERT_EQ(q.Choosers.size(), 1u);
    EXPECT_EQ(q.Choosers[0].Title, "Choose file to print to");
    EXPECT_EQ(q.Choosers[0].FileName, "cardlist.txt");
    EXPECT_EQ(formatShown, 0);

    // The built-in format even when a custom one is stored.
    env.State.PrintFormats = env.builtIn(DatabaseKind::Deck);
    env.State.PrintFormats.Visible[KindIndex(DatabaseKind::Deck)][1] = 0; // the custom format hides Name
    auto printer = std::make_shared<RecordingPrinter>();
    q.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    EXPECT_TRUE(start(1).Done());
    EXPECT_EQ(formatShown, 1);
    EXPECT_EQ(answerTitle, "deck.mdb");
    EXPECT_TRUE(printer->Ended());
    EXPECT_EQ(env.State.PrintFormats.UseFormat[KindIndex(DatabaseKind::Deck)], 1);
    EXPECT_EQ(env.State.PrintFormats.Visible[KindIndex(DatabaseKind::Deck)][1], 0); // the custom format is kept
    EXPECT_EQ(printer->TextLines(1).value(0), "deck.mdb (2)");
    // Name is hidden in the stored format, so finding Shock proves that the built-in one was used.
    bool nameShown = false;
    for (const auto& it : printer->ItemsOf(Kind::DrawText))
        nameShown = nameShown || it.Text == "Shock";
    EXPECT_TRUE(nameShown);

    // The custom format.
    answerFormat = 2;
    // A fresh printer for each run, so items of an earlier run can neither satisfy nor spoil the
    // checks.
    printer = std::make_shared<RecordingPrinter>();
    q.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    EXPECT_TRUE(start(1).Done());
    nameShown = false;
    for (const auto& it : printer->ItemsOf(Kind::DrawText))
        nameShown = nameShown || it.Text == "Shock";
    EXPECT_FALSE(nameShown);

    // Cancelled format dialog: the printer gets no document.
    answerFormat = 0;
    printer = std::make_shared<RecordingPrinter>();
    q.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    EXPECT_TRUE(start(1).Cancelled());
    EXPECT_TRUE(printer->ItemsOf(Kind::DrawText).isEmpty());
    EXPECT_FALSE(printer->Ended());
    // Opening the dialog set the choice to 0 and cancelling leaves it so; that 0 is what the next
    // request carries.
    EXPECT_EQ(env.State.PrintFormats.UseFormat[KindIndex(DatabaseKind::Deck)], 0);
    // The next dialog then preselects the built-in format.
    q.Printers.push_back(PrinterDialogAnswer{false, false, std::make_shared<RecordingPrinter>()});
    EXPECT_TRUE(start(1).Cancelled());
    EXPECT_EQ(requestedFormat, 0);
    EXPECT_TRUE(env.Ui.Messages.empty());

    // A master list has its fixed title; a deck without an Info table is reported.
    env.load(DatabaseKind::Master, {{{"Name", "Shock"}, {"Edition", "TE"}}}, 2, "mine.mdb");
    EXPECT_EQ(CardListPrintTitle(env.State, SlotOfGrid(env.State, 2)), "Quorvane Master MtG Card List");
    db = OpenDatabase(deck);
    db->DeleteTableDef("Info");
    db->Close();
    // A printer is queued so that the missing table, not a cancelled dialog, ends the run.
    q.Printers.push_back(PrinterDialogAnswer{false, false, std::make_shared<RecordingPrinter>()});
    const Outcome noInfo = start(1);
    EXPECT_EQ(noInfo.End, Outcome::Ending::Refused);
    EXPECT_TRUE(noInfo.Reason.contains("has no Info table")) << noInfo.Reason.toStdString();
    // No database in the grid.
    SlotOfGrid(env.State, 2).Close();
    const Outcome none = start(2);
    EXPECT_EQ(none.End, Outcome::Ending::Refused);
    EXPECT_EQ(none.Reason, "No card list defined");
    EXPECT_TRUE(env.Ui.Messages.empty());
}
