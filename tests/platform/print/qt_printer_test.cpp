#include "platform/print/qt_printer.h"
#include "platform/ui/qt_ui_services.h"
#include "support/pdf_pages.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <cmath>
#include <memory>
#include <vector>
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
    // Text height follows the font set at the time of the call, so it is kept here before the size
    // changes.
    const double big = p->TextHeight();
    p->SetFontSize(8);
    EXPECT_GT(big, p->TextHeight());
    // Text measured in the printer's own metrics: a wrapped cell grows.
    const QRect cell(0, 0, int(p->TextWidth(QStringLiteral("aaaa bbbb"))), 20000);
    // The cell is about as wide as two of the words. One word takes one line and five take at
    // least three, so the second height must be more than twice the first.
    const int one = p->DrawText(cell, QStringLiteral("aaaa"), drawtext::CalcRect | drawtext::WordBreak);
    const int three = p->DrawText(cell, QStringLiteral("aaaa bbbb cccc dddd eeee"), drawtext::CalcRect | drawtext::WordBreak);
    EXPECT_GT(three, 2 * one);

    p->WriteLine(QStringLiteral("Page one"));
    p->FillRect(QRect(0, int(p->CurrentY()), p->ScaleWidth(), 10), Qt::black);
    p->NewPage();
    p->WriteLine(QStringLiteral("Page two"));
    EXPECT_EQ(p->Page(), 2);
    // Two pages are drawn by now, yet nothing may show at the target path before EndDoc.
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
        // After KillDoc the printer goes away without EndDoc, so the old file must not have been
        // touched by the drawing either.
        p->KillDoc();
    }
    {
        // A printer destroyed with its document open drops it too.
        auto p = QtPrinter::ForPdf(path);
        p->WriteLine(QStringLiteral("dropped"));
    }
    EXPECT_EQ(qvtest::readFile(path), QByteArray("earlier"));
    // The listing also catches a temporary file left beside the target by either of the two
    // dropped documents.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.pdf"});
}

TEST(QtPrinter, PrintDialogOffersTheSelectionAndATextFile)
{
    QPrinter printer(QPrinter::HighResolution);
    PrinterDialogRequest request;
    request.Title = QStringLiteral("Print User Deck");
    // The request only presets the choice; AnswerOf reads it back from the dialog's state, without
    // the dialog being shown.
    request.SelectionChosen = true;
    auto dialog = QtUiServices::BuildPrintDialog(printer, request, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Print User Deck"));
    EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_TRUE(QtUiServices::AnswerOf(*dialog).Selection);
    EXPECT_FALSE(QtUiServices::AnswerOf(*dialog).PrintToFile);
    // The check box is found by its object name, so that name must stay the same as in
    // BuildPrintDialog.
    auto* toText = dialog->findChild<QCheckBox*>(QStringLiteral("PrintToTextFile"));
    ASSERT_NE(toText, nullptr);
    toText->setChecked(true);
    EXPECT_TRUE(QtUiServices::AnswerOf(*dialog).PrintToFile);

    // The selection may still be offered here, but it is not preset. A second QPrinter keeps the
    // first dialog's settings out of this one.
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
    // NoSelection wins over SelectionChosen: the choice is neither offered nor answered.
    request.SelectionChosen = true;
    request.NoSelection = true;
    request.NoPrintToFile = true;
    auto dialog = QtUiServices::BuildPrintDialog(printer, request, nullptr);
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(QtUiServices::AnswerOf(*dialog).Selection);
    // With NoPrintToFile the check box is not made at all, rather than hidden or disabled.
    EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("PrintToTextFile")), nullptr);
}

// A job for a printer queue: drawn with the queue's paper and resolution,
// spooled as a PDF, handed on with the dialog's copies, sides and colour;
// the queue's refusal is the printout's failure, and no spool file stays.
TEST(QtPrinter, JobForAPrinterQueue)
{
    // Stands in for the printer queue. It keeps each job, and an empty Refusal means that the job
    // is accepted.
    struct Queue : PrintJobSubmitter {
        QString Refusal;
        std::vector<PrintJob> Jobs;
        int Pages = 0;
        bool Submit(const PrintJob& job, QString& error) override
        {
            Jobs.push_back(job);
            // The spooled file is there only while Submit runs, so its pages have to be counted
            // here; after EndDoc the test finds it gone.
            Pages = qvtest::PdfPageCount(qvtest::readFile(job.File));
            error = Refusal;
            return Refusal.isEmpty();
        }
    };
    QPrinter chosen(QPrinter::HighResolution);
    chosen.setPageSize(QPageSize(QPageSize::A4));
    chosen.setPageOrientation(QPageLayout::Landscape);
    chosen.setCopyCount(3);
    chosen.setDuplex(QPrinter::DuplexLongSide);
    chosen.setColorMode(QPrinter::GrayScale);
    chosen.setDocName(QStringLiteral("Print Trade List"));
    // The expected width is the printable area in pixels at the chosen printer's own resolution,
    // which shows that its paper and margins were carried over.
    const int width = chosen.pageLayout().paintRectPixels(chosen.resolution()).width();

    auto queue = std::make_shared<Queue>();
    // The queue is shared, so the test can look into it after the printer has handed over the job.
    auto p = QtPrinter::ForJob(chosen, queue);
    EXPECT_EQ(p->PaperSize(), papersize::A4);
    EXPECT_EQ(p->Orientation(), Printer::PageOrientation::Landscape);
    EXPECT_EQ(p->ScaleWidth(), width);
    p->WriteLine(QStringLiteral("Page one"));
    p->NewPage();
    p->WriteLine(QStringLiteral("Page two"));
    ASSERT_TRUE(p->EndDoc()) << p->ErrorString().toStdString();
    ASSERT_EQ(queue->Jobs.size(), 1u);
    // This refers into the vector. The refused job further down is appended to it and may move its
    // elements, so job and the lambda that captures it must not be used after that.
    const PrintJob& job = queue->Jobs[0];
    EXPECT_EQ(job.Title, "Print Trade List");
    EXPECT_EQ(queue->Pages, 2);
    EXPECT_FALSE(QFile::exists(job.File));
    // A name that is not in the list gives an empty value, so the comparison below fails with a
    // readable message.
    auto option = [&job](const char* name) {
        for (const auto& [n, v] : job.Options)
            if (n == name)
                return v;
        return QByteArray();
    };
    EXPECT_EQ(option("copies"), "3");
    // (A printer without duplex keeps one side.)
    EXPECT_EQ(option("sides"), chosen.duplex() == QPrinter::DuplexLongSide ? "two-sided-long-edge" : "one-sided");
    EXPECT_EQ(option("print-color-mode"), "monochrome");

    // From here on the same queue turns jobs down. Its message must reach ErrorString unchanged.
    queue->Refusal = QStringLiteral("The printer Desk did not accept the printout: queue stopped");
    auto refused = QtPrinter::ForJob(chosen, queue);
    refused->WriteLine(QStringLiteral("lost"));
    EXPECT_FALSE(refused->EndDoc());
    EXPECT_EQ(refused->ErrorString(), queue->Refusal);
    // Submit stores the job before it refuses, so the last entry is the refused one, and its spool
    // file must be gone too.
    EXPECT_FALSE(QFile::exists(queue->Jobs.back().File));
}

// A rich-text document holds in a rectangle when the glyphs of its last line
// with text do: empty paragraphs after the text (in a larger size) and the
// space under the last line take nothing from the paper. The observer hears
// of each line with text.
TEST(QtPrinter, ADocumentHoldsWhenItsTextDoes)
{
    qvtest::TempDir dir;
    auto p = QtPrinter::ForPdf(dir.file(QStringLiteral("doc.pdf")));
    std::vector<QtPrinter::DrawnText> lines;
    p->SetTextObserver([&lines](const QtPrinter::DrawnText& t) { lines.push_back(t); });
    // Each pass gets a new document, so a layout made for one rectangle cannot affect the next.
    auto document = [] {
        auto d = std::make_unique<QTextDocument>();
        d->setHtml(QStringLiteral("<p style=\"font-size:8pt\">Our own rules text.</p>"
                                  "<p style=\"font-size:8pt\">Its second line.</p>"
                                  "<p style=\"font-size:24pt\"></p><p style=\"font-size:24pt\"></p>"));
        return d;
    };
    // Where the text ends, drawn into a tall box.
    auto tall = document();
    // The box starts at 0 and is far taller than the text, so the bottom of the last line is also
    // the height the text needs.
    ASSERT_TRUE(p->DrawDocument(*tall, QRect(0, 0, 4000, 20000)));
    // Four paragraphs, but only the two with text are reported.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Text, "Its second line.");
    // Rounded up to a whole pixel, as the rectangles below take whole numbers.
    const int textBottom = int(std::ceil(lines[1].Extent.bottom()));
    // Makes sure the empty paragraphs really add height. Without that, a check of the whole
    // document's height would pass the cases below as well.
    ASSERT_GT(tall->size().height(), textBottom + 100); // the empty paragraphs
    // If the text ended at 300, the heights would be 302, which holds the text though not the
    // empty paragraphs, and 280, which cuts into the last line.
    for (int height : {textBottom + 2, textBottom - 20}) {
        const bool holds = height > textBottom;
        auto d = document();
        // The rectangle now starts at 5000, so the result must depend on its height and not on its
        // place on the page. Measuring and drawing have to give the same answer.
        EXPECT_EQ(p->DocumentFits(*d, QRect(0, 5000, 4000, height)), holds) << height;
        EXPECT_EQ(p->DrawDocument(*d, QRect(0, 5000, 4000, height)), holds) << height;
    }
    EXPECT_TRUE(p->EndDoc());
}

