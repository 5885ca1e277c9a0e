#include "analysis/stats_fixture.h"
#include "platform/print/recording_printer.h"
#include "print/trade_list.h"
#include "support/scripted_questions.h"

#include <gtest/gtest.h>

using Kind = RecordingPrinter::Item::Kind;

namespace {

// A line of text with pieces at 1-based columns.
QString at(const std::vector<std::pair<int, QString>>& pieces)
{
    QString s;
    for (const auto& [column, text] : pieces) {
        s += QString(std::max<qsizetype>(0, column - 1 - s.size()), QLatin1Char(' '));
        s += text;
    }
    return s;
}

struct TradeEnv : StatsEnv {
    ScriptedQuestions Questions;

    TradeEnv()
    {
        State.Settings.PrintHeader = -1;
        State.Settings.TradeListBuySell = 3;
        State.Paths.SelectFilter[5] = QString();
        State.Paths.SortOrder[5] = QStringLiteral("[Name]");
    }
    QString inventory(const std::vector<CardRow>& rows)
    {
        std::vector<CardRow> full;
        for (CardRow r : rows) {
            for (const char* f : {"Qty", "Buy", "Sell", "Used", "Value"})
                if (!r.count(QString::fromLatin1(f)))
                    r[QString::fromLatin1(f)] = 0;
            full.push_back(r);
        }
        const QString path = load(DatabaseKind::Inventory, full, 1, QStringLiteral("inv.mdb"));
        State.Slots.DefaultInventoryPath = path;
        return path;
    }
    // The filter dialog's OK, with the filter and sort it stores.
    std::function<bool()> filterOk()
    {
        return [] { return true; };
    }
    Outcome print(const std::function<bool()>& chooseFilter) { return PrintTradeList(State, Questions, chooseFilter); }
    // The printer dialog's "print to file" and the file chosen.
    void answerFile(const QString& path)
    {
        Questions.Printers.push_back(PrinterDialogAnswer{false, true, nullptr});
        Questions.Files.push_back(FileChoice{path, Outcome::Finished()});
    }
    QStringList fileLines(const QString& path) const
    {
        return QString::fromUtf8(qvtest::readFile(path)).split(QStringLiteral("\r\n"));
    }
};

int countRows(const QString& path)
{
    DatabasePtr db = OpenDatabase(path);
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT Count(*) FROM Cards"), RecordsetType::Snapshot);
    const int n = rs->Value(0).toInt();
    rs->Close();
    db->Close();
    return n;
}

} // namespace

TEST(TradeList, QueryStrings)
{
    struct Case {
        const char* filter;
        const char* sort;
        const char* field;
        const char* sql;
    } cases[] = {
        {"", "[Name], [Edition]", "Sell", "SELECT * FROM Cards WHERE Sell > 0 ORDER BY [Name], [Edition]"},
        {"", "", "Buy", "SELECT * FROM Cards WHERE Buy > 0"},
        {"WHERE Edition = 'TE' OR Edition = '4E'", "[Name]", "Sell",
         "SELECT * FROM Cards WHERE (Edition = 'TE' OR Edition = '4E') AND Sell > 0 ORDER BY [Name]"},
        {"WHERE Edition = 'TE'", "", "Buy", "SELECT * FROM Cards WHERE (Edition = 'TE') AND Buy > 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TradeListSql(c.filter, c.sort, c.field), c.sql) << c.filter;
}

// Both sections to a text file that already holds a line: appended, each
// field at its column, "(none)" for an empty section, the last card's line
// left open.
TEST(TradeList, TextFileLayout)
{
    TradeEnv env;
    env.inventory({{{"Name", "Shock"}, {"Edition", "TE"}, {"Sell", 2}, {"Value", 1.5}, {"Rarity", "C"}, {"Color", "R"}},
                   {{"Name", "Lightning Bolt"}, {"Edition", "4E"}, {"Buy", 3}, {"Rarity", "C"}, {"Color", "R"}},
                   {{"Name", "A Card Whose Name Runs Too Long"}, {"Edition", "4E"}, {"Buy", 1},
                    {"Color", "U"}}});
    const QString out = env.file("tradelst.txt");
    qvtest::writeFile(out, "old\r\n");
    env.answerFile(out);
    const Outcome printed = env.print(env.filterOk());
    EXPECT_FALSE(printed.ToTell()) << printed.Reason.toStdString();
    EXPECT_TRUE(env.Ui.Messages.empty());
    ASSERT_FALSE(env.Questions.PrinterRequests.empty());
    EXPECT_EQ(env.Questions.PrinterRequests.back().Title, "Print Trade List");
    ASSERT_EQ(env.Questions.Choosers.size(), 1u);
    EXPECT_EQ(env.Questions.Choosers[0].FileName, "tradelst.txt");
    EXPECT_FALSE(env.Ui.Box.IsLoaded());

    const QString heads = at({{1, "Qty"}, {5, "Name"}, {34, "Value"}, {42, "Rar."}, {47, "Edit."}, {54, "Color"}});
    const QString rules = at({{1, "---"}, {5, "----"}, {34, "-----"}, {42, "----"}, {47, "-----"}, {54, "-----"}});
    const QStringList expected{
        "old",
        "",
        "MtG Trade List",
        "",
        "I Have",
        "------",
        "",
        heads,
        rules,
        at({{1, "2"}, {5, "Shock"}, {34, "1.5"}, {42, "C"}, {47, "TE"}, {54, "R"}}),
        "",
        "",
        "I Want",
        "------",
        "",
        heads,
        rules,
        at({{1, "1"}, {5, "A Card Whose Name Runs Too Long"}}),
        at({{34, "0"}, {47, "4E"}, {54, "U"}}),
        at({{1, "3"}, {5, "Lightning Bolt"}, {34, "0"}, {42, "C"}, {47, "4E"}, {54, "R"}}),
    };
    EXPECT_EQ(env.fileLines(out), expected);

    // Only "I Have", under a filter that leaves nothing, without headings.
    env.State.Settings.TradeListBuySell = 2;
    env.State.Settings.PrintHeader = 0;
    env.State.Paths.SelectFilter[5] = QStringLiteral("WHERE Edition = 'XX'");
    QFile::remove(out);
    env.answerFile(out);
    EXPECT_TRUE(env.print(env.filterOk()).Done());
    EXPECT_EQ(env.fileLines(out), QStringList({"", "MtG Trade List", "", "I Have", "------", "", "(none)", "", "", "", "", ""}));
}

// 150 cards on the recording printer: the left list fills to the bottom
// reserve (100/3150 of the page: a row that would end in it goes on in the
// next list), the right list starts at the list top, then a new page starts
// at its top left; headings at the top of each list.
TEST(TradeList, PageFlowOnThePrinter)
{
    TradeEnv env;
    env.State.Settings.TradeListBuySell = 2;
    std::vector<CardRow> rows;
    for (int i = 0; i < 150; ++i)
        rows.push_back({{"Name", QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0'))}, {"Edition", "TE"}, {"Sell", 1}});
    env.inventory(rows);
    auto printer = std::make_shared<RecordingPrinter>();
    env.Questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    const Outcome printed = env.print(env.filterOk());
    ASSERT_FALSE(printed.ToTell()) << printed.Reason.toStdString();
    EXPECT_TRUE(printer->Ended());
    EXPECT_EQ(printer->TextLines(1).value(0).trimmed(), "MtG Trade List");

    // Widths: 2400 / 2415 per unit; margin round(120 F) = 119, right list at 1200.
    const int margin = 119, right = 1200;
    std::map<std::pair<int, int>, int> names; // (page, x) -> count
    QList<RecordingPrinter::Item> headings;
    int firstRightY = -1, firstPage2Y = -1;
    for (const auto& it : printer->ItemsOf(Kind::DrawText)) {
        if (it.Underline) {
            headings << it;
            continue;
        }
        if (!it.Text.startsWith("Card "))
            continue;
        ++names[{it.Page, it.Rect.x() - 60}];
        if (it.Page == 1 && it.Rect.x() - 60 == right && firstRightY < 0)
            firstRightY = it.Rect.y();
        if (it.Page == 2 && firstPage2Y < 0)
            firstPage2Y = it.Rect.y();
        EXPECT_LE(it.Rect.y() + 40, printer->ScaleHeight());
    }
    // Rows of 40 pixels ending by 3050: from 210 (under the title, the
    // section heading and the headings) 71 rows, from 130 in the right list
    // 73, the last 6 on page 2.
    EXPECT_EQ((names[{1, margin}]), 71);
    EXPECT_EQ((names[{1, right}]), 73);
    EXPECT_EQ((names[{2, margin}]), 6);
    // Headings: six per list, narrow columns cut to three letters.
    ASSERT_EQ(headings.size(), 18);
    QStringList first;
    for (int i = 0; i < 6; ++i)
        first << headings[i].Text;
    EXPECT_EQ(first, QStringList({"Qty", "Name", "Value", "Rar", "Edi", "Col"}));
    EXPECT_EQ(headings[6].Rect.topLeft(), QPoint(right, 80));
    EXPECT_EQ(headings[12].Page, 2);
    EXPECT_EQ(headings[12].Rect.topLeft(), QPoint(margin, 0));
    EXPECT_EQ(firstRightY, 130);
    EXPECT_EQ(firstPage2Y, 50);
}

TEST(TradeList, CancelsAndRefusals)
{
    TradeEnv env;
    env.inventory({{{"Name", "Shock"}, {"Edition", "TE"}, {"Sell", 2}}});
    // The filter dialog cancelled: no document, the active grid as it was.
    SetActiveGridNumber(env.State, 2);
    auto printer = std::make_shared<RecordingPrinter>();
    env.Questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    EXPECT_TRUE(env.print([] { return false; }).Cancelled());
    EXPECT_TRUE(printer->Items.isEmpty());
    EXPECT_EQ(ActiveGridNumber(env.State), 2);
    EXPECT_TRUE(env.Ui.Messages.empty());

    // A stored filter that tries a second statement is refused by the guard:
    // the message, the rows untouched, the pages so far sent.
    env.State.Paths.SelectFilter[5] = QStringLiteral("WHERE 1=1); DELETE FROM Cards; SELECT * FROM Cards WHERE (1=1");
    printer = std::make_shared<RecordingPrinter>();
    env.Questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    const Outcome refused = env.print(env.filterOk());
    EXPECT_EQ(refused.End, Outcome::Ending::Failed);
    EXPECT_TRUE(refused.Reason.startsWith("Error ")) << refused.Reason.toStdString();
    EXPECT_EQ(refused.Style, 16);
    EXPECT_TRUE(printer->Ended());
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
    EXPECT_EQ(countRows(env.State.Slots.DefaultInventoryPath), 1);

    // No default inventory.
    env.State.Slots.DefaultInventoryPath.clear();
    env.State.Paths.SelectFilter[5].clear();
    printer = std::make_shared<RecordingPrinter>();
    env.Questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    const Outcome none = env.print(env.filterOk());
    EXPECT_EQ(none.End, Outcome::Ending::Refused);
    EXPECT_EQ(none.Reason, "No Inventory Card List defined");
    EXPECT_EQ(none.Style, 48);
    EXPECT_TRUE(printer->Items.isEmpty());
    EXPECT_TRUE(env.Ui.Messages.empty());
}
