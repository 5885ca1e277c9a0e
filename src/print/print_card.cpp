/*
 * Draws one proxy card at a slot of the printer page, from frame up to picture. Places are given
 * in design units from the slot origin and turned into device pixels by one scale per axis.
 * PrintCard stores the origin, draws the frame, measures the cost and edition mark to find how
 * wide the name and type line may be, then prints the texts and last the picture. The printer's
 * font, size and text colour are state shared by all these steps, so a step sets what it needs
 * before drawing or measuring. Texts that had to be cut are gathered by card name.
 */
#include "print/print_card.h"

#include "app/app_state.h"
#include "app/command_questions.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "app/symbol_fonts.h"
#include "cardview/card_pictures.h"
#include "db/card_vocabulary.h"
#include "db/db_paths.h"
#include "platform/print/printer.h"
#include "platform/text/vb.h"
#include "platform/text/vb_color.h"
#include "print/print_rich_text.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace {

const QString TextFace = QStringLiteral("Times New Roman");
const QString FallbackFace = QStringLiteral("Arial");

// Editions with one symbol, and editions with one per rarity (common, uncommon, rare).
struct SymbolEntry {
    // Upper case, because ProxyEditionSymbolFile raises the edition to upper case before an exact
    // comparison.
    const char* Code;
    const char* File; // one file, or the stem of three ("-c", "-u", "-r" follow)
    bool PerRarity;
};
// Code and file stem need not agree: ST uses msym-sh, while msym-st belongs to P4.
const SymbolEntry kSymbols[] = {
    {"AI", "msym-al", false},  {"AN", "msym-an", false},  {"AQ", "msym-aq", false},  {"DK", "msym-dk", false},
    {"FE", "msym-fe", false},  {"HL", "msym-hl", false},  {"IA", "msym-ia", false},  {"LG", "msym-lg", false},
    {"MI", "msym-mi", false},  {"ST", "msym-sh", false},  {"VI", "msym-vi", false},  {"WL", "msym-wl", false},
    {"TE", "msym-te", false},  {"P1", "msym-pt", false},  {"P2", "msym-pt2", false}, {"P4", "msym-st", true},
    {"EX", "msym-ex", true},   {"6E", "msym-6th", true},  {"IN", "msym-in", true},   {"MM", "msym-mm", true},
    {"NE", "msym-ne", true},   {"PY", "msym-py", true},   {"UY", "msym-ul", true},   {"UG", "msym-ug", true},
    {"US", "msym-us", true},   {"UD", "msym-ud", true},   {"P3", "msym-pt3", true},
};

// The places of the texts on a card (design units from the slot origin:
// left, top, right, bottom), on the frame drawn from boxes and over a
// template picture. A template (drawn at 36, 36) has its name bar at 58..697
// x 42..98 of the card (the picture window's frame crossing it from 93 on),
// its type bar at 66..689 x 584..636 and its foot bar at 66..689 x 942..1000,
// rounded at the corners: over it each text keeps inside the bar it is
// printed on (the drawn frame's places pass them on the right).
struct TextPlace {
    // Right and Bottom are edges, not sizes. Left also decides the alignment: DrawProxyText and
    // DrawProxyLine align right when it is above 200, so a place starting at 400 is right-aligned
    // and one at 65 or 75 left-aligned.
    int Left, Top, Right, Bottom;
};
struct PartPlaces {
    TextPlace Drawn;
    TextPlace OnTemplate;
};
constexpr PartPlaces NamePlace{{65, 45, 535, 94}, {65, 46, 535, 93}};
constexpr PartPlaces CostTextPlace{{400, 45, 710, 94}, {400, 46, 689, 93}};
constexpr PartPlaces CostSymbolPlace{{400, 35, 700, 94}, {400, 43, 689, 93}};
constexpr PartPlaces TypePlace{{75, 590, 500, 665}, {75, 590, 500, 634}};
constexpr PartPlaces EditionPlace{{400, 590, 690, 665}, {400, 590, 681, 634}};
constexpr PartPlaces PowerPlace{{400, 950, 710, 1050}, {400, 946, 681, 998}};
// Shares its band with PowerPlace: the artist runs from the left edge, the power is pushed against
// the right one.
constexpr PartPlaces ArtistPlace{{75, 950, 710, 1050}, {75, 946, 681, 998}};
// The edition symbol's place (it is 50 x 50 units).
constexpr int SymbolLeft = 625;
constexpr int SymbolTop = 580;
constexpr int SymbolTopOnTemplate = 585;

// Returns a reference to the shared constant; PrintCard takes a copy before it changes an edge.
const TextPlace& placeOf(const PartPlaces& part, const AppState& state)
{
    return IsOn(state.Settings.ProxyTemplate) ? part.OnTemplate : part.Drawn;
}

// The text may wrap, and the printer's font size may be lower afterwards (see DrawProxyText).
void drawAt(ProxyCardFace& face, const QString& text, const TextPlace& p)
{
    face.DrawProxyText(text, p.Left, p.Top, p.Right, p.Bottom);
}

// Where a text right-aligned in its place begins, in design units: its
// white copy lies 2 units further left.
double textLeft(const Printer& printer, double sx, const QString& text, const TextPlace& place)
{
    // TextWidth is in pixels, so it is divided by the scale. With Right 710, sx 2 and a text 120
    // pixels wide: 710 - 60 - 2 = 648. The font to be used for drawing must already be set.
    return place.Right - printer.TextWidth(text) / sx - 2;
}

// Keeps to a single line and leaves size and stretch as they were; false means the text did not
// fit.
bool drawLine(ProxyCardFace& face, const QString& text, const TextPlace& p)
{
    return face.DrawProxyLine(text, p.Left, p.Top, p.Right, p.Bottom);
}

} // namespace

// Blanks and letter case in the code do not matter. Anything outside the seven codes, an empty one
// included, gets the artifact template.
QString ProxyTemplateFile(const QString& colorCode)
{
    const QString code = colorCode.trimmed().toUpper();
    if (code == QLatin1String("R")) return QStringLiteral("template_red.jpg");
    if (code == QLatin1String("U")) return QStringLiteral("template_blue.jpg");
    if (code == QLatin1String("B")) return QStringLiteral("template_black.jpg");
    if (code == QLatin1String("G")) return QStringLiteral("template_green.jpg");
    if (code == QLatin1String("W")) return QStringLiteral("template_white.jpg");
    if (code == QLatin1String("GLD")) return QStringLiteral("template_gold.jpg");
    if (code == QLatin1String("LND")) return QStringLiteral("template_land.jpg");
    return QStringLiteral("template_artifact.jpg");
}

// Gives an empty string for an edition without an entry, which callers take as "no symbol".
// Examples: "ex" with "U" gives data/msym-ex-u.gif; "AN" gives data/msym-an.gif whatever the
// rarity. The rarity is compared with its case, and all but "C" and "U" take the "-r" file.
QString ProxyEditionSymbolFile(const QString& edition, const QString& rarity)
{
    const QString code = edition.toUpper();
    for (const SymbolEntry& e : kSymbols) {
        if (code != QLatin1String(e.Code))
            continue;
        QString file = QStringLiteral("data/") + QLatin1String(e.File);
        if (e.PerRarity) {
            if (rarity == QLatin1String("C"))
                file += QStringLiteral("-c");
            else if (rarity == QLatin1String("U"))
                file += QStringLiteral("-u");
            else
                file += QStringLiteral("-r");
        }
        return file + QStringLiteral(".gif");
    }
    return QString();
}

ProxyCardFace::ProxyCardFace(AppState& state, CommandQuestions& questions, Printer& printer, double sx, double sy)
    : state_(state), questions_(questions), printer_(printer), sx_(sx), sy_(sy)
{
}

// The origin is added before scaling and rounding, so equal positions land on the same pixel
// whichever item asks. Halves go to the even number: at sx 0.5, position 13 (6.5) becomes 6 and 15
// (7.5) becomes 8.
int ProxyCardFace::px(double units) const { return int(vb::RoundHalfEven((x_ + units) * sx_)); }

int ProxyCardFace::py(double units) const { return int(vb::RoundHalfEven((y_ + units) * sy_)); }

// Replaces a face the printer lacks with the fallback; size and bold are left alone.
void ProxyCardFace::setFace(const QString& face)
{
    printer_.SetFontName(printer_.HasFont(face) ? face : FallbackFace);
}

void ProxyCardFace::ResetProxyFont() { setFace(TextFace); }

// The size is the difference of two rounded edges, not a rounded width, so boxes sharing an edge
// meet without a gap or overlap.
void ProxyCardFace::fill(int left, int top, int right, int bottom, uint32_t rgb)
{
    const int l = px(left), t = py(top);
    printer_.FillRect(QRect(l, t, px(right) - l, py(bottom) - t), vb::ToQColor(int32_t(rgb)));
}

// Uses the line width PrintCard sets at its start, 2 design units.
void ProxyCardFace::outline(int left, int top, int right, int bottom)
{
    const int l = px(left), t = py(top), r = px(right), b = py(bottom);
    printer_.Line(l, t, r, t);
    printer_.Line(r, t, r, b);
    printer_.Line(r, b, l, b);
    printer_.Line(l, b, l, t);
}

// Returns false, drawing nothing, when the path is empty, the file is not found or it can't be
// read as an image.
bool ProxyCardFace::drawPictureFile(const QString& path, double left, double top, double width, double height)
{
    const QString file = path.isEmpty() ? QString() : FindFileIgnoringCase(path);
    if (file.isEmpty())
        return false;
    // Pictures are kept by found file name, so repeated cards and templates are loaded once. A
    // failed load is kept too, as a null image, and is not tried again.
    auto found = pictures_.find(file);
    if (found == pictures_.end())
        found = pictures_.emplace(file, QImage(file)).first;
    const QImage& picture = found->second;
    if (picture.isNull())
        return false;
    const int l = px(left), t = py(top);
    printer_.DrawPicture(picture, QRect(l, t, px(left + width) - l, py(top + height) - t));
    return true;
}

// Prints the text, then with ProxyColor on and overlay_ set a white copy 2 units higher and
// further left, so the first print shows as a shadow. Leaves the text colour black.
void ProxyCardFace::drawShadowed(const QString& text, QRect rect, int flags)
{
    if (!keepColor_)
        printer_.SetTextColor(Qt::black);
    printer_.DrawText(rect, text, flags);

    if (IsOn(state_.Settings.ProxyColor) && overlay_) {
        // Left plus width, because QRect::right() is one less than that.
        int l = rect.left(), t = rect.top(), r = rect.left() + rect.width();
        const int b = rect.top() + rect.height();
        t = int(vb::RoundHalfEven(t - 2 * sy_));
        // The edge the text is aligned to has to move: shifting the left edge of right-aligned
        // text would leave the copy exactly over the first print.
        if (flags & drawtext::Right)
            r = int(vb::RoundHalfEven(r - 2 * sx_));
        else
            l = int(vb::RoundHalfEven(l - 2 * sx_));
        printer_.SetTextColor(Qt::white);
        printer_.DrawText(QRect(l, t, r - l, b - t), text, flags);
    }
    printer_.SetTextColor(Qt::black);
}

// Prints word-wrapped text. It is measured first, and if it passes the bottom edge the font is
// made 2 points smaller, once, say from 11 to 9. The smaller size stays set, so callers set their
// size again before the next text.
void ProxyCardFace::DrawProxyText(const QString& text, int left, int top, int right, int bottom)
{
    const bool rightAligned = left > 200;
    const int flags = drawtext::WordBreak | drawtext::NoPrefix | (rightAligned ? drawtext::Right : 0);
    const int l = px(left), t = py(top), r = px(right), b = py(bottom);

    const int height = printer_.DrawText(QRect(l, t, r - l, b - t), text, flags | drawtext::CalcRect);
    if (t + height > b)
        printer_.SetFontSize(printer_.FontSize() - 2);
    drawShadowed(text, QRect(l, t, r - l, b - t), flags);
}

// Prints one line without wrapping. If it is too wide, the stretch drops in steps of 5 to its
// limit, and after that the size in half points to its own. The text is printed even if it is
// still too wide; the result is then false so that the caller can note the cut.
bool ProxyCardFace::DrawProxyLine(const QString& text, int left, int top, int right, int bottom)
{
    const bool rightAligned = left > 200;
    const int flags = drawtext::NoPrefix | (rightAligned ? drawtext::Right : 0);
    const int l = px(left), t = py(top), r = px(right), b = py(bottom);
    const double size = printer_.FontSize();
    const int stretch = printer_.FontStretch();
    const double room = r - l;
    auto tooWide = [&] { return printer_.TextWidth(text) > room; };
    // Narrower first (the letters keep their height), then smaller.
    while (tooWide() && printer_.FontStretch() > ProxyLineLeastStretch)
        printer_.SetFontStretch(std::max(ProxyLineLeastStretch, printer_.FontStretch() - 5));
    while (tooWide() && printer_.FontSize() > ProxyLineLeastSize)
        printer_.SetFontSize(std::max(ProxyLineLeastSize, printer_.FontSize() - 0.5));
    const bool fits = !tooWide();
    drawShadowed(text, QRect(l, t, r - l, b - t), flags);
    // Undo the shrinking, so one long text does not affect the next.
    printer_.SetFontStretch(stretch);
    printer_.SetFontSize(size);
    return fits;
}

// Boxes are painted from the outside in, each over the one before, so the order matters.
void ProxyCardFace::drawFrame(const ProxyCard& card)
{
    const SettingsType& s = state_.Settings;
    if (IsOn(s.ProxyTemplate)) {
        fill(5, 5, 745, 1035, 0x000000);
        fill(36, 36, 719, 1009, uint32_t(card.BorderColor));
        outline(36, 36, 719, 1009);
        // The template covers the same area as the border fill: 36 + 683 = 719 and 36 + 973 =
        // 1009. If its file is missing, a message is shown and the card goes on over the plain
        // border colour.
        const QString templatePath = DataFilePath(state_.AppDir, ProxyTemplateFile(card.Color));
        if (FileExists(templatePath))
            drawPictureFile(templatePath, 36, 36, 683, 973);
        else
            questions_.Ask(QStringLiteral("Can't load the template graphic: '") + templatePath + u'\'',
                           msgstyle::Exclamation);
    } else {
        fill(5, 5, 745, 1035, uint32_t(vb::RGB(220, 220, 220)));
        outline(5, 5, 745, 1035);
        fill(36, 36, 719, 1009, uint32_t(card.BorderColor));
        outline(36, 36, 719, 1009);
        fill(75, 94, 680, 581, 0xFFFFFF);
        outline(75, 94, 680, 581);
        fill(75, 625, 680, 929, uint32_t(card.TextBoxColor));
        outline(75, 625, 680, 929);
    }
}

// Prints the cost as plain text, or as symbols over coloured circles when the symbol font is
// switched on and installed. costLeft measures the same strings in the same fonts, so a change
// here must be made there too.
void ProxyCardFace::drawCost(const ProxyCard& card)
{
    const SettingsType& s = state_.Settings;
    if (!IsOn(s.ProxyMagicFont) || !IsOn(state_.SymbolFontInstalled)) {
        printer_.SetFontSize(9);
        drawAt(*this, card.Cost + u' ', placeOf(CostTextPlace, state_));
    } else {
        const QString symbolFace = QString::fromLatin1(SymbolFontFace);
        printer_.SetFontName(symbolFace);
        printer_.SetFontSize(14);
        // Symbols get no white copy.
        overlay_ = false;
        if (!card.Cost.isEmpty() && IsOn(s.ProxyColor)) {
            int16_t row = 5;
            printer_.SetTextColor(vb::ToQColor(GetCardRGBColor(state_, questions_, row, card.Color)));
            // One circle for each character, so "2RR" gets "OOO". "10" has two characters but is
            // printed as a single glyph, so it gets one circle.
            const QString circles = card.Cost == QLatin1String("10") ? QStringLiteral("O")
                                                                     : QString(card.Cost.size(), u'O');
            // Without this drawShadowed would print the circles black.
            keepColor_ = true;
            drawAt(*this, circles, placeOf(CostSymbolPlace, state_));
            keepColor_ = false;
        }
        // Set again because printing the circles may have lowered the size from 14 to 12, and the
        // symbols must match the width costLeft measured.
        printer_.SetFontName(symbolFace);
        printer_.SetFontSize(14);
        printer_.SetFontBold(false);
        drawAt(*this, card.Cost == QLatin1String("10") ? QString(QChar(186)) : card.Cost, placeOf(CostSymbolPlace, state_));
        overlay_ = true;
        ResetProxyFont();
    }
}

void ProxyCardFace::drawRules(const ProxyCard& card)
{
    const SettingsType& s = state_.Settings;
    int left = px(95);
    const int top = py(645);
    int right = px(660);
    const int bottom = py(925);
    // Over a template the text moves in 18 more units on both sides, from 95..660 to 113..642.
    if (IsOn(s.ProxyTemplate)) {
        left = int(vb::RoundHalfEven(left + 18 * sx_));
        right = int(vb::RoundHalfEven(right - 18 * sx_));
    }
    // A copy, so the card's own text stays as it was whatever PrintRichText does with its
    // argument.
    QString rules = card.Text;
    if (!PrintRichText(state_, printer_, rules, card.Flavor, card.RawType, QRect(left, top, right - left, bottom - top)))
        noteCut(card, QStringLiteral("rules text"));
}

// Keeps one entry per card name and each part once in it: four copies of a card whose name is cut
// add a single "name". Entries stay in the order of printing.
void ProxyCardFace::noteCut(const ProxyCard& card, const QString& part)
{
    auto at = std::find_if(cut_.begin(), cut_.end(), [&](const CutCard& c) { return c.Name == card.Name; });
    if (at == cut_.end())
        at = cut_.insert(cut_.end(), CutCard{card.Name, {}});
    if (!at->Parts.contains(part))
        at->Parts.append(part);
}

// Finds where the printed cost will begin, in design units. It sets the printer's font to measure,
// so it must run before the font for the name is chosen.
double ProxyCardFace::costLeft(const ProxyCard& card)
{
    if (!IsOn(state_.Settings.ProxyMagicFont) || !IsOn(state_.SymbolFontInstalled)) {
        setFace(TextFace);
        printer_.SetFontBold(false);
        printer_.SetFontSize(9);
        return textLeft(printer_, sx_, card.Cost + u' ', placeOf(CostTextPlace, state_));
    }
    // No symbols to keep clear of: the name may use its whole place.
    if (card.Cost.isEmpty())
        return placeOf(CostSymbolPlace, state_).Right;
    printer_.SetFontName(QString::fromLatin1(SymbolFontFace));
    printer_.SetFontBold(false);
    printer_.SetFontSize(14);
    const QString symbols = card.Cost == QLatin1String("10") ? QString(QChar(186)) : card.Cost;
    const QString circles = card.Cost == QLatin1String("10") ? QStringLiteral("O") : QString(card.Cost.size(), u'O');
    const TextPlace& place = placeOf(CostSymbolPlace, state_);
    // Circles and symbols can differ in width, so the one reaching further left counts. Without
    // colour no circles are printed, and place.Right leaves the minimum to the symbols.
    return std::min(textLeft(printer_, sx_, symbols, place),
                    IsOn(state_.Settings.ProxyColor) ? textLeft(printer_, sx_, circles, place) : place.Right);
}

// Finds where the edition mark will begin: at the symbol, at the right edge if the edition has
// none, or at the measured edition text. Like costLeft it changes the printer's font.
double ProxyCardFace::editionLeft(const ProxyCard& card)
{
    if (IsOn(state_.Settings.ProxyEditionSymbols))
        return ProxyEditionSymbolFile(card.Edition, card.Rarity).isEmpty() ? placeOf(EditionPlace, state_).Right
                                                                           : SymbolLeft;
    setFace(TextFace);
    printer_.SetFontBold(false);
    printer_.SetFontSize(8);
    return textLeft(printer_, sx_, card.Edition + u' ', placeOf(EditionPlace, state_));
}

// x and y are the slot's origin in design units, not pixels. They are stored first because every
// px and py call below depends on them.
void ProxyCardFace::PrintCard(int x, int y, const ProxyCard& card)
{
    x_ = x;
    y_ = y;
    TraceLog& trace = state_.Trace;
    const SettingsType& s = state_.Settings;
    trace.Write(QStringLiteral("PrintCard"));
    printer_.SetDrawWidth(int(vb::RoundHalfEven(2 * sx_)));
    trace.Write(QStringLiteral("PrintLine X_Offset=%1 YOffset=%2").arg(x).arg(y));

    const QString picture = ResolvePicturePath(card.Picture, LocalPath(s.PicturePath));

    // A scan of the whole card: outline and scan, nothing else.
    if (card.Picture.contains(QLatin1String(".full."), Qt::CaseInsensitive)) {
        outline(5, 5, 745, 1035);
        drawPictureFile(picture, 36, 36, 683, 973);
        return;
    }

    // Comes before the texts, since its fills would cover them.
    drawFrame(card);

    // The name and the type line end before the cost and the edition mark
    // beside them on their bars.
    constexpr int Gap = 8;
    TextPlace namePlace = placeOf(NamePlace, state_);
    // The name's place can only shrink: a cost beginning at 500.6 ends it at 500 - 8 = 492, one
    // beginning at 648 leaves it at 535.
    namePlace.Right = std::min(namePlace.Right, int(std::floor(costLeft(card))) - Gap);
    TextPlace typePlace = placeOf(TypePlace, state_);
    // The type line's place can only grow: a symbol at 625 lets it run to 617, no symbol to 682 on
    // the drawn frame, and a long edition text leaves it at 500.
    typePlace.Right = std::max(typePlace.Right, std::min(placeOf(EditionPlace, state_).Right,
                                                         int(std::floor(editionLeft(card))) - Gap));

    trace.Write(QStringLiteral("LoadMagicFont"));
    overlay_ = true;
    keepColor_ = false;
    printer_.SetFontBold(false);
    setFace(IsOn(s.ProxyMagicFont) ? QString::fromLatin1(NameFontFace) : TextFace);

    trace.Write(QStringLiteral("PrintCardName"));
    printer_.SetFontSize(10);
    // The translated name is printed when there is one; cuts are still noted under card.Name.
    const bool ownName =
        card.LangName.isEmpty() || card.LangName.compare(QLatin1String("<unknown>"), Qt::CaseInsensitive) == 0;
    if (!drawLine(*this, ownName ? card.Name : card.LangName, namePlace))
        noteCut(card, QStringLiteral("name"));
    ResetProxyFont();

    trace.Write(QStringLiteral("Print P/T"));
    printer_.SetFontSize(11);
    printer_.SetFontBold(true);
    drawAt(*this, card.PT, placeOf(PowerPlace, state_));
    printer_.SetFontBold(false);

    trace.Write(QStringLiteral("PrintCastingCost"));
    drawCost(card);

    trace.Write(QStringLiteral("Print Type"));
    // The size must be set here, as drawCost leaves its own behind.
    printer_.SetFontSize(8);
    if (!drawLine(*this, card.TypeLine, typePlace))
        noteCut(card, QStringLiteral("type line"));

    trace.Write(QStringLiteral("Print Text"));
    drawRules(card);

    trace.Write(QStringLiteral("Print Edition"));
    if (IsOn(s.ProxyEditionSymbols)) {
        const QString symbol = ProxyEditionSymbolFile(card.Edition, card.Rarity);
        // An edition without a symbol gets no mark at all, not its code as text.
        if (!symbol.isEmpty())
            drawPictureFile(DataFilePath(state_.AppDir, GetFileName(symbol)), SymbolLeft,
                            IsOn(s.ProxyTemplate) ? SymbolTopOnTemplate : SymbolTop, 50, 50);
    } else {
        printer_.SetFontSize(8);
        drawAt(*this, card.Edition + u' ', placeOf(EditionPlace, state_));
        ResetProxyFont();
    }

    trace.Write(QStringLiteral("Print Artist"));
    printer_.SetFontSize(8);
    drawAt(*this, QStringLiteral("Illus. ") + card.Artist, placeOf(ArtistPlace, state_));

    trace.Write(QStringLiteral("Print Picture"));
    // The picture fills the window: 76..679 x 95..580 on the drawn frame, one unit inside its
    // outline, and 84..671 x 98..570 on a template. If it can't be loaded the window stays as the
    // frame left it.
    if (!card.Picture.isEmpty()) {
        if (IsOn(s.ProxyTemplate))
            drawPictureFile(picture, 84, 98, 587, 472);
        else
            drawPictureFile(picture, 76, 95, 603, 485);
    }
}
