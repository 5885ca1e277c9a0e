/*
 * Drives the print chooser, the print format dialog and the statistics and print commands through
 * their widgets, with clicks and keys. A modal dialog holds up the call that opens it, so a test
 * queues its answer first and only then opens the dialog. The command tests build an environment
 * and a main window on it, connect the feature under test, load card files into the grids and
 * trigger a button or menu item. They then check the recorded messages, the forms or the printed
 * pages.
 */
#include "support/modal_answer.h"
#include "support/pane_numbers.h"
#include "analysis/ui/stats_form.h"
#include "analysis/ui/statistics_wiring.h"
#include "app/first_start.h"
#include "mainwin/mainwin_fixture.h"
#include "platform/print/qt_printer.h"
#include "platform/print/recording_printer.h"
#include "print/ui/choose_form.h"
#include "print/ui/print_format_dialog.h"
#include "print/ui/print_wiring.h"
#include "support/pdf_pages.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the next modal dialog once it is shown.
void answerModal(std::function<void(QWidget*)> answer)
{
    // The answer is captured by value because it runs after this function has returned.
    qvtest::answerNextModal([answer](QWidget& w) { answer(&w); });
}

// Finds the action by its key in the grid's pane, then clicks the widget the toolbar made for it,
// so the button itself is tested and not just the action. A failed ASSERT leaves only this helper;
// the calling test runs on.
void clickToolbarButton(Main& main, int grid, const QString& key)
{
    QAction* a = PaneOfGrid(main, grid).Button(key);
    ASSERT_NE(a, nullptr);
    QWidget* button = PaneOfGrid(main, grid).Toolbar()->widgetForAction(a);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

} // namespace

TEST(ChooseForm, AnswersByMode)
{
    {
        ChooseForm f(PrintWhich);
        EXPECT_EQ(f.ChooseCaption()->text(), "Print which databases:");
        // The test never shows the form, so isVisible would be false for every child. isHidden is
        // true only for what was hidden explicitly.
        EXPECT_FALSE(f.Check3D1()->isHidden());
        EXPECT_TRUE(f.Option3D1()->isHidden());
        f.OK_Click();
        EXPECT_EQ(f.ChooseMode(), 0); // nothing ticked
    }
    {
        ChooseForm f(UpdateWhich);
        EXPECT_EQ(f.ChooseCaption()->text(), "Update which databases:");
        f.Check3D1()->setChecked(true);
        f.Check3D2()->setChecked(true);
        f.OK_Click();
        // The ticks add up: the second box alone answers 2, as the Ask call below shows, and both
        // together answer 3.
        EXPECT_EQ(f.ChooseMode(), 3);
    }
    {
        ChooseForm f(CreateKind);
        EXPECT_EQ(f.ChooseCaption()->text(), "Create what kind of database:");
        EXPECT_TRUE(f.Check3D1()->isHidden());
        f.Option3D2()->setChecked(true);
        f.OK_Click();
        // Here the answer is the number of the chosen option, not a sum.
        EXPECT_EQ(f.ChooseMode(), 2);
    }
    // Through the window: the bottom box, then OK; Esc answers 0.
    answerModal([](QWidget* w) {
        w->findChild<QCheckBox*>("Check3D2")->setChecked(true);
        QTest::mouseClick(w->findChild<QPushButton*>("OK"), Qt::LeftButton);
    });
    EXPECT_EQ(ChooseForm::Ask(PrintWhich), 2);
    answerModal([](QWidget* w) {
        // The box is ticked before Esc so that the 0 proves the tick was dropped. A caller gets
        // the same 0 for Esc as for OK with nothing ticked.
        w->findChild<QCheckBox*>("Check3D1")->setChecked(true);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(ChooseForm::Ask(PrintWhich), 0);
}

TEST(PrintFormatDialog, ShowsTheRequestAndAnswersOnOK)
{
    {
        PrintFormat dialog(PrintFormatRequest{"MtG Deck - deck.mdb", 2});
        EXPECT_EQ(dialog.windowTitle(), "Choose Print Format");
        // The request counts formats from 1 and the option buttons count from 0, so format 2
        // checks option 1.
        EXPECT_TRUE(dialog.FormatOption(1)->isChecked());
        EXPECT_EQ(dialog.TitleBox()->text(), "MtG Deck - deck.mdb");
        EXPECT_EQ(dialog.TitleBox()->maxLength(), 80);
    }
    {
        PrintFormat dialog(PrintFormatRequest{"x", 0});
        // A request of 0 lies below the first format and falls to the first option.
        EXPECT_TRUE(dialog.FormatOption(0)->isChecked());
    }
    // The built-in format and a typed title: Enter in the title presses
    // OK, the default button.
    answerModal([](QWidget* w) {
        EXPECT_TRUE(w->findChild<QPushButton*>("OK_Button")->isDefault());
        w->findChild<QRadioButton*>("FormatOption0")->setChecked(true);
        auto* title = w->findChild<QLineEdit*>("TitleBox");
        title->setFocus();
        // Without the selection the typed text would join the title already in the box instead of
        // replacing it.
        title->selectAll();
        QTest::keyClicks(title, "Friday deck");
        QTest::keyClick(title, Qt::Key_Return);
    });
    const auto answer = PrintFormat::Ask(PrintFormatRequest{"MtG Deck - deck.mdb", 2});
    ASSERT_TRUE(answer.has_value());
    // Option 0 comes back as format 1, in the same numbering as the request.
    EXPECT_EQ(answer->UseFormat, 1);
    EXPECT_EQ(answer->Title, "Friday deck");
    // OK pressed by its button too.
    answerModal([](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>("OK_Button"), Qt::LeftButton); });
    ASSERT_TRUE(PrintFormat::Ask(PrintFormatRequest{"t", 2}).has_value());
    // Esc cancels.
    answerModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_FALSE(PrintFormat::Ask(PrintFormatRequest{"t", 1}).has_value());
}

// The Statistics button of a grid holding a deck shows the report's panes.
TEST(StatisticsCommand, ButtonShowsThePanes)
{
    mwtest::Env env;
    // The window is built on env, so it is declared after it and destroyed before it.
    mwtest::Window w(env);
    ConnectStatistics(*w.main);
    w.load(1, mwtest::makeDeck(env.st, env.file("deck.mdb"), {{"Shock", "TE", 4}, {"Forest", "TE", 10, 2}}));
    // Drops whatever loading may have recorded, so that the checks below see only the command's
    // own messages.
    env.ui.Messages.clear();
    clickToolbarButton(*w.main, 1, "Statistics");
    StatsForm* form = OpenStatsForm(*w.main);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    // 12 is 4 + 10 - 2: the Forest row's last value is taken off its quantity.
    EXPECT_TRUE(form->rtbstats()->toPlainText().contains("12 Cards"));
    EXPECT_TRUE(form->rtbstats()->toPlainText().contains("Mana Advice"));
    EXPECT_TRUE(form->rtbtype()->toPlainText().contains("Land(s)"));
    EXPECT_TRUE(form->rtbrarity()->toPlainText().contains("Non-Foil(s)"));
    EXPECT_TRUE(env.ui.Messages.empty());
    // Pressed again: one window, not two.
    clickToolbarButton(*w.main, 1, "Statistics");
    QApplication::processEvents();
    // Counts the forms under the main window, which would be 2 if the second press had built a new
    // one.
    EXPECT_EQ(w.main->findChildren<StatsForm*>("StatsForm").size(), 1);
    // An empty grid: the message, no report.
    clickToolbarButton(*w.main, 2, "Statistics");
    ASSERT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_EQ(env.ui.Messages[0].Prompt, "No card list defined");
}

// A saved query leaves 2 of 3 rows: the count label follows, no window opens.
TEST(StatisticsCommand, SavedQueryRecountsTheGrid)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectStatistics(*w.main);
    w.load(1, mwtest::makeDeck(env.st, env.file("deck.mdb"), {{"Shock", "TE", 4}, {"Shock", "AL", 3}, {"Forest", "TE", 10}}));
    EXPECT_EQ(w.label(1).trimmed(), "17 Cards + 0 SB");
    env.st.Settings.QueryCount = 1;
    env.st.QueryName[0] = "Shocks";
    env.st.QueryText[0] = "SELECT * FROM Cards WHERE Name = \"Shock\" ORDER BY Name";
    // The menu is built from the settings, so the query's count, name and text must be in place
    // first. Query 0 becomes the item mnuSQL0.
    w.main->SetQueryMenu();
    w.main->ActivateGrid(PaneOfGrid(*w.main, 1));
    env.ui.Messages.clear();
    w.main->MenuItem("mnuSQL0")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(env.ui.Messages.empty());
    EXPECT_EQ(w.grid(1)->Rows(), 2);
    // The two Shock rows remain, 4 + 3 = 7; the 10 Forests are gone from the count.
    EXPECT_EQ(w.label(1).trimmed(), "7 Cards + 0 SB");
    EXPECT_EQ(OpenStatsForm(*w.main), nullptr);
}

// The sample master list printed through the Print button to a PDF file by
// the real printer: the file has the pages the printer began.
TEST(PrintCommand, SampleMasterListAsPdf)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectPrinting(*w.main);
    const QString sample = ResolveShippedData().DatabaseFolder + "/master.mdb";
    ASSERT_TRUE(QFile::exists(sample));
    // The window opens a copy, so the shipped sample is not touched by the test.
    const QString master = env.file("master.mdb");
    ASSERT_TRUE(QFile::copy(sample, master));
    w.load(1, master);
    ASSERT_GT(w.grid(1)->Rows(), 100);
    env.ui.Messages.clear();

    const QString pdf = env.file("list.pdf");
    // The test keeps its own pointer to the printer so that it can ask for the page number after
    // the run.
    std::shared_ptr<QtPrinter> printer = QtPrinter::ForPdf(pdf);
    env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, printer});
    answerModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("TitleBox")->text(), "Quorvane Master MtG Card List");
        QTest::mouseClick(dialog->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    });
    clickToolbarButton(*w.main, 1, "Print");
    EXPECT_EQ(env.ui.LastPrinterRequest.Title, "Print Master Card List");
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // message to show.
    EXPECT_TRUE(env.ui.Messages.empty()) << env.ui.Messages[0].Prompt.toStdString();
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_GT(printer->Page(), 5);
    // Compares two separate counts: the pages found in the finished file and the last page the
    // printer began.
    EXPECT_EQ(qvtest::PdfPageCount(qvtest::readFile(pdf)), printer->Page());
    EXPECT_FALSE(env.ui.Box.IsLoaded());
}

// File, Print, Card List: the chosen grids print one after the other.
TEST(PrintCommand, MenuPrintsTheChosenGrids)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectPrinting(*w.main);
    QAction* item = w.main->MenuItem("mnuPrint");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+P"));
    w.load(1, mwtest::makeDeck(env.st, env.file("deck.mdb"), {{"Shock", "TE", 4}}));
    w.load(2, mwtest::makeInventory(env.st, env.file("inv.mdb"), {{"Forest", "TE", 7}}));
    env.ui.Messages.clear();
    auto top = std::make_shared<RecordingPrinter>();
    auto bottom = std::make_shared<RecordingPrinter>();
    // Printer answers are used in the order they are queued: the first goes to grid 1, the second
    // to grid 2.
    env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, top});
    env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, bottom});
    answerModal([](QWidget* chooser) {
        chooser->findChild<QCheckBox*>("Check3D1")->setChecked(true);
        chooser->findChild<QCheckBox*>("Check3D2")->setChecked(true);
        // Queued before the chooser's OK is clicked, because the first format dialog opens once
        // the chooser has closed.
        answerModal([](QWidget* format) {
            QTest::mouseClick(format->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
            // The click only ends the first format dialog's event loop. Printing goes on after
            // this answer returns, so the next answer is in place before the second dialog opens.
            answerModal([](QWidget* format2) {
                QTest::mouseClick(format2->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
            });
        });
        QTest::mouseClick(chooser->findChild<QPushButton*>("OK"), Qt::LeftButton);
    });
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(env.ui.Messages.empty());
    EXPECT_TRUE(top->Ended());
    EXPECT_TRUE(bottom->Ended());
    // value(0) gives an empty string if the page has no lines, so the check fails instead of
    // reading out of range.
    EXPECT_EQ(top->TextLines(1).value(0), "MtG Deck - deck.mdb");
    EXPECT_EQ(bottom->TextLines(1).value(0), "MtG Inventory List - inv.mdb");
}
