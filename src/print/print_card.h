#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

struct AppState;
class CommandQuestions;
class Printer;

// The values of one proxy card: gathered from the master list and the grid
// row by the proxy printout, drawn by ProxyCardFace.
struct ProxyCard {
    QString Name;       // base name from the master list
    QString LangName;   // name in the grid row's language, or ""
    QString TypeLine;   // expanded type line
    QString RawType;    // type line as stored
    QString Text;       // rules text as stored (card-text markup)
    QString Flavor;
    QString PT;         // P/T followed by one blank
    QString Cost;
    QString Color;      // colour code
    QString Artist;
    QString Picture;    // picture path as stored
    QString Edition;    // edition code from the queue entry
    QString Rarity;     // rarity from the queue entry
    int32_t BorderColor = 0xFFFFFF;  // RGB of the frame
    int32_t TextBoxColor = 0xFFFFFF; // RGB of the text box
};

// Design units: 1/300 inch. A card slot is 740 x 1030 units.
inline constexpr int ProxyCardWidth = 740;
inline constexpr int ProxyCardHeight = 1030;
// The smallest a name or type line is drawn to fit its bar: narrower first,
// down to this stretch (percent), then smaller, down to this size (points).
inline constexpr int ProxyLineLeastStretch = 80;
inline constexpr double ProxyLineLeastSize = 5;

// The frame template of a colour code (compared in capitals, blanks
// trimmed): "template_red.jpg" ... "template_artifact.jpg"; any other code
// takes the artifact frame, as it takes the artifact colour.
QString ProxyTemplateFile(const QString& colorCode);

// The edition symbol file of an edition code (compared in capitals) and a
// rarity ("C" and "U" exactly choose the common and uncommon symbol of an
// edition with three, anything else the rare one): "data/msym-al.gif" ...;
// "" for an edition without a symbol.
QString ProxyEditionSymbolFile(const QString& edition, const QString& rarity);

// Draws proxy cards on a printer page: the card's parts at fixed places in
// design units from the slot origin (over a template picture, each text
// inside the template's bar or box it is printed on), scaled by sx and sy
// (printer pixels per design unit), with the proxy options of the settings. Pictures are read
// from files (templates and edition symbols from the data folder, card
// pictures from the picture folder); one that is missing or unreadable is
// left out (a missing frame template is told through `questions`).
class ProxyCardFace {
public:
    ProxyCardFace(AppState& state, CommandQuestions& questions, Printer& printer, double sx, double sy);

    // Draws one card with its slot's top left corner at (x, y) design units.
    void PrintCard(int x, int y, const ProxyCard& card);
    // Draws a text into a card rectangle (design units from the slot origin)
    // in the printer's current face and size: right aligned when left > 200,
    // word-wrapped, 2 points smaller once when it does not fit, cut at the
    // rectangle's edge; with colour on (and the overlay on) a white copy 2
    // units up and to the left.
    void DrawProxyText(const QString& text, int left, int top, int right, int bottom);
    // Draws a text on one line into a card's bar (design units from the slot
    // origin), aligned and shadowed as DrawProxyText: in the printer's
    // current face from its current size, drawn narrower and then smaller as
    // far as it must to fit the bar's width (down to ProxyLineLeastSize
    // points at ProxyLineLeastStretch percent). False when it does not fit
    // even so: it is drawn at the least and cut at the bar's edge. The
    // printer's size and stretch are as they were afterwards.
    bool DrawProxyLine(const QString& text, int left, int top, int right, int bottom);
    // The printer's face becomes the text face ("Times New Roman", else "Arial").
    void ResetProxyFont();
    // The cards with a text that did not fit its place and was cut, in the
    // order drawn, each once with what was cut: "name", "type line", "rules
    // text".
    struct CutCard {
        QString Name;
        QStringList Parts;
    };
    const std::vector<CutCard>& CutCards() const { return cut_; }

private:
    void setFace(const QString& face);
    int px(double units) const;
    int py(double units) const;
    void fill(int left, int top, int right, int bottom, uint32_t rgb);
    void outline(int left, int top, int right, int bottom);
    // The steps of PrintCard: the frame (a template picture or filled boxes),
    // the casting cost (coloured circles under the symbols when the symbol
    // font is used), the rules and flavour text in the text box.
    void drawFrame(const ProxyCard& card);
    void drawCost(const ProxyCard& card);
    void drawRules(const ProxyCard& card);
    bool drawPictureFile(const QString& path, double left, double top, double width, double height);
    // Where the cost begins (design units from the slot origin): the left
    // edge of its text as drawCost draws it; the right edge of its place
    // for a card without a cost.
    double costLeft(const ProxyCard& card);
    // Where the edition mark begins: the symbol's left edge, the edition
    // code's, or the right edge of its place for an edition without a symbol.
    double editionLeft(const ProxyCard& card);
    // Draws a text (DrawText flags) in black, with its white copy when the
    // colour and the overlay are on.
    void drawShadowed(const QString& text, QRect rect, int flags);
    void noteCut(const ProxyCard& card, const QString& part);

    AppState& state_;
    CommandQuestions& questions_;
    Printer& printer_;
    double sx_;
    double sy_;
    int x_ = 0;
    int y_ = 0;
    bool overlay_ = true;
    bool keepColor_ = false;
    std::vector<CutCard> cut_;
    // Pictures read so far, by file: a picture drawn on many cards is one
    // picture to the printer (a PDF holds it once).
    std::map<QString, QImage> pictures_;
};
