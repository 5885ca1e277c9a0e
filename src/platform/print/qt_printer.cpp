/*
 * Puts drawing calls on pages through a QPainter, in one of four ways: straight to a printer, into
 * a PDF file, into page pictures, or into a spooled PDF that a PrintJobSubmitter takes on. The
 * first drawing call opens the document through begin(), which picks the way and makes painter_; a
 * painter_ that exists but is inactive marks a start that failed. Measuring goes through device()
 * and opens nothing, so a layout can be worked out beforehand. EndDoc() closes the painter and
 * then delivers the result, KillDoc() drops it, and either sets done_, after which nothing more is
 * drawn.
 */
#include "platform/print/qt_printer.h"

#include "platform/richtext/font_substitution.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QStringList>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <atomic>
#include <cmath>
#include <cstdio>

// The output file name is read here, once, so it must be set on the printer before it is handed
// over. begin() later points the printer at a temporary file, and target_ keeps the name the
// result is to get.
QtPrinter::QtPrinter(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer))
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    target_ = printer_->outputFileName();
}

QtPrinter::~QtPrinter()
{
    // A document that was begun but neither ended nor dropped leaves a temporary file behind
    // unless it is dropped here.
    if (!done_ && painter_)
        KillDoc();
}

std::unique_ptr<QtPrinter> QtPrinter::ForPdf(const QString& path)
{
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setPageSize(QPageSize(QPageSize::Letter));
    p->setOutputFileName(path);
    return std::make_unique<QtPrinter>(std::move(p));
}

// Pages are painted into pictures kept in memory until EndDoc() saves them. The constructor still
// makes a QPrinter, which here holds the orientation.
std::unique_ptr<QtPrinter> QtPrinter::ForImages(const QString& path, int dpi)
{
    auto p = std::make_unique<QtPrinter>(nullptr);
    p->imageDpi_ = dpi > 0 ? dpi : 300;
    p->imagePath_ = path;
    // One pixel is enough: the picture is there for its resolution, so that text can be measured
    // before a page exists.
    p->probe_ = QImage(1, 1, QImage::Format_RGB32);
    // QImage keeps dots per metre, and an inch is 0.0254 m: 300 dpi gives 300 / 0.0254 = 11811.02,
    // stored as 11811.
    const int dpm = int(std::lround(p->imageDpi_ / 0.0254));
    p->probe_.setDotsPerMeterX(dpm);
    p->probe_.setDotsPerMeterY(dpm);
    return p;
}

namespace {

// The key under which the print dialog leaves the options of the queue's own
// properties page (name, value, name, value ...) on a CUPS printer.
constexpr auto QueueOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// A new, empty file beside `target` that no other file holds the name of,
// made as any new file of the user is made (its mode follows the umask, so
// the file that takes the target's place is readable as the user's files
// are); "" with the reason when none can be made.
QString reserveBeside(const QString& target, QString& why)
{
    // Shared by the printers of this process; the process id in the name keeps two processes
    // apart. For target a.pdf and process 42 the first name tried is a.pdf.part42-1.
    static std::atomic<int> counter = 0;
    const QString stem = target + QStringLiteral(".part") + QString::number(QCoreApplication::applicationPid()) + u'-';
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QFile file(stem + QString::number(++counter));
        // NewOnly makes the test for a free name and the creation one step, so a file that is
        // already there is not opened or emptied.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return file.fileName();
        }
        // Opening failed and no such file exists, so the name was not the trouble (a missing
        // folder or no right to write, say) and another number would not help. When the file does
        // exist, the next number is tried.
        if (!file.exists()) {
            why = file.errorString();
            return QString();
        }
    }
    why = QStringLiteral("no free name for a file beside it");
    return QString();
}

} // namespace

// Builds a printer that spools a PDF with the page set-up of `chosen` and collects, as job
// options, what the queue has to do itself. `chosen` is read but not printed on, and what it says
// at this moment is what counts.
std::unique_ptr<QtPrinter> QtPrinter::ForJob(QPrinter& chosen, std::shared_ptr<PrintJobSubmitter> submitter)
{
    auto spool = std::make_unique<QPrinter>(QPrinter::HighResolution);
    spool->setOutputFormat(QPrinter::PdfFormat);
    // The same resolution and page layout give the same pixel measures as the chosen printer has.
    spool->setResolution(chosen.resolution());
    spool->setPageLayout(chosen.pageLayout());
    spool->setFullPage(chosen.fullPage());
    spool->setColorMode(chosen.colorMode());
    spool->setDocName(chosen.docName());
    spool->setCreator(chosen.creator());

    PrintJob job;
    // "queue/instance": the queue is the part before the slash.
    job.Queue = chosen.printerName().section(QLatin1Char('/'), 0, 0);
    job.Title = chosen.docName().isEmpty() ? QStringLiteral("Quorvane") : chosen.docName();
    // The first value given for a name stays. The queue's own options are added first and so win
    // over the general settings below: with "copies" = 3 from the properties page and a copy count
    // of 2, the job keeps 3.
    auto option = [&job](const QByteArray& name, const QByteArray& value) {
        for (const auto& o : job.Options)
            if (o.first == name)
                return;
        job.Options.emplace_back(name, value);
    };
    if (chosen.printEngine()) {
        const QStringList own = chosen.printEngine()->property(QueueOptionsKey).toStringList();
        // Names and values alternate; a last name without a value is left out.
        for (qsizetype i = 0; i + 1 < own.size(); i += 2)
            option(own[i].toUtf8(), own[i + 1].toUtf8());
    }
    if (chosen.copyCount() > 1) {
        option("copies", QByteArray::number(chosen.copyCount()));
        option("collate", chosen.collateCopies() ? "true" : "false");
    }
    switch (chosen.duplex()) {
    case QPrinter::DuplexNone: option("sides", "one-sided"); break;
    case QPrinter::DuplexLongSide: option("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: option("sides", "two-sided-short-edge"); break;
    // No option is sent, which leaves the sides to the queue.
    case QPrinter::DuplexAuto: break;
    }
    if (chosen.colorMode() == QPrinter::GrayScale)
        option("print-color-mode", "monochrome");

    auto p = std::make_unique<QtPrinter>(std::move(spool));
    p->submitter_ = std::move(submitter);
    p->job_ = std::move(job);
    return p;
}

// The device that text is measured against: the printer, the current page picture, or the probe
// while there is no page. Pages take the probe's resolution, so measures made before the first
// page hold on it. The casts are there because Qt's measuring classes take a non-const device.
QPaintDevice* QtPrinter::device() const
{
    if (!imageMode())
        return printer_.get();
    if (!images_.empty())
        return const_cast<QImage*>(&images_.back());
    return const_cast<QImage*>(&probe_);
}

void QtPrinter::SetOrientation(PageOrientation orientation)
{
    // A painter_ means that the document has begun, even when its start failed.
    if (painter_)
        return;
    printer_->setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
}

Printer::PageOrientation QtPrinter::Orientation() const
{
    return printer_->pageLayout().orientation() == QPageLayout::Landscape ? PageOrientation::Landscape
                                                                          : PageOrientation::Portrait;
}

int QtPrinter::PaperSize() const
{
    switch (printer_->pageLayout().pageSize().id()) {
    case QPageSize::Letter: return papersize::Letter;
    case QPageSize::A3: return papersize::A3;
    case QPageSize::A4: return papersize::A4;
    case QPageSize::A5: return papersize::A5;
    case QPageSize::JisB5: return papersize::B5;
    default: return 0;
    }
}

int QtPrinter::ScaleWidth() const
{
    // Picture pages are 8.5 by 11 inches whatever page size the QPrinter holds: at 300 dpi 2550 x
    // 3300 pixels, turned round for landscape. beginImage() uses the same sums and must be kept in
    // step.
    if (imageMode())
        return int(std::lround((Orientation() == PageOrientation::Landscape ? 11.0 : 8.5) * imageDpi_));
    return int(printer_->pageLayout().paintRectPixels(printer_->resolution()).width());
}

int QtPrinter::ScaleHeight() const
{
    if (imageMode())
        return int(std::lround((Orientation() == PageOrientation::Landscape ? 8.5 : 11.0) * imageDpi_));
    return int(printer_->pageLayout().paintRectPixels(printer_->resolution()).height());
}

QMargins QtPrinter::PaperMargins() const
{
    if (imageMode())
        return {};
    const QPageLayout layout = printer_->pageLayout();
    const QRect paper = layout.fullRectPixels(printer_->resolution());
    const QRect room = layout.paintRectPixels(printer_->resolution());
    // QRect::right() and bottom() name the last pixel inside, one less than left + width; as both
    // rectangles count so, the difference is right. Paper 0 to 2549 and a printable area 50 to
    // 2499 give 50 on the right.
    return QMargins(room.left() - paper.left(), room.top() - paper.top(), paper.right() - room.right(),
                    paper.bottom() - room.bottom());
}

double QtPrinter::DpiX() const { return imageMode() ? imageDpi_ : printer_->logicalDpiX(); }

double QtPrinter::DpiY() const { return imageMode() ? imageDpi_ : printer_->logicalDpiY(); }

// Built anew from the settings at each use, so measuring and drawing follow the same font.
QFont QtPrinter::font() const
{
    QFont f(FontName());
    // QFont does not accept a point size of zero or less, so 10 takes its place.
    f.setPointSizeF(FontSize() > 0 ? FontSize() : 10);
    f.setBold(FontBold());
    f.setItalic(FontItalic());
    f.setUnderline(FontUnderline());
    f.setStretch(FontStretch());
    return f;
}

void QtPrinter::FontChanged()
{
    // Before the document begins there is nothing to update: begin() and beginImage() set the font
    // themselves.
    if (painter_)
        painter_->setFont(font());
}

double QtPrinter::TextWidth(const QString& text) const
{
    return QFontMetricsF(font(), device()).horizontalAdvance(text);
}

double QtPrinter::TextHeight(const QString& text) const
{
    const QFontMetricsF m(font(), device());
    // One line more than there are line feeds: "a" counts as 1 and "a\nb" as 2, and an empty text
    // still has the height of one line.
    const qsizetype lines = std::max<qsizetype>(1, text.count(QLatin1Char('\n')) + 1);
    return m.lineSpacing() * double(lines);
}

bool QtPrinter::HasFont(const QString& face) const
{
    const QString name = face.trimmed();
    if (name.isEmpty())
        return false;
    // A face counts as present when it is installed, when Qt has a substitute listed for it, or
    // when the rich-text substitution names one.
    return QFontDatabase::hasFamily(name) || !QFont::substitutes(name).isEmpty()
           || !richtext::SubstituteFontFamily(name).isEmpty();
}

double QtPrinter::ColumnWidth() const { return QFontMetricsF(font(), device()).averageCharWidth(); }

// Adds a white page and starts painting on it. begin() calls it for the first page and NewPage()
// for the later ones, after ending the painter: adding to images_ may move the pictures, which
// must not happen under an active painter.
bool QtPrinter::beginImage()
{
    const bool landscape = Orientation() == PageOrientation::Landscape;
    QImage page(int(std::lround((landscape ? 11.0 : 8.5) * imageDpi_)),
                int(std::lround((landscape ? 8.5 : 11.0) * imageDpi_)), QImage::Format_RGB32);
    page.setDotsPerMeterX(probe_.dotsPerMeterX());
    page.setDotsPerMeterY(probe_.dotsPerMeterY());
    page.fill(Qt::white);
    images_.push_back(std::move(page));
    if (!painter_)
        painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&images_.back())) {
        error_ = QStringLiteral("The page picture could not be painted");
        return false;
    }
    // QPainter::begin() resets the painter's settings, so font and hints are set again for each
    // page.
    painter_->setFont(font());
    painter_->setBackgroundMode(Qt::TransparentMode);
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
    return true;
}

// Opens the document at the first call and afterwards tells whether it can be drawn on. Each
// drawing method asks here first and does nothing on false.
bool QtPrinter::begin()
{
    if (painter_)
        return painter_->isActive();
    // Ended or dropped before anything was drawn: no new document is opened.
    if (done_)
        return false;
    if (imageMode()) {
        if (!beginImage())
            return false;
        page_ = 1;
        return true;
    }
    if (submitter_) {
        // The pages are spooled into a file of our own until EndDoc hands them on.
        QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/quorvane-print-XXXXXX.pdf"));
        // Without this the file would be deleted when `spool` goes out of scope, before the pages
        // are written to it.
        spool.setAutoRemove(false);
        if (!spool.open()) {
            error_ = QStringLiteral("The printout could not be spooled: ") + spool.errorString();
            // An inactive painter records the failed start: later calls then return false at the
            // top instead of trying again, and EndDoc() reports the error kept in error_.
            painter_ = std::make_unique<QPainter>();
            return false;
        }
        tempPath_ = spool.fileName();
        spool.close();
        printer_->setOutputFileName(tempPath_);
    } else if (!target_.isEmpty()) {
        // Write beside the target; the target is replaced only by EndDoc.
        QString why;
        tempPath_ = reserveBeside(target_, why);
        if (tempPath_.isEmpty()) {
            error_ = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(target_) + QStringLiteral(": ") + why;
            painter_ = std::make_unique<QPainter>();
            return false;
        }
        printer_->setOutputFileName(tempPath_);
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        error_ = QStringLiteral("The printer could not be started");
        // tempPath_ keeps its value, so EndDoc() asks for the removal once more, which does
        // nothing for a file already gone.
        if (!tempPath_.isEmpty())
            QFile::remove(tempPath_);
        return false;
    }
    painter_->setFont(font());
    painter_->setBackgroundMode(Qt::TransparentMode);
    page_ = 1;
    return true;
}

void QtPrinter::DrawTextAt(double x, double y, const QString& text)
{
    if (!begin())
        return;
    const QFontMetricsF m(painter_->font(), device());
    painter_->setPen(TextColor());
    // QPainter places text by its baseline, while y is the top of the line; the ascent makes up
    // the difference.
    painter_->drawText(QPointF(x, y + m.ascent()), text);
    if (observer_)
        observer_(DrawnText{QRectF(x, y, m.horizontalAdvance(text), m.height()), text, {text}});
}

// Breaks the text into lines, placed from the top of the rectangle down, and returns their height
// together. Nothing is painted and rect's height is not looked at, so the result may be taller
// than the rectangle.
double QtPrinter::layOut(QTextLayout& layout, const QRect& rect, const QString& text, int flags) const
{
    // As the system's text drawing reads a text: a carriage return and a tab
    // are blanks; a line feed ends a line (a blank when nothing wraps).
    const bool wrap = flags & drawtext::WordBreak;
    // Each character is replaced by exactly one other, so positions in the laid-out text match
    // those in `text`. With wrapping, "a\r\nb" becomes "a", a blank, a line separator and "b",
    // which gives two lines.
    QString shown = text;
    for (QChar& c : shown) {
        if (c == u'\r' || c == u'\t' || (c == u'\n' && !wrap))
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    layout.setText(shown);
    QTextOption option((flags & drawtext::Right) ? Qt::AlignRight : Qt::AlignLeft);
    // Lines break at blanks; only a word longer than the width is broken.
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    const double leading = std::max(0.0, QFontMetricsF(font(), device()).leading());
    double y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set first: it decides which characters the line takes, and so its
        // height.
        line.setLineWidth(rect.width());
        if (line.lineNumber() > 0)
            y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

namespace {

// The text of a laid-out line, without the blanks and line end after it.
QString lineText(const QString& text, const QTextLine& line)
{
    QString s = text.mid(line.textStart(), line.textLength());
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == QChar::LineSeparator))
        s.chop(1);
    return s;
}

} // namespace

int QtPrinter::DrawText(const QRect& rect, const QString& text, int flags)
{
    if (text.isEmpty())
        return 0;
    QTextLayout layout(QString(), font(), device());
    // Rounded up, so that a rectangle made from the measured height does not cut the last line.
    const int height = int(std::ceil(layOut(layout, rect, text, flags)));
    // Returns before begin(), so measuring opens no document and the orientation can still be set
    // afterwards.
    if (flags & drawtext::CalcRect)
        return height;
    if (!begin())
        return 0;
    // The clip must not outlast this call, or later drawing would be cut to this rectangle.
    painter_->save();
    painter_->setClipRect(rect);
    painter_->setPen(TextColor());
    layout.draw(painter_.get(), rect.topLeft());
    painter_->restore();
    if (observer_) {
        DrawnText drawn;
        drawn.Text = text;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Taken from the layout's own text, in which line feeds are already separators that
            // lineText() trims off.
            drawn.Lines << lineText(layout.text(), line);
            // The union of the lines as laid out; parts that the clip cut off are counted too.
            drawn.Extent |= line.naturalTextRect().translated(rect.topLeft());
        }
        observer_(drawn);
    }
    return height;
}

void QtPrinter::FillRect(const QRect& rect, const QColor& color)
{
    if (!begin())
        return;
    painter_->fillRect(rect, color);
    if (boxObserver_)
        boxObserver_(rect);
}

void QtPrinter::Line(int x1, int y1, int x2, int y2, const QColor& color)
{
    if (!begin())
        return;
    painter_->save();
    painter_->setPen(QPen(color, DrawWidth()));
    painter_->drawLine(x1, y1, x2, y2);
    painter_->restore();
}

void QtPrinter::DrawPicture(const QImage& picture, const QRect& target)
{
    if (!begin())
        return;
    painter_->drawImage(target, picture);
    if (boxObserver_)
        boxObserver_(target);
}

// Lays the document out at the rectangle's width and returns how far its text reaches below the
// rectangle's top, 0 when it has none. DrawDocument() and DocumentFits() share it, so both judge
// by the same measure. The margin and text width set here stay on the caller's document. `tell`
// passes the lines on to the observer.
double QtPrinter::layOutDocument(QTextDocument& document, const QRect& rect, bool tell)
{
    // Laid out with the printer's resolution, so sizes in points come out right on paper.
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    layout->setPaintDevice(device());
    // A margin would narrow the lines and push the text down inside the rectangle.
    document.setDocumentMargin(0);
    document.setTextWidth(rect.width());
    // The bottom of the glyphs of the last line with text: empty paragraphs
    // and the space below a line's glyphs take nothing from the paper.
    double bottom = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QPointF at = layout->blockBoundingRect(block).topLeft() + QPointF(rect.topLeft());
        const QTextLayout* lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QString text = lineText(block.text(), line);
            if (text.trimmed().isEmpty())
                continue;
            const QRectF extent = line.naturalTextRect().translated(at);
            bottom = std::max(bottom, extent.top() + line.ascent() + line.descent() - rect.top());
            if (tell && observer_)
                observer_(DrawnText{extent, text, {text}});
        }
    }
    return bottom;
}

bool QtPrinter::DrawDocument(QTextDocument& document, const QRect& rect)
{
    // Nothing was measured here, so true says nothing about the fit. A start that failed shows in
    // the answer of EndDoc().
    if (!begin())
        return true;
    const double bottom = layOutDocument(document, rect, true);
    painter_->save();
    // Set before the shift below, as `rect` is in page coordinates; the document then draws from
    // its own origin at (0, 0).
    painter_->setClipRect(rect);
    painter_->translate(rect.topLeft());
    document.drawContents(painter_.get(), QRectF(0, 0, rect.width(), rect.height()));
    painter_->restore();
    return bottom <= rect.height() + WidthTolerance;
}

bool QtPrinter::DocumentFits(QTextDocument& document, const QRect& rect)
{
    return layOutDocument(document, rect, false) <= rect.height() + WidthTolerance;
}

// Called before anything was drawn, it begins the document first, so page 1 stays blank and
// drawing goes on on page 2.
void QtPrinter::NewPage()
{
    if (!begin())
        return;
    if (imageMode()) {
        // The painter has to let go of the finished picture before beginImage() adds the next one
        // and starts on it.
        painter_->end();
        if (beginImage())
            ++page_;
    } else if (printer_->newPage()) {
        ++page_;
    }
    SetCurrentX(0);
    SetCurrentY(0);
}

// Finishes the pages, then delivers them by the way chosen: pictures saved, spool file submitted,
// or temporary file renamed over the target. A failure at any step gives false.
bool QtPrinter::EndDoc()
{
    // A second call sends nothing again; it answers by whether an error was recorded.
    if (done_)
        return error_.isEmpty();
    // A document with nothing drawn still gives its (empty) page.
    begin();
    done_ = true;
    // Ending the painter completes the file, so this must come before the file is submitted or
    // renamed. It is false too when the document could not be started.
    bool ok = painter_ && painter_->isActive() && painter_->end();
    if (imageMode()) {
        const QFileInfo info(imagePath_);
        for (size_t i = 0; ok && i < images_.size(); ++i) {
            // The first page gets the path as given, later ones a number before the suffix:
            // job.png, job-2.png, job-3.png. The loop stops at the first page that cannot be
            // saved, and pages saved before it stay on disk.
            const QString path = i == 0 ? imagePath_
                                        : info.path() + u'/' + info.completeBaseName() + u'-' + QString::number(i + 1)
                                              + u'.' + info.suffix();
            if (!images_[i].save(path)) {
                ok = false;
                error_ = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(path);
            }
        }
        images_.clear();
        return ok;
    }
    // An error from begin() is more exact and is kept.
    if (!ok && error_.isEmpty())
        error_ = QStringLiteral("The printout could not be sent to the printer");
    if (submitter_) {
        if (ok) {
            job_.File = tempPath_;
            QString refusal;
            if (!submitter_->Submit(job_, refusal)) {
                ok = false;
                error_ = refusal.isEmpty() ? QStringLiteral("The printing system refused the printout") : refusal;
            }
        }
        // The spool file goes whether the job was taken or not, so a submitter must be done with
        // it when Submit() returns.
        if (!tempPath_.isEmpty())
            QFile::remove(tempPath_);
        printer_->setOutputFileName(QString());
        return ok;
    }
    if (!tempPath_.isEmpty()) {
        // The temporary file stands in the target's own folder, so this is a rename within one
        // file system: on POSIX systems the old file is replaced in one step and stays whole when
        // the rename fails.
        if (ok && std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(target_).constData()) != 0) {
            ok = false;
            error_ = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(target_);
        }
        if (!ok)
            QFile::remove(tempPath_);
        // The printer gets its real name back in place of the temporary one.
        printer_->setOutputFileName(target_);
    }
    return ok;
}

// Drops the document without touching the target, which has not been written to. Called before any
// drawing, it still sets done_, so later drawing calls do nothing.
void QtPrinter::KillDoc()
{
    if (done_)
        return;
    done_ = true;
    if (imageMode()) {
        if (painter_ && painter_->isActive())
            painter_->end();
        images_.clear();
        return;
    }
    if (painter_ && painter_->isActive()) {
        // The job is aborted while the painter is still active; ending the painter first would
        // finish it as a normal printout.
        printer_->abort();
        painter_->end();
    }
    if (!tempPath_.isEmpty()) {
        // Removed after the painter has ended, when the file is no longer being written. For a
        // spooled job target_ is empty, and the printer is left without a file name.
        QFile::remove(tempPath_);
        printer_->setOutputFileName(target_);
    }
}
