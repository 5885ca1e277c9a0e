#include "platform/print/qt_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>

QtPrinter::QtPrinter(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer))
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    target_ = printer_->outputFileName();
}

QtPrinter::~QtPrinter()
{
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

void QtPrinter::SetOrientation(PageOrientation orientation)
{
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

int QtPrinter::ScaleWidth() const { return printer_->pageLayout().paintRectPixels(printer_->resolution()).width(); }

int QtPrinter::ScaleHeight() const { return printer_->pageLayout().paintRectPixels(printer_->resolution()).height(); }

double QtPrinter::DpiX() const { return printer_->logicalDpiX(); }

double QtPrinter::DpiY() const { return printer_->logicalDpiY(); }

QFont QtPrinter::font() const
{
    QFont f(FontName());
    f.setPointSizeF(FontSize() > 0 ? FontSize() : 10);
    f.setBold(FontBold());
    f.setItalic(FontItalic());
    f.setUnderline(FontUnderline());
    return f;
}

void QtPrinter::FontChanged()
{
    if (painter_)
        painter_->setFont(font());
}

double QtPrinter::TextWidth(const QString& text) const
{
    return QFontMetricsF(font(), printer_.get()).horizontalAdvance(text);
}

double QtPrinter::TextHeight(const QString& text) const
{
    const QFontMetricsF m(font(), printer_.get());
    const qsizetype lines = std::max<qsizetype>(1, text.count(QLatin1Char('\n')) + 1);
    return m.lineSpacing() * double(lines);
}

double QtPrinter::ColumnWidth() const { return QFontMetricsF(font(), printer_.get()).averageCharWidth(); }

bool QtPrinter::begin()
{
    if (painter_)
        return painter_->isActive();
    if (done_)
        return false;
    if (!target_.isEmpty()) {
        // Write beside the target; the target is replaced only by EndDoc.
        QTemporaryFile reserve(target_ + QStringLiteral(".XXXXXX"));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            error_ = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(target_) + QStringLiteral(": ")
                     + reserve.errorString();
            painter_ = std::make_unique<QPainter>();
            return false;
        }
        tempPath_ = reserve.fileName();
        reserve.close();
        printer_->setOutputFileName(tempPath_);
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        error_ = QStringLiteral("The printer could not be started");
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
    const QFontMetricsF m(painter_->font(), printer_.get());
    painter_->drawText(QPointF(x, y + m.ascent()), text);
}

int QtPrinter::DrawText(const QRect& rect, const QString& text, int flags)
{
    const bool wrap = flags & drawtext::WordBreak;
    const int qtFlags = Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    if (text.isEmpty())
        return 0;
    if (flags & drawtext::CalcRect) {
        const QFontMetricsF m(font(), printer_.get());
        const QRectF r = m.boundingRect(QRectF(rect.left(), rect.top(), rect.width(), 1e6), qtFlags, text);
        return int(std::ceil(r.height()));
    }
    if (!begin())
        return 0;
    QRectF bounds;
    painter_->save();
    if (!wrap)
        painter_->setClipRect(rect);
    painter_->drawText(QRectF(rect), qtFlags, text, &bounds);
    painter_->restore();
    return int(std::ceil(bounds.height()));
}

void QtPrinter::FillRect(const QRect& rect, const QColor& color)
{
    if (begin())
        painter_->fillRect(rect, color);
}

void QtPrinter::Line(int x1, int y1, int x2, int y2, const QColor& color)
{
    if (!begin())
        return;
    painter_->save();
    painter_->setPen(color);
    painter_->drawLine(x1, y1, x2, y2);
    painter_->restore();
}

void QtPrinter::DrawPicture(const QImage& picture, const QRect& target)
{
    if (begin())
        painter_->drawImage(target, picture);
}

void QtPrinter::NewPage()
{
    if (!begin())
        return;
    if (printer_->newPage())
        ++page_;
    SetCurrentX(0);
    SetCurrentY(0);
}

bool QtPrinter::EndDoc()
{
    if (done_)
        return error_.isEmpty();
    // A document with nothing drawn still gives its (empty) page.
    begin();
    done_ = true;
    bool ok = painter_ && painter_->isActive() && painter_->end();
    if (!ok && error_.isEmpty())
        error_ = QStringLiteral("The printout could not be sent to the printer");
    if (!tempPath_.isEmpty()) {
        if (ok && std::rename(QFile::encodeName(tempPath_).constData(), QFile::encodeName(target_).constData()) != 0) {
            ok = false;
            error_ = QStringLiteral("Cannot write ") + QDir::toNativeSeparators(target_);
        }
        if (!ok)
            QFile::remove(tempPath_);
        printer_->setOutputFileName(target_);
    }
    return ok;
}

void QtPrinter::KillDoc()
{
    if (done_)
        return;
    done_ = true;
    if (painter_ && painter_->isActive()) {
        printer_->abort();
        painter_->end();
    }
    if (!tempPath_.isEmpty()) {
        QFile::remove(tempPath_);
        printer_->setOutputFileName(target_);
    }
}
