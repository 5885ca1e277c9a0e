/*
 * Stands in for a printer by turning each drawing call into an Item appended to Items, with the
 * page and font current at that moment. Drawing goes through begin(), which opens page 1 on first
 * use, and make(), which fills in the shared fields. Measuring leaves the record and the page
 * untouched, so a layout can be tried before it is drawn. Wrapping and text sizes rest on
 * charWidth() and lineHeight(), which keeps the measured and recorded sizes in step. ItemsOf and
 * TextLines read the record back.
 */
#include "platform/print/recording_printer.h"

#include <QMap>
#include <QTextDocument>
#include <cmath>

void RecordingPrinter::SetOrientation(PageOrientation orientation)
{
    // Once a page is open the call is ignored, so the page size stays the same for the rest of the
    // document.
    if (page_ == 0)
        orientation_ = orientation;
}

int RecordingPrinter::ScaleWidth() const
{
    return orientation_ == PageOrientation::Landscape ? PageHeight : PageWidth;
}

int RecordingPrinter::ScaleHeight() const
{
    return orientation_ == PageOrientation::Landscape ? PageWidth : PageHeight;
}

double RecordingPrinter::charWidth() const
{
    // With CharWidth 10, a 12 point font at stretch 50 gives 10 * 12 / 10 * 50 / 100 = 6 pixels.
    return MetricsFollowFontSize ? CharWidth * FontSize() / 10.0 * FontStretch() / 100.0 : double(CharWidth);
}

double RecordingPrinter::lineHeight() const
{
    return MetricsFollowFontSize ? LineHeight * FontSize() / 10.0 : double(LineHeight);
}

bool RecordingPrinter::HasFont(const QString& face) const
{
    return !MissingFonts.contains(face, Qt::CaseInsensitive);
}

double RecordingPrinter::TextWidth(const QString& text) const { return double(text.size()) * charWidth(); }

double RecordingPrinter::TextHeight(const QString& text) const
{
    // Empty text still measures one line here, whereas DrawText returns 0 for it.
    return double(std::max<qsizetype>(1, text.count(QLatin1Char('\n')) + 1)) * lineHeight();
}

void RecordingPrinter::begin()
{
    if (page_ == 0)
        page_ = 1;
}

RecordingPrinter::Item RecordingPrinter::make(Item::Kind kind) const
{
    Item it;
    it.What = kind;
    it.Page = page_;
    it.FontName = FontName();
    it.FontSize = FontSize();
    it.Bold = FontBold();
    it.Underline = FontUnderline();
    it.Stretch = FontStretch();
    return it;
}

QStringList RecordingPrinter::WrapLines(const QString& text, int width, bool wordBreak) const
{
    QStringList out;
    // At least one character per line, or the loop that cuts long words would never end.
    const int perLine = std::max(1, int(width / std::max(1.0, charWidth())));
    const QStringList paragraphs = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        if (!wordBreak) {
            // Without word break the paragraph stays one line and whatever passes the width is
            // dropped.
            out.append(para.left(perLine));
            continue;
        }
        QString line;
        const QStringList words = para.split(QLatin1Char(' '));
        for (QString w : words) {
            const QString joined = line.isEmpty() ? w : line + QLatin1Char(' ') + w;
            if (joined.size() <= perLine) {
                line = joined;
                continue;
            }
            if (!line.isEmpty())
                out.append(line);
            // A word longer than a line is cut: 25 characters at 10 per line give two full lines,
            // and the last 5 stay open for the next word.
            while (w.size() > perLine) {
                out.append(w.left(perLine));
                w = w.mid(perLine);
            }
            line = w;
        }
        // Appended even when empty, so a blank paragraph keeps its line.
        out.append(line);
    }
    return out;
}

int RecordingPrinter::DrawText(const QRect& rect, const QString& text, int flags)
{
    const QStringList lines = WrapLines(text, rect.width(), flags & drawtext::WordBreak);
    const int height = text.isEmpty() ? 0 : int(std::lround(double(lines.size()) * lineHeight()));
    // A measuring call returns before begin(), so it neither opens a page nor leaves an item.
    if (flags & drawtext::CalcRect)
        return height;
    begin();
    Item it = make(Item::Kind::DrawText);
    it.Rect = rect;
    it.Text = text;
    it.Flags = flags;
    it.Color = TextColor();
    Items.append(it);
    return height;
}

void RecordingPrinter::FillRect(const QRect& rect, const QColor& color)
{
    begin();
    Item it = make(Item::Kind::FillRect);
    it.Rect = rect;
    it.Color = color;
    Items.append(it);
}

void RecordingPrinter::Line(int x1, int y1, int x2, int y2, const QColor& color)
{
    begin();
    Item it = make(Item::Kind::Line);
    // The corners hold the two end points; width() is x2 - x1 + 1, since QRect counts both corner
    // pixels.
    it.Rect = QRect(QPoint(x1, y1), QPoint(x2, y2));
    it.Color = color;
    it.Width = DrawWidth();
    Items.append(it);
}

void RecordingPrinter::DrawPicture(const QImage& picture, const QRect& target)
{
    begin();
    Item it = make(Item::Kind::Picture);
    it.Rect = target;
    it.Picture = picture;
    Items.append(it);
}

bool RecordingPrinter::DrawDocument(QTextDocument& document, const QRect& rect)
{
    begin();
    Item it = make(Item::Kind::Document);
    it.Rect = rect;
    it.Text = document.toPlainText();
    Items.append(it);
    // The item is recorded whether or not the document fits.
    return DocumentFits(document, rect);
}

bool RecordingPrinter::DocumentFits(QTextDocument& document, const QRect& rect)
{
    return WrapLines(document.toPlainText(), rect.width(), true).size() * lineHeight() <= rect.height();
}

void RecordingPrinter::DrawTextAt(double x, double y, const QString& text)
{
    begin();
    Item it = make(Item::Kind::Text);
    it.Rect = QRect(int(std::lround(x)), int(std::lround(y)), int(TextWidth(text)), int(std::lround(lineHeight())));
    it.Text = text;
    it.Color = TextColor();
    Items.append(it);
}

void RecordingPrinter::NewPage()
{
    begin();
    // Recorded before the count goes up, so the item carries the number of the page being left.
    Items.append(make(Item::Kind::NewPage));
    ++page_;
    SetCurrentX(0);
    SetCurrentY(0);
}

bool RecordingPrinter::EndDoc()
{
    // No begin() here: ending a document with nothing drawn records page 0.
    Items.append(make(Item::Kind::EndDoc));
    ended_ = true;
    return FailEndDoc.isEmpty();
}

void RecordingPrinter::KillDoc()
{
    Items.append(make(Item::Kind::KillDoc));
    killed_ = true;
}

QList<RecordingPrinter::Item> RecordingPrinter::ItemsOf(Item::Kind kind, int page) const
{
    QList<Item> out;
    for (const Item& it : Items)
        if (it.What == kind && (page == 0 || it.Page == page))
            out.append(it);
    return out;
}

QStringList RecordingPrinter::TextLines(int page) const
{
    // Lines keyed by page and y, pieces in x order.
    QMap<QPair<int, int>, QMap<int, QString>> lines;
    for (const Item& it : Items)
        if (it.What == Item::Kind::Text && (page == 0 || it.Page == page))
            lines[{it.Page, it.Rect.y()}][it.Rect.x()] += it.Text;
    QStringList out;
    for (const auto& line : lines) {
        QString s;
        for (auto piece = line.cbegin(); piece != line.cend(); ++piece) {
            // Uses the plain CharWidth, whatever the font size: x = 105 at width 10 is column 10.
            // A piece whose column is already filled follows on without a blank.
            const int column = piece.key() / std::max(1, CharWidth);
            if (s.size() < column)
                s += QString(column - s.size(), QLatin1Char(' '));
            s += piece.value();
        }
        out.append(s);
    }
    return out;
}
