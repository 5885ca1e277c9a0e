#pragma once

#include "platform/print/printer.h"

#include <QList>
#include <QString>

// A printer for tests: fixed, simple metrics and a record of every call.
// Every character is CharWidth pixels wide and every line LineHeight pixels
// high, whatever the font (or, with MetricsFollowFontSize, those sizes at 10
// points, in proportion to the font size, and the width in proportion to
// the font's stretch); DrawText wraps at blanks by those
// metrics. The record keeps the page, the position, the font and the colour
// of each item.
class RecordingPrinter : public Printer {
public:
    struct Item {
        enum class Kind { Text, DrawText, FillRect, Line, Picture, Document, NewPage, EndDoc, KillDoc };
        Kind What = Kind::Text;
        int Page = 0;
        QRect Rect;      // DrawText, FillRect, Picture, Document; Text: x, y and the text's size
        QString Text;    // Text and DrawText; Document: its plain text
        int Flags = 0;   // DrawText
        QString FontName;
        double FontSize = 0;
        bool Bold = false;
        bool Underline = false;
        int Stretch = 100;
        QColor Color;    // FillRect, Line; Text and DrawText: the text colour
        int Width = 0;   // Line: DrawWidth
        QImage Picture;  // Picture
    };

    // Page size in pixels (portrait) and text metrics.
    int PageWidth = 2400;
    int PageHeight = 3150;
    double Dpi = 300;
    int CharWidth = 10;
    int LineHeight = 40;
    int Paper = papersize::Letter;
    // The paper past the printable area's edges, as the page is turned.
    QMargins Margins;
    bool MetricsFollowFontSize = false;
    // Faces HasFont refuses.
    QStringList MissingFonts;
    // When set, EndDoc fails with this text.
    QString FailEndDoc;

    QList<Item> Items;

    void SetOrientation(PageOrientation orientation) override;
    PageOrientation Orientation() const override { return orientation_; }
    int PaperSize() const override { return Paper; }
    int ScaleWidth() const override;
    int ScaleHeight() const override;
    QMargins PaperMargins() const override { return Margins; }
    double DpiX() const override { return Dpi; }
    double DpiY() const override { return Dpi; }
    int Page() const override { return page_; }

    double TextWidth(const QString& text) const override;
    double TextHeight(const QString& text = QStringLiteral("A")) const override;
    double ColumnWidth() const override { return charWidth(); }
    bool HasFont(const QString& face) const override;

    int DrawText(const QRect& rect, const QString& text, int flags) override;
    void FillRect(const QRect& rect, const QColor& color) override;
    void Line(int x1, int y1, int x2, int y2, const QColor& color = Qt::black) override;
    void DrawPicture(const QImage& picture, const QRect& target) override;
    // False when the document's lines, wrapped by these metrics, are taller than the rectangle.
    bool DrawDocument(QTextDocument& document, const QRect& rect) override;
    bool DocumentFits(QTextDocument& document, const QRect& rect) override;

    void NewPage() override;
    bool EndDoc() override;
    void KillDoc() override;
    QString ErrorString() const override { return FailEndDoc; }

    bool Ended() const { return ended_; }
    bool Killed() const { return killed_; }

    // The lines of text a wrapped DrawText of `text` in `width` pixels gives.
    QStringList WrapLines(const QString& text, int width, bool wordBreak) const;
    // The items of one kind (and page, when page > 0).
    QList<Item> ItemsOf(Item::Kind kind, int page = 0) const;
    // The Text items of a page joined into lines by their y, each piece put
    // at the character column its x gives (blanks before it); page 0: all pages.
    QStringList TextLines(int page = 0) const;

protected:
    void DrawTextAt(double x, double y, const QString& text) override;

private:
    double charWidth() const;
    double lineHeight() const;
    void begin();
    Item make(Item::Kind kind) const;

    PageOrientation orientation_ = PageOrientation::Portrait;
    int page_ = 0;
    bool ended_ = false;
    bool killed_ = false;
};
