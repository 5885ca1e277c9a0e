#include "analysis/stats_fixture.h"
#include "db/db_paths.h"
#include "db/reference_databases.h"
#include "platform/print/recording_printer.h"
#include "print/rulings_report.h"
#include "support/scripted_questions.h"

#include <QDir>
#include <gtest/gtest.h>

using Kind = RecordingPrinter::Item::Kind;

namespace {

struct RulingsEnv : StatsEnv {
    ScriptedQuestions Questions;

    RulingsEnv()
    {
        State.Settings.PrintHeader = -1;
        State.Settings.PrintMargin = 0;
        State.Settings.DoubleSided = 0;
    }
    // The rulings database of the data folder, opened as the program opens it.
    void rulings(const std::vector<std::pair<QString, QVariant>>& rows)
    {
        QDir(State.AppDir).mkpath(QStringLiteral("data"));
        const QString path = State.AppDir + QStringLiteral("data/Rulings.Dat");
        CreateRulingsDB(path);
        DatabasePtr db = OpenDatabase(path);
        for (const auto& [name, text] : rows)
            db->Execute(QStringLiteral("INSERT INTO Rulings (Name, Rulings) VALUES (?, ?)"), {name, text});
        db->Close();
        (void)OpenRulingsDB(State);
        ASSERT_TRUE(State.Slots.RulingsTable);
    }
    QString deck(const QStringList& names)
    {
        std::vector<CardRow> rows;
        for (const QString& n : names)
            rows.push_back({{"Name", n}, {"Edition", "4E"}, {"Qty", 1}});
        return load(DatabaseKind::Deck, rows, 1, QStringLiteral("deck.mdb"));
    }
    QStringList fileLines(const QString& path) const
    {
        return QString::fromUtf8(qvtest::readFile(path)).split(QStringLiteral("\r\n"));
    }
    // The next chooser's answer.
    void choose(const QString& path) { Questions.Files.push_back(FileChoice{path, Outcome::Finished()}); }
    Outcome print() { return PrintRulings(State, Questions); }
};

} // namespace

// The text file: one entry per base name in name order, the rulings wrapped
// at 70 characters from column 10, "(none)" for a card without rulings or
// with an empty (Null) ruling; appended to what the file holds.
TEST(RulingsReport, TextFileLayout)
{
    RulingsEnv env;
    const QString longRuling = QStringLiteral(
        "When it comes into play, choose a colour. The choice stays until it leaves play.\r\nA second line.");
    env.rulings({{"Shock", longRuling}, {"Plains", QVariant()}, {"Pla", "Not this one."}});
    const QString source = env.deck({"Shock", "Plains (1)", "Plains", "Plains (2)", "B.F.M. (Big Furry Monster)", "Zap"});
    const QString out = env.file("rulings.txt");
    qvtest::writeFile(out, "before\r\n");
    env.choose(source);
    env.Questions.Printers.push_back(PrinterDialogAnswer{false, true, nullptr});
    env.choose(out);
    const Outcome printed = env.print();
    EXPECT_FALSE(printed.ToTell()) << printed.Reason.toStdString();
    EXPECT_TRUE(env.Ui.Messages.empty());
    ASSERT_EQ(env.Questions.Choosers.size(), 2u);
    EXPECT_EQ(env.Questions.Choosers[0].Title, "Print Rulings for which database");
    ASSERT_FALSE(env.Questions.PrinterRequests.empty());
    EXPECT_EQ(env.Questions.PrinterRequests.back().Title, "Print Rulings");
    EXPECT_EQ(env.Questions.Choosers[1].FileName, "rulings.txt");
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
    const QString pad(9, QLatin1Char(' '));
    const QStringList expected{
        "before",
        "",
        "Card Rulings",
        "",
        "B.F.M. (Big Furry Monster)",
        pad + "(none)",
        "",
        "Plains",
        pad + "(none)",
        "",
        "Shock",
        pad + "When it comes into play, choose a colour. The choice stays until it",
        pad + "leaves play.",
        pad + "A second line.",
        "",
        "Zap",
        pad + "(none)",
        "",
        "",
    };
    EXPECT_EQ(env.fileLines(out), expected);
}

// An empty Cards table prints an empty report: the title and the headings,
// no error.
TEST(RulingsReport, EmptyTablePrintsAnEmptyReport)
{
    RulingsEnv env;
    env.rulings({});
    const QString source = env.deck({});
    auto printer = std::make_shared<RecordingPrinter>();
    env.choose(source);
    env.Questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    const Outcome printed = env.print();
    EXPECT_FALSE(printed.ToTell()) << printed.Reason.toStdString();
    EXPECT_TRUE(printer->Ended());
    EXPECT_EQ(printer->TextLines(1).value(0).trimmed(), "Card Rulings");
    const auto cells = printer->ItemsOf(Kind::DrawText);
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0].Text, "Name");
    EXPECT_EQ(cells[1].Text, "Rulings");
    EXPECT_TRUE(cells[1].Underline);
}

// Page flow: an entry that does not fit the rest of the page starts a new
// one; an entry taller than a whole page continues on the next pages, each
// piece inside its page, the name beside the first; headings on every page;
// the margin on odd pages only with double-sided printing.
TEST(RulingsReport, PageFlowOnThePrinter)
{
    RulingsEnv env;
    env.State.Settings.PrintMargin = -1;
    env.State.Settings.DoubleSided = -1;
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString huge = words.join(QLatin1Char(' '));
    QStringList mids;
    for (int i = 0; i < 50; ++i)
        mids << QStringLiteral("line %1").arg(i);
    env.rulings({{"Alpha", "Short."}, {"Beta", mids.join("\r\n")}, {"Gamma", huge}, {"Delta", "After."}});
    const QString source = env.deck({"Alpha", "Beta", "Delta", "Gamma", "Omega"});
    auto printer = std::make_shared<RecordingPrinter>();
    env.choose(source);
    env.Questions.Printers.push_back(PrinterDialogAnswer{false, false, printer});
    const Outcome printed = env.print();
    ASSERT_FALSE(printed.ToTell()) << printed.Reason.toStdString();
    EXPECT_TRUE(printer->Ended());

    const int margin = 119;      // round(120 * 2400 / 2415)
    const int nameWidth = 348;   // round(350 F)
    QMap<QString, QList<RecordingPrinter::Item>> byName;
    QList<RecordingPrinter::Item> rulingCells, headingCells;
    for (const auto& it : printer->ItemsOf(Kind::DrawText)) {
        if (it.Underline)
            headingCells << it;
        else if (it.Rect.x() == margin || it.Rect.x() == 0)
            byName[it.Text] << it;
        else
            rulingCells << it;
    }
    ASSERT_EQ(byName["Alpha"].size(), 1);
    ASSERT_EQ(byName["Gamma"].size(), 1);
    EXPECT_EQ(byName["Alpha"][0].Page, 1);
    const int gammaPage = byName["Gamma"][0].Page;
    // Gamma's pieces: on consecutive pages, inside the page, together the whole text.
    QStringList pieces;
    int lastPage = 0;
    for (const auto& it : rulingCells) {
        if (!it.Text.startsWith("w"))
            continue;
        EXPECT_EQ(it.Page, lastPage == 0 ? gammaPage : lastPage + 1);
        lastPage = it.Page;
        const int h = int(printer->WrapLines(it.Text, it.Rect.width(), true).size()) * printer->LineHeight;
        EXPECT_LE(it.Rect.y() + h, printer->ScaleHeight());
        pieces << it.Text;
    }
    EXPECT_GE(pieces.size(), 2);
    EXPECT_EQ(pieces.join(QLatin1Char(' ')), huge);
    // Omega (no rulings) follows Gamma's last piece on that page.
    ASSERT_EQ(byName["Omega"].size(), 1);
    EXPECT_EQ(byName["Omega"][0].Page, lastPage);
    // Headings on every page; the margin on odd pages only.
    const int pages = printer->Page();
    EXPECT_EQ(headingCells.size(), 2 * pages);
    for (const auto& it : headingCells) {
        if (it.Text == "Name") {
            EXPECT_EQ(it.Rect.x(), it.Page % 2 == 1 ? margin : 0) << it.Page;
        }
    }
    EXPECT_EQ(rulingCells[0].Rect.x(), margin + nameWidth);
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
}

// Cancel in the printer dialog or the database chooser: nothing happens.
TEST(RulingsReport, CancelledDialogsDoNothing)
{
    RulingsEnv env;
    env.rulings({});
    EXPECT_TRUE(env.print().Cancelled()); // no database chosen
    EXPECT_TRUE(env.Questions.PrinterRequests.empty());
    env.choose(env.deck({"Shock"}));
    EXPECT_TRUE(env.print().Cancelled()); // printer dialog cancelled
    EXPECT_EQ(env.Questions.PrinterRequests.size(), 1u);
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
}
