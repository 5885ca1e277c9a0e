#include "platform/print/qt_printer.h"
#include "platform/ui/qt_ui_services.h"
#include "support/pdf_pages.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <gtest/gtest.h>

TEST(QtPrinter, WritesAPdfWithItsPagesOnlyAtEndDoc)
{
    qvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("list.pdf"));
    auto p = QtPrinter::ForPdf(path);
    EXPECT_EQ(p->PaperSize(), papersize::Letter);
    EXPECT_GT(p->ScaleWidth(), 0);
    EXPECT_GT(p->ScaleHeight(), p->ScaleWidth());
    p->SetFontName(QStringLiteral("Arial"));
    p->SetFontSize(14);
    const double big = p->TextHeight();
    p->SetFontSize(8);
    EXPECT_GT(big, p->TextHeight());
    // Text measured in the printer's own metrics: a wrapped cell grows.
    const QRect cell(0, 0, int(p->TextWidth(QStringLiteral("aaaa bbbb"))), 20000);
    const int one = p->DrawText(cell, QStringLiteral("aaaa"), drawtext::CalcRect | drawtext::WordBreak);
    const int three = p->DrawText(cell, QStringLiteral("aaaa bbbb cccc dddd eeee"), drawtext::CalcRect | drawtext::WordBreak);
    EXPECT_GT(three, 2 * one);

    p->WriteLine(QStringLiteral("Page one"));
    p->FillRect(QRect(0, int(p->CurrentY()), p->ScaleWidth(), 10), Qt::black);
    p->NewPage();
    p->WriteLine(QStringLiteral("Page two"));
    EXPECT_EQ(p->Page(), 2);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(p->EndDoc()) << p->ErrorString().toStdString();
    EXPECT_EQ(qvtest::PdfPageCount(qvtest::readFile(path)), 2);
}

TEST(QtPrinter, KillDocLeavesAnEarlierFileAsItWas)
{
    qvtest::TempDir dir;
    const QString path = dir.file(QStringLiteral("list.pdf"));
    qvtest::writeFile(path, "earlier");
    {
        auto p = QtPrinter::ForPdf(path);
        p->WriteLine(QStringLiteral("dropped"));
        p->KillDoc();
    }
    {
        // A printer destroyed with its document open drops it too.
        auto p = QtPrinter::ForPdf(path);
        p->WriteLine(QStringLiteral("dropped"));
    }
    EXPECT_EQ(qvtest::readFile(path), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.pdf"});
}

TEST(QtPrinter, PrintDialogOffersTheSelectionAndATextFile)
{
    QPrinter printer(QPrinter::HighResolution);
    PrinterDialogRequest request;
    request.Title = QStringLiteral("Print User Deck");
    request.SelectionChosen = true;
    auto dialog = QtUiServices::BuildPrintDialog(printer, request, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Print User Deck"));
    EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_TRUE(QtUiServices::AnswerOf(*dialog).Selection);
    EXPECT_FALSE(QtUiServices::AnswerOf(*dialog).PrintToFile);
    auto* toText = dialog->findChild<QCheckBox*>(QStringLiteral("PrintToTextFile"));
    ASSERT_NE(toText, nullptr);
    toText->setChecked(true);
    EXPECT_TRUE(QtUiServices::AnswerOf(*dialog).PrintToFile);

    request.SelectionChosen = false;
    QPrinter other(QPrinter::HighResolution);
    auto plain = QtUiServices::BuildPrintDialog(other, request, nullptr);
    EXPECT_FALSE(QtUiServices::AnswerOf(*plain).Selection);
}

TEST(QtPrinter, PrintDialogForAPrinterOnly)
{
    QPrinter printer(QPrinter::HighResolution);
    PrinterDialogRequest request;
    request.Title = QStringLiteral("Print a Proxy");
    request.SelectionChosen = true;
    request.NoSelection = true;
    request.NoPrintToFile = true;
    auto dialog = QtUiServices::BuildPrintDialog(printer, request, nullptr);
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(QtUiServices::AnswerOf(*dialog).Selection);
    EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("PrintToTextFile")), nullptr);
}
