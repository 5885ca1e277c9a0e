#pragma once

#include "platform/print/line_output.h"

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QRect>
#include <QString>

// Flags of Printer::DrawText, with the values of the system call they stand for.
namespace drawtext {
constexpr int Right = 0x2;      // lines aligned on the rectangle's right edge
constexpr int WordBreak = 0x10; // break lines at blanks to fit the rectangle's width
constexpr int CalcRect = 0x400; // measure only: nothing is drawn
constexpr int NoPrefix = 0x800; // "&" is an ordinary character (always so here)
} // namespace drawtext

// Paper size codes as printer drivers report them.
namespace papersize {
constexpr int Letter = 1;
constexpr int LetterSmall = 2;
constexpr int A3 = 8;
constexpr int A4 = 9;
constexpr int A4Small = 10;
constexpr int A5 = 11;
constexpr int B5 = 13; // 182 x 257 mm
} // namespace papersize

// The printer, with the model of the old printer object: a page of
// ScaleWidth x ScaleHeight pixels measured from the corner of the printable
// area; a current position (CurrentX, CurrentY) where Write/Tab/EndLine put
// text in the current font; rectangles of text (DrawText); filled boxes,
// lines and pictures; NewPage, EndDoc (send what was drawn) and KillDoc
// (drop it all).
//
// Coordinates are device pixels of the printable area. The document is begun
// by the first drawing call; EndDoc or KillDoc end it, and a printer that is
// destroyed with a document still open drops that document (as KillDoc).
//
// Implementations: QtPrinter (a real printer or a PDF file, platform/print/qt_printer.h)
// and RecordingPrinter (a fake with fixed metrics that records every call).
class QTextDocument;

class Printer : public LineOutput {
public:
    enum class PageOrientation { Portrait = 1, Landscape = 2 };

    ~Printer() override = default;

    // --- Page ---------------------------------------------------------------
    // Set before the document begins (ignored once it has).
    virtual void SetOrientation(PageOrientation orientation) = 0;
    virtual PageOrientation Orientation() const = 0;
    // A papersize:: code; 0 for a paper that has none of the listed codes.
    virtual int PaperSize() const = 0;
    // Printable area in pixels.
    virtual int ScaleWidth() const = 0;
    virtual int ScaleHeight() const = 0;
    // The paper past each edge of the printable area, in pixels.
    virtual QMargins PaperMargins() const { return {}; }
    // Pixels per inch.
    virtual double DpiX() const = 0;
    virtual double DpiY() const = 0;
    // Pages begun so far (1 once the document has begun, 0 before).
    virtual int Page() const = 0;
    // The file the document is written to (a PDF file); "" for a printer.
    virtual QString OutputFile() const { return QString(); }

    // --- Font ----------------------------------------------------------------
    QString FontName() const { return fontName_; }
    double FontSize() const { return fontSize_; }
    bool FontBold() const { return bold_; }
    bool FontItalic() const { return italic_; }
    bool FontUnderline() const { return underline_; }
    // How wide the letters are, in percent of the face's own width (100 at
    // first): below 100 the text is drawn narrower.
    int FontStretch() const { return stretch_; }
    void SetFontName(const QString& name);
    void SetFontSize(double points);
    void SetFontBold(bool on);
    void SetFontItalic(bool on);
    void SetFontUnderline(bool on);
    void SetFontStretch(int percent);
    // False when the printer has no font of that face (nor a stand-in for it);
    // a caller then sets another face.
    virtual bool HasFont(const QString& face) const
    {
        Q_UNUSED(face);
        return true;
    }

    // Colour of text drawn from now on (black at first).
    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor& color) { textColor_ = color; }
    // Width of lines drawn from now on, in pixels (1 at first).
    int DrawWidth() const { return drawWidth_; }
    void SetDrawWidth(int pixels) { drawWidth_ = pixels < 1 ? 1 : pixels; }

    // Text size in the current font, in pixels; TextHeight is one line's height.
    virtual double TextWidth(const QString& text) const = 0;
    virtual double TextHeight(const QString& text = QStringLiteral("A")) const = 0;
    // Width of one character column for Tab(n).
    virtual double ColumnWidth() const = 0;

    // --- Position and line output (LineOutput) ---------------------------------
    double CurrentX() const { return x_; }
    double CurrentY() const { return y_; }
    void SetCurrentX(double x) { x_ = x; }
    void SetCurrentY(double y) { y_ = y; }
    // Draws text at (CurrentX, CurrentY) and moves CurrentX past it. A line
    // that would pass the bottom of the page starts a new page first (at the
    // same CurrentX, CurrentY 0). Text that would pass the printable width
    // goes on on the next lines, from where it began (from the left edge
    // when that leaves less than a third of the line), broken after a blank
    // where there is one.
    void Write(const QString& text) override;
    // Moves CurrentX to column n (x = (n - 1) * ColumnWidth()); past it: new line first.
    void Tab(int column) override;
    // CurrentX back to 0, CurrentY one line of the current font further down.
    void EndLine() override;

    // --- Drawing ------------------------------------------------------------------
    // Draws text into the rectangle in the current font and text colour
    // (transparent background), top aligned, left aligned or with Right right
    // aligned; with WordBreak it wraps at blanks (a word longer than the width
    // is broken), without it one line is drawn. What passes the rectangle is
    // cut at its edges. Returns the height of the text; with CalcRect it only
    // measures.
    virtual int DrawText(const QRect& rect, const QString& text, int flags) = 0;
    virtual void FillRect(const QRect& rect, const QColor& color) = 0;
    // A line of DrawWidth pixels.
    virtual void Line(int x1, int y1, int x2, int y2, const QColor& color = Qt::black) = 0;
    virtual void DrawPicture(const QImage& picture, const QRect& target) = 0;
    // Draws a rich-text document into the rectangle: laid out at the
    // rectangle's width with this printer's metrics, cut at its bottom.
    // False when its text does not hold in the rectangle (the glyphs of its
    // last line with text end below it, so they were cut); empty paragraphs
    // after the text take nothing.
    virtual bool DrawDocument(QTextDocument& document, const QRect& rect) = 0;
    // Whether DrawDocument would hold the document's text in the rectangle;
    // nothing is drawn.
    virtual bool DocumentFits(QTextDocument& document, const QRect& rect) = 0;

    // --- Document -----------------------------------------------------------------
    // Ends the page; the next drawing goes on a new page (position back to 0, 0).
    virtual void NewPage() = 0;
    // Ends the document and sends it. False when it could not be sent or
    // written; ErrorString() then says why.
    virtual bool EndDoc() = 0;
    // Ends the document and drops everything drawn in it.
    virtual void KillDoc() = 0;
    virtual QString ErrorString() const { return QString(); }

protected:
    // Draws one run of text with its top left corner at (x, y) in the current font.
    virtual void DrawTextAt(double x, double y, const QString& text) = 0;
    // The font changed (name, size or style).
    virtual void FontChanged() {}

    // Half a pixel of measuring noise is not a text past the edge.
    static constexpr double WidthTolerance = 0.5;

private:
    void writeRun(const QString& text);
    qsizetype fittingLength(const QString& text, double room) const;

    QString fontName_ = QStringLiteral("Arial");
    double fontSize_ = 10;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    int stretch_ = 100;
    QColor textColor_ = Qt::black;
    int drawWidth_ = 1;
    double x_ = 0;
    double y_ = 0;
};
