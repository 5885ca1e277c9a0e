/*
 * Runs two print commands of the File menu end to end through a real main window: the trade list
 * into a PDF file and the rulings into a text file. Each test wires the commands, then queues the
 * answers to the coming dialogs, and only then triggers the menu item, because the command takes
 * those answers while it runs. The results are read back from the written file and from what the
 * fixture recorded.
 */
#include "support/modal_answer.h"
#include "mainwin/mainwin_fixture.h"
#include "platform/print/qt_printer.h"
#include "print/ui/trade_list_wiring.h"
#include "support/pdf_pages.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers the next modal dialog once it is shown.
void answerModal(std::function<void(QWidget*)> answer)
{
    // The callback is captured by copy because it runs after this function has returned.
    qvtest::answerNextModal([answer](QWidget& w) { answer(&w); });
}

} // namespace

// File, Print, Trade List: enabled with a default inventory; the filter
// dialog in trade-list mode, then the list printed to a PDF file by the real
// printer.
TEST(TradeListCommand, MenuItemPrintsToPdf)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectTradeListAndRulings(*w.main);
    QAction* item = w.main->MenuItem("mnuPrintTradeList");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());

    qvtest::CardFileBuilder b(env.file("inv.mdb"));
    b.Create([&](const QString& p) { CreateInventoryDB(p); })
        .Defaults({{"Qty", 1}, {"Buy", 0}, {"Sell", 0}, {"Value", 0}, {"Used", 0}, {"Seq", 0}, {"PrintFormat", "NF"}});
    // Names are padded to three digits, and the flags alternate: row 0 has Buy 1 and Sell 0, row 1
    // the reverse. 200 rows are enough to need a second page.
    for (int i = 0; i < 200; ++i)
        b.Row({{"Name", QStringLiteral("Card %1").arg(i, 3, 10, QLatin1Char('0'))}, {"Edition", "4E"},
               {"Sell", i % 2}, {"Buy", (i + 1) % 2}});
    env.st.Slots.DefaultInventoryPath = b.Build();
    env.st.Settings.TradeListBuySell = 3;
    // The item was disabled above; the new inventory path shows in it after this call.
    w.main->UpdateTradeListItem();
    ASSERT_TRUE(item->isEnabled());

    const QString pdf = env.file("trade.pdf");
    std::shared_ptr<QtPrinter> printer = QtPrinter::ForPdf(pdf);
    env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, printer});
    env.ui.Messages.clear();
    bool filterShown = false;
    // Set up before the trigger, since a modal dialog would otherwise wait there for an answer.
    answerModal([&](QWidget* dialog) {
        filterShown = dialog->objectName() == "FiltersForm";
        EXPECT_EQ(dialog->windowTitle(), "Choose Tradelist Edition & Sort order");
        QTest::mouseClick(dialog->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    });
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(filterShown);
    // Messages[0] is evaluated only when the check fails, so an empty list is not indexed.
    EXPECT_TRUE(env.ui.Messages.empty()) << env.ui.Messages[0].Prompt.toStdString();
    EXPECT_EQ(env.ui.LastPrinterRequest.Title, "Print Trade List");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_GE(printer->Page(), 2);
    // The printer's own page count must match the pages in the finished file.
    EXPECT_EQ(qvtest::PdfPageCount(qvtest::readFile(pdf)), printer->Page());
    EXPECT_FALSE(env.ui.Box.IsLoaded());
}

// File, Print, Rulings: enabled; a database's rulings into a text file.
TEST(RulingsCommand, MenuItemWritesTheReport)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectTradeListAndRulings(*w.main);
    QAction* item = w.main->MenuItem("mnuPrintRulings");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    const QString deck = mwtest::makeDeck(env.st, env.file("deck.mdb"), {{"Shock", "TE", 4}});
    const QString out = env.file("rulings.txt");
    env.ui.OpenFileAnswers.push_back(deck);
    // No printer and the second flag set: the report goes to the path queued for the save dialog.
    env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, true, nullptr});
    env.ui.SaveFileAnswers.push_back(out);
    env.ui.Messages.clear();
    item->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(env.ui.Messages.empty()) << env.ui.Messages[0].Prompt.toStdString();
    const QString text = QString::fromUtf8(qvtest::readFile(out));
    // Only the start is compared; the text below the card's name is left open.
    EXPECT_TRUE(text.startsWith("\r\nCard Rulings\r\n\r\nShock\r\n")) << text.toStdString();
}
