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

void Printer::Write(const QString& text)
{
    if (text.isEmpty())
        return;
    // Text that would pass the bottom of the page goes on a new page.
    if (y_ > 0 && y_ + TextHeight() > ScaleHeight()) {
        const double x = x_;
        NewPage();
        x_ = x;
    }
    DrawTextAt(x_, y_, text);
    x_ += TextWidth(text);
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
