#include "print/report_cells.h"

#include "platform/print/printer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace report {

namespace {

// The smallest size a value is drawn at to keep its words whole, and the step down to it.
constexpr double SmallestSize = 4;
constexpr double SizeStep = 0.5;

// Whether a text of `textWidth` pixels stays on one line `width` pixels wide
// (the line breaker lets none through that needs the whole width and a
// fraction more).
bool fits(double textWidth, int width) { return textWidth < width; }

// The width of the widest word of `value` (words end at blanks and line ends).
double widestWord(const Printer& printer, const QString& value)
{
    double widest = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i < value.size() && !value.at(i).isSpace()) {
            if (start < 0)
                start = i;
            continue;
        }
        if (start >= 0)
            widest = std::max(widest, printer.TextWidth(value.mid(start, i - start)));
        start = -1;
    }
    return widest;
}

} // namespace

int CellGap(const Printer& printer) { return int(std::lround(printer.TextWidth(QStringLiteral(" ")) / 2)); }

QString FittedHeading(const Printer& printer, const QString& heading, int width)
{
    if (heading.isEmpty() || fits(printer.TextWidth(heading), width))
        return heading;
    QString shown = heading.left(3);
    while (shown.size() > 1 && !fits(printer.TextWidth(shown), width))
        shown.chop(1);
    return shown;
}

int DrawCell(Printer& printer, const QRect& cell, const QString& value, int flags)
{
    if (value.isEmpty())
        return 0;
    const double size = printer.FontSize();
    double fitted = size;
    if (flags & drawtext::WordBreak) {
        while (fitted > SmallestSize && !fits(widestWord(printer, value), cell.width())) {
            fitted = std::max(SmallestSize, fitted - SizeStep);
            printer.SetFontSize(fitted);
        }
    }
    const int height = printer.DrawText(cell, value, flags);
    if (fitted != size)
        printer.SetFontSize(size);
    return height;
}

void NarrowToFit(std::vector<int>& widths, const std::vector<int>& least, int allowed)
{
    double sum = 0, spare = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        sum += widths[i];
        spare += std::max(0, widths[i] - least[i]);
    }
    allowed = std::max(0, allowed);
    if (sum <= allowed || sum <= 0)
        return;
    const double excess = sum - allowed;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (spare >= excess)
            widths[i] -= int(std::ceil(excess * std::max(0, widths[i] - least[i]) / spare));
        else
            widths[i] = int(std::max(widths[i], 0) * allowed / sum);
    }
}

qsizetype FittingLength(Printer& printer, const QRect& cell, const QString& value, int room, int flags)
{
    std::vector<qsizetype> ends;
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value.at(i) == QLatin1Char(' ') || value.at(i) == QLatin1Char('\n'))
            ends.push_back(i);
    ends.push_back(value.size());
    // The most line-break points whose text still fits the room.
    size_t lo = 0, hi = ends.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (DrawCell(printer, cell, value.left(ends[mid - 1]), flags | drawtext::CalcRect) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? 0 : ends[lo - 1];
}

} // namespace report
