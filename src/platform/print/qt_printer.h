#pragma once

#include "platform/print/print_job.h"
#include "platform/print/printer.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QTemporaryFile;

// The Printer over a QPrinter: a real printer as the system print dialog set
// it up, or a PDF file. Metrics are the printer's own (its resolution and
// printable area), so text measured here fits where it is drawn.
//
// PDF output is written to a temporary file beside the target and takes the
// target's place at EndDoc; KillDoc (or destroying the printer with the
// document open) drops it, so a cancelled printout leaves no file behind.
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

    // Called with the place and the text of every text drawn (the whole
    // extent the text takes, before any cut at a rectangle's edge).
    using TextObserver = std::function<void(const QRectF& extent, const QString& text)>;
    void SetTextObserver(TextObserver observer) { observer_ = std::move(observer); }

    QPrinter& Device() { return *printer_; }

    void SetOrientation(PageOrientation orientation) override;
    PageOrientation Orientation() const override;
    int PaperSize() const override;
    int ScaleWidth() const override;
    int ScaleHeight() const override;
    double DpiX() const override;
    double DpiY() const override;
    int Page() const override { return page_; }

    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text = QStringLiteral("A")) const override;
    double ColumnWidth() const override;
    bool HasFont(const QString& face) const override;

    int DrawText(const QRect& rect, const QString& text, int flags) override;
    void FillRect(const QRect& rect, const QColor& color) override;
    void Line(int x1, int y1, int x2, int y2, const QColor& color = Qt::black) override;
    void DrawPicture(const QImage& picture, const QRect& target) override;
    bool DrawDocument(QTextDocument& document, const QRect& rect) override;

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
};
