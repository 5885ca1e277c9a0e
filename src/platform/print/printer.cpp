#include "platform/print/printer.h"

#include <algorithm>

void Printer::SetFontName(const QString& name)
{
    fontName_ = name.trimmed();
    FontChanged();
}

void Printer::SetFontSize(double points)
{
    fontSize_ = points;
    FontChanged();
}

void Printer::SetFontBold(bool on)
{
    bold_ = on;
    FontChanged();
}

void Printer::SetFontItalic(bool on)
{
    italic_ = on;
    FontChanged();
}

void Printer::SetFontUnderline(bool on)
{
    underline_ = on;
    FontChanged();
}

void Printer::SetFontStretch(int percent)
{
    stretch_ = std::clamp(percent, 1, 400);
    FontChanged();
}

void Printer::writeRun(const QString& text)
{
    // Text that would pass the bottom of the page goes on a new page.
    if (y_ > 0 && y_ + TextHeight() > ScaleHeight()) {
        const double x = x_;
        NewPage();
        x_ = x;
    }
    DrawTextAt(x_, y_, text);
    x_ += TextWidth(text);
}

qsizetype Printer::fittingLength(const QString& text, double room) const
{
    // The longest start of `text` no wider than `room` (widths grow with length).
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (TextWidth(text.left(mid)) <= room + WidthTolerance)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void Printer::Write(const QString& text)
{
    if (text.isEmpty())
        return;
    const double width = ScaleWidth();
    if (width <= 0 || x_ + TextWidth(text) <= width + WidthTolerance) {
        writeRun(text);
        return;
    }
    // Nothing is drawn past the printable width: the text goes on at the
    // place it began on the lines below (at the left edge when that place
    // leaves less than a third of the line), broken after a blank where one
    // is, else where the line is full.
    const double indent = width - x_ >= width / 3 ? x_ : 0;
    QString rest = text;
    while (!rest.isEmpty()) {
        const double room = width - x_;
        if (TextWidth(rest) <= room + WidthTolerance) {
            writeRun(rest);
            return;
        }
        const qsizetype fits = fittingLength(rest, room);
        qsizetype cut = fits > 0 ? rest.lastIndexOf(QLatin1Char(' '), fits) : -1;
        if (cut > 0) {
            writeRun(rest.left(cut));
            rest = rest.mid(cut + 1);
        } else if (fits == 0 && x_ > indent) {
            // Not one character fits here: the next line.
        } else {
            const qsizetype n = std::max<qsizetype>(1, fits);
            writeRun(rest.left(n));
            rest = rest.mid(n);
        }
        EndLine();
        x_ = indent;
    }
}

void Printer::Tab(int column)
{
    const double target = (std::max(column, 1) - 1) * ColumnWidth();
    // A small tolerance: text that ends exactly on the column stays on its line.
    if (x_ > target + 0.5)
        EndLine();
    x_ = target;
}

void Printer::EndLine()
{
    x_ = 0;
    y_ += TextHeight();
}
