#include "cardview/card_text_rtf.h"

#include "db/card_vocabulary.h"

#include "platform/richtext/rtf_color_table.h"
#include "platform/richtext/rtf_escape.h"

#include <vector>

namespace {

// The document's start: fonts, then the colour table (circles behind blue,
// green and red symbols in 2..4).
QString Prelude()
{
    return richtext::SymbolTextStart(QStringLiteral("{\\f0\\fswiss\\fcharset0\\fprq2 Arial;}"
                                                    "{\\f1\\fnil\\fcharset0\\fprq2 MagicSymbols;}"),
                                     QColor(128, 128, 255), QColor(56, 205, 56), QColor(255, 0, 0),
                                     QColor(255, 255, 255));
}

// A character that can be a mana symbol.
bool IsSymbolLetterOrDigit(QChar c) { return ManaSymbolOf(c).has_value(); }

QString ColorCode(QChar c)
{
    switch (ManaSymbolOf(c).value_or(ManaSymbolColor::Plain)) {
    case ManaSymbolColor::Blue: return QStringLiteral("\\cf2 ");
    case ManaSymbolColor::Green: return QStringLiteral("\\cf3 ");
    case ManaSymbolColor::Red: return QStringLiteral("\\cf4 ");
    case ManaSymbolColor::White: return QStringLiteral("\\cf8 ");
    default: return QStringLiteral("\\cf0 ");
    }
}

// One symbol drawn at 11 points in the symbol font, then back to the body.
QString WrappedSymbol(QChar c, int size)
{
    return QStringLiteral("\\f1\\fs22") + ColorCode(c) + c + QStringLiteral("\\fs")
        + QString::number(size) + QStringLiteral("\\cf0\\f0 ");
}

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The position after the RTF code that starts with the backslash at pos: a
// control word with its number, or an escaped character. Card data holds
// only escaped characters, so a symbol group that runs into the listing's
// own codes never takes their letters and digits for symbols.
qsizetype SkipRtfCode(const QString& text, qsizetype pos)
{
    qsizetype k = pos + 1;
    if (k >= text.size())
        return k;
    if (!IsAsciiLetter(text[k]))
        return k + 1;
    while (k < text.size() && IsAsciiLetter(text[k]))
        ++k;
    if (k + 1 < text.size() && text[k] == u'-' && text[k + 1] >= u'0' && text[k + 1] <= u'9')
        ++k;
    while (k < text.size() && text[k] >= u'0' && text[k] <= u'9')
        ++k;
    return k;
}

void WrapSymbols(QString& text, int size)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0)
            return;
        qsizetype j = open + 1;
        for (;;) {
            if (j >= text.size()) {
                from = j;
                break;
            }
            const QChar c = text[j];
            if (c == u'>') {
                from = j + 1;
                break;
            }
            if (c == u'\\') {
                j = SkipRtfCode(text, j);
                continue;
            }
            if (IsSymbolLetterOrDigit(c) && j + 1 < text.size()
                && IsManaSymbolChar(QString(text[j + 1]))) {
                const QString wrapped = WrappedSymbol(c, size);
                text.replace(j, 1, wrapped);
                j += wrapped.size();
            } else {
                ++j;
            }
        }
        if (from >= text.size())
            return;
    }
}

// The line breaks: carriage returns read as ";", then ";;", ";\par" and the
// remaining ";" all become one "\par" each, in that order over the whole
// text. The inserted code is followed by a blank only where the next
// character would otherwise run into it (a letter, a digit or a "-"), so it
// cannot swallow the text after it.
QString BreakLines(const QString& text)
{
    constexpr int kPar = -1;
    std::vector<int> v;
    v.reserve(size_t(text.size()));
    for (const QChar c : text)
        v.push_back(c == u'\r' ? int(u';') : int(c.unicode()));

    // ";;" -> \par
    std::vector<int> w;
    w.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == ';' && i + 1 < v.size() && v[i + 1] == ';') {
            w.push_back(kPar);
            ++i;
        } else {
            w.push_back(v[i]);
        }
    }

    // ";\par" -> \par, for inserted breaks and "\par" codes already there.
    auto literalParAt = [&w](size_t k) {
        static const char16_t code[] = u"\\par";
        if (k + 4 > w.size())
            return false;
        for (size_t m = 0; m < 4; ++m)
            if (w[k + m] != int(code[m]))
                return false;
        return true;
    };
    v.clear();
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i] == ';' && i + 1 < w.size() && (w[i + 1] == kPar || literalParAt(i + 1))) {
            const size_t len = w[i + 1] == kPar ? 1 : 4;
            for (size_t m = 0; m < len; ++m)
                v.push_back(w[i + 1 + m]);
            i += len;
        } else {
            v.push_back(w[i]);
        }
    }

    QString out;
    out.reserve(qsizetype(v.size()) + 16);
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == ';' || v[i] == kPar) {
            out += QStringLiteral("\\par");
            if (i + 1 < v.size() && v[i + 1] >= 0) {
                const QChar next{char16_t(v[i + 1])};
                const ushort u = next.unicode();
                if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                    || u == '-')
                    out += u' ';
            }
        } else {
            out += QChar(char16_t(v[i]));
        }
    }
    return out;
}

} // namespace


int CardTextBodySize(qsizetype textLength, qsizetype flavorLength, int target)
{
    int size;
    if (textLength <= 100)
        size = 20;
    else if (textLength <= 300)
        size = 16;
    else if (textLength <= 500)
        size = 14;
    else
        size = 12;
    if (target == 1 && textLength + flavorLength > 200)
        size -= 2;
    return size;
}

QString FormatCardTextRTF(QString& Text, const QString& Flavor, int Target, bool symbolFontInstalled)
{
    const int size = CardTextBodySize(Text.size(), Flavor.size(), Target);

    if (symbolFontInstalled) {
        WrapSymbols(Text, size);
        Text.remove(u'<');
        Text.remove(u'>');
        Text = BreakLines(Text);
    }
    Text = richtext::RtfEscapeNonAscii(Text);

    QString doc = Prelude();
    doc += QStringLiteral("{\\fs") + QString::number(size) + QStringLiteral("\\f0");
    // A digit right after the font code would be read as part of its number.
    if (!Text.isEmpty() && Text[0] >= u'0' && Text[0] <= u'9')
        doc += u' ';
    doc += Text;
    doc += QStringLiteral("} ");
    if (!Flavor.isEmpty()) {
        doc += QStringLiteral("{\\par\\par\\i\\fs12\\f0 ");
        doc += richtext::RtfEscape(Flavor);
        doc += QStringLiteral("}\\i0\\par ");
    }
    doc += QStringLiteral("\\par }");
    return doc;
}

QString CardTextListing(const CardTextListingValues& v)
{
    using richtext::RtfEscapeSpecials;
    QString s;
    s += QStringLiteral("{\\b\\f0\\fs22 ") + RtfEscapeSpecials(v.Name) + u'}';
    s += QStringLiteral("\\par \\f1\\fs24 ") + RtfEscapeSpecials(v.Cost) + QStringLiteral("\\fs16\\f0");
    s += QStringLiteral("\\par  Type: ") + RtfEscapeSpecials(v.TypeText);
    s += QStringLiteral("\\par ") + RtfEscapeSpecials(v.FoilWord) + RtfEscapeSpecials(v.RarityWord);
    s += QStringLiteral("\\par  Artist: ") + RtfEscapeSpecials(v.Artist);
    s += QStringLiteral("\\par  Edition: ") + RtfEscapeSpecials(v.Edition);
    s += QStringLiteral("\\par\\par ") + RtfEscapeSpecials(v.Text);
    return s;
}

QString CardTextTabRTF(const CardTextListingValues& values, const QString& flavor,
                       bool symbolFontInstalled)
{
    QString listing = CardTextListing(values);
    return FormatCardTextRTF(listing, flavor, 2, symbolFontInstalled);
}

QString CardFaceTextRTF(const QString& text, const QString& flavor, bool symbolFontInstalled)
{
    QString escaped = richtext::RtfEscapeSpecials(text);
    return FormatCardTextRTF(escaped, flavor, 1, symbolFontInstalled);
}
