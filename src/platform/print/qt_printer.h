#pragma once

#include "platform/print/print_job.h"
#include "platform/print/printer.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QTextLayout;

// The Printer over a QPrinter: a real printer as the system print dialog set
// it up, or a PDF file. Metrics are the printer's own (its resolution and
// printable area), so text measured here fits where it is drawn.
//
// PDF output is written to a file of its own beside the target (made as any
// new file of the user, so the PDF gets the mode the user's new files get)
// and takes the target's place at EndDoc; KillDoc (or destroying the printer
// with the document open) drops it, so a cancelled printout leaves no file
// behind.
//
// A printer queue of the system is reached through a PrintJobSubmitter
// (ForJob): the pages are spooled as a PDF file with the queue's paper and
// resolution and handed to the printing system at EndDoc, whose refusal is
// the printout's failure.
//
// It can also paint pages into pictures (ForImages): a Letter page at a
// given resolution, the whole page printable, written as image files at
// EndDoc (a preview of what a printer gets).
class QtPrinter : public Printer {
public:
    // Takes a printer that a print dialog has set up (its output file, when it
    // has one, is handled as above).
    explicit QtPrinter(std::unique_ptr<QPrinter> printer);
    ~QtPrinter() override;

    // A printer that writes the PDF file `path` (Letter paper unless set otherwise).
    static std::unique_ptr<QtPrinter> ForPdf(const QString& path);
    // A printer that paints Letter pages of `dpi` pixels per inch into
    // pictures and writes them at EndDoc: page 1 to `path` (its suffix gives
    // the format, such as ".png"), page n to the same name with "-n" before
    // the suffix.
    static std::unique_ptr<QtPrinter> ForImages(const QString& path, int dpi);
    // A printer for the queue `chosen` was set up for (by the print dialog):
    // same paper, margins, orientation and resolution; copies, sides, colour
    // and the queue's own options go with the job. EndDoc hands the spooled
    // pages to `submitter`.
    static std::unique_ptr<QtPrinter> ForJob(QPrinter& chosen, std::shared_ptr<PrintJobSubmitter> submitter);

    // What was drawn of one text: the whole extent it takes (before any cut
    // at a rectangle's edge), the text, and its lines as they were laid out.
    // A rich-text document is told line by line.
    struct DrawnText {
        QRectF Extent;
        QString Text;
        QStringList Lines;
    };
    using TextObserver = std::function<void(const DrawnText&)>;
    void SetTextObserver(TextObserver observer) { observer_ = std::move(observer); }
    // What was drawn of a filled box or a picture: its place on the page.
    using BoxObserver = std::function<void(const QRect&)>;
    void SetBoxObserver(BoxObserver observer) { boxObserver_ = std::move(observer); }

    QPrinter& Device() { return *printer_; }

    void SetOrientation(PageOrientation orientation) override;
    PageOrientation Orientation() const override;
    int PaperSize() const override;
    int ScaleWidth() const override;
    int ScaleHeight() const override;
    QMargins PaperMargins() const override;
    double DpiX() const override;
    double DpiY() const override;
    int Page() const override { return page_; }
    QString OutputFile() const override { return target_; }

    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text = QStringLiteral("A")) const override;
    double ColumnWidth() const override;
    bool HasFont(const QString& face) const override;

    int DrawText(const QRect& rect, const QString& text, int flags) override;
    void FillRect(const QRect& rect, const QColor& color) override;
    void Line(int x1, int y1, int x2, int y2, const QColor& color = Qt::black) override;
    void DrawPicture(const QImage& picture, const QRect& target) override;
    bool DrawDocument(QTextDocument& document, const QRect& rect) override;
    bool DocumentFits(QTextDocument& document, const QRect& rect) override;

    void NewPage() override;
    bool EndDoc() override;
    void KillDoc() override;
    QString ErrorString() const override { return error_; }

protected:
    void DrawTextAt(double x, double y, const QString& text) override;
    void FontChanged() override;

private:
    bool begin();
    bool beginImage();
    // Lays `text` out in lines at the rectangle's width as DrawText draws it;
    // returns the height of the lines.
    double layOut(QTextLayout& layout, const QRect& rect, const QString& text, int flags) const;
    // Lays the document out at the rectangle's width with this printer's
    // metrics; returns the bottom of the glyphs of its last line with text,
    // from the rectangle's top. Tells the observer of each line with text
    // when `tell` is set.
    double layOutDocument(QTextDocument& document, const QRect& rect, bool tell);
    QFont font() const;
    QPaintDevice* device() const;
    bool imageMode() const { return imageDpi_ > 0; }

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    QString target_;   // the PDF file asked for ("" for a printer)
    QString tempPath_; // where the PDF is written until EndDoc
    int page_ = 0;
    bool done_ = false;
    QString error_;
    // Picture pages (ForImages).
    int imageDpi_ = 0;
    QString imagePath_;
    std::vector<QImage> images_;
    QImage probe_; // metrics before the first page
    // A job for a printer queue (ForJob).
    std::shared_ptr<PrintJobSubmitter> submitter_;
    PrintJob job_;
    TextObserver observer_;
    BoxObserver boxObserver_;
};
