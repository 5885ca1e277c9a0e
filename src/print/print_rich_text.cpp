#include "print/print_rich_text.h"

#include "app/app_state.h"
#include "app/services.h"
#include "db/card_vocabulary.h"
#include "platform/print/printer.h"
#include "platform/richtext/rtf_color_table.h"
#include "platform/richtext/rtf_escape.h"
#include "platform/richtext/rtf_reader.h"
#include "platform/text/vb.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace {

// Marks left in the text while it is converted: the end of an inserted
// symbol run ("\f0") and of an inserted paragraph code ("\par"). Each later
// becomes a blank where the text after it would otherwise run into the code
// (a digit read as part of "\f0", a letter as part of "\par"), else nothing.
constexpr char16_t RunEnd = 0xE000;
constexpr char16_t ParEnd = 0xE001;

// The document's start: fonts, then the colour table (pale circles behind
// blue, green and red symbols in 2..4).
QString Prelude()
{
    return richtext::SymbolTextStart(QStringLiteral("{\\f0\\fswiss\\fcharset0\\fprq2 Times New Roman;}"
                                                    "{\\f1\\fnil\\fcharset0\\fprq2 MagicSymbols;}"
                                                    "{\\f2\\fswiss\\fcharset0\\fprq2 Goudy Medieval;}"),
                                     QColor(152, 181, 226), QColor(180, 255, 180), QColor(255, 180, 180),
                                     QColor(192, 192, 192));
}

// The characters a symbol group turns into glyphs: the mana symbols.
bool IsConvertible(QChar c) { return ManaSymbolOf(c).has_value(); }

// A neighbour of a symbol: a symbol character, or the end of a run just
// inserted (which ends in the digit of its "\f0").
bool IsNeighbour(const QString& t, qsizetype k)
{
    if (k < 0 || k >= t.size())
        return false;
    if (t[k] == QChar(RunEnd))
        return true;
    return IsManaSymbolChar(QString(t[k]));
}

QString CircleColor(QChar c)
{
    switch (ManaSymbolOf(c).value_or(ManaSymbolColor::Plain)) {
    case ManaSymbolColor::Blue: return QStringLiteral("\\cf2");
    case ManaSymbolColor::Green: return QStringLiteral("\\cf3");
    case ManaSymbolColor::Red: return QStringLiteral("\\cf4");
    case ManaSymbolColor::White: return QStringLiteral("\\cf5");
    default: return QStringLiteral("\\cf6");
    }
}

QString SymbolRun(QChar c, bool circles)
{
    if (c.toUpper() == u'T' || circles)
        return QStringLiteral("\\f1") + CircleColor(c) + QStringLiteral(" o\\cf0 ") + c + QStringLiteral("\\f0")
               + QChar(RunEnd);
    return QStringLiteral("\\f1 ") + c + QStringLiteral("\\f0") + QChar(RunEnd);
}

void ConvertSymbolGroups(QString& t, bool circles)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = t.indexOf(u'<', from);
        if (open < 0)
            return;
        qsizetype j = open + 1;
        while (j < t.size() && t[j] != u'>') {
            const QChar c = t[j];
            if (IsConvertible(c) && IsNeighbour(t, j - 1) && IsNeighbour(t, j + 1)) {
                const QString run = SymbolRun(c, circles);
                t.replace(j, 1, run);
                j += run.size();
            } else {
                ++j;
            }
        }
        from = j + 1;
    }
}

bool IsAsciiLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The marks become a delimiting blank where the next character needs one.
QString ResolveMarks(const QString& t)
{
    QString out;
    out.reserve(t.size() + 8);
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const QChar next = i + 1 < t.size() ? t[i + 1] : QChar();
        if (c == QChar(RunEnd)) {
            // A digit would lengthen the font number; a blank would be taken as the delimiter.
            if ((next >= u'0' && next <= u'9') || next == u' ')
                out += u' ';
        } else if (c == QChar(ParEnd)) {
            if (IsAsciiLetterOrDigit(next) || next == u'-')
                out += u' ';
        } else {
            out += c;
        }
    }
    return out;
}

QString WithoutMarks(QString t)
{
    t.remove(QChar(RunEnd));
    t.remove(QChar(ParEnd));
    return t;
}

// The blanks that stand between the rich text's groups (before the rules
// text's group and after it) are in the document's default size; they take
// the text's size, so that no line of the text is taller than its words
// (the last line of a paragraph would otherwise stand apart).
void EvenBlanks(QTextDocument& document, int points)
{
    std::vector<std::pair<int, int>> blanks; // position, length
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.text().trimmed().isEmpty() && f.charFormat().fontPointSize() != points)
                blanks.emplace_back(f.position(), f.length());
        }
    QTextCharFormat size;
    size.setFontPointSize(points);
    QTextCursor cursor(&document);
    for (const auto& [position, length] : blanks) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(size);
    }
}

} // namespace

QString ProxyTextMeasureText(const QString& RulesText, const QString& FlavorText, const QString& TypeLine)
{
    QString measure = RulesText;
    if (!FlavorText.isEmpty())
        measure += QStringLiteral("\r\n\r\n") + FlavorText;
    FormatTextBox(measure, TypeLine, 0);
    return measure;
}

int ChooseProxyTextSize(Printer& printer, const QString& measureText, const QRect& rect,
                        const std::function<void()>& between)
{
    // The printer breaks lines at line feeds; the stored text may use carriage returns alone.
    QString lines = measureText;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    // 100 pixels of a 300-dpi printer kept free below the text, in this printer's pixels.
    const int reserve = int(vb::RoundHalfEven(100 * printer.DpiY() / 300.0));
    int size = measureText.size() == 3 ? 80 : 10;
    while (size > 5) {
        printer.SetFontSize(size);
        const int height =
            printer.DrawText(rect, lines, drawtext::CalcRect | drawtext::WordBreak | drawtext::NoPrefix);
        if (height + reserve <= rect.height())
            return size;
        --size;
        if (between)
            between();
    }
    return 5;
}

QString ProxyCardTextRTF(QString& RulesText, const QString& FlavorText, const QString& TypeLine, int points,
                         bool ConvertSymbols, bool Circles)
{
    const int n = points * 2;
    QString t = richtext::RtfEscapeSpecials(RulesText);
    FormatTextBox(t, TypeLine, -1);
    if (ConvertSymbols) {
        ConvertSymbolGroups(t, Circles);
        t.remove(u'<');
        t.remove(u'>');
        t.replace(QStringLiteral("\\par ;"), QStringLiteral("\\par") + QChar(ParEnd));
        t.replace(QStringLiteral(";"), QStringLiteral("\\par") + QChar(ParEnd));
    }
    // The line breaks of the stored text: the reader of rich text ignores
    // carriage returns, so each becomes a paragraph code.
    const bool hasReturn = t.contains(u'\r');
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\\par") + QChar(ParEnd));
    t.replace(QStringLiteral("\r"), QStringLiteral("\\par") + QChar(ParEnd));
    const qsizetype length = WithoutMarks(t).size();
    t = richtext::RtfEscapeNonAscii(ResolveMarks(t));
    RulesText = t;

    const QString size = QString::number(n);
    QString doc = Prelude();
    if (!RulesText.isEmpty()) {
        if (hasReturn || length >= 40)
            doc += QStringLiteral(" {\\f0\\fs") + size + u' ' + RulesText + QStringLiteral("} ");
        else
            doc += QStringLiteral("\\qc{\\f0\\fs") + size + QStringLiteral("\\par ") + RulesText + QStringLiteral("} ");
    }
    if (!FlavorText.isEmpty()) {
        if (!RulesText.isEmpty())
            doc += QStringLiteral("\\par\\fs10\\par");
        doc += QStringLiteral("{\\i\\f0\\fs") + size + u' ' + richtext::RtfEscape(FlavorText)
               + QStringLiteral("}\\i0\\par ");
    }
    doc += QStringLiteral("\\par }");
    return doc;
}

bool PrintRichText(AppState& state, Printer& printer, QString& RulesText, const QString& FlavorText,
                   const QString& TypeLine, const QRect& rect)
{
    state.Trace.Write(QStringLiteral("Print Rich Text"));
    const QString measure = ProxyTextMeasureText(RulesText, FlavorText, TypeLine);
    const bool convert = IsOn(state.Settings.ProxyMagicFont) && IsOn(state.SymbolFontInstalled);
    const bool circles = IsOn(state.Settings.ProxyColor);
    // The size the measure chooses; smaller while the text as it is drawn
    // (its symbols and the line breaks they bring) would not hold in the box.
    int size = ChooseProxyTextSize(printer, measure, rect, [&state] { ProgressStep(state); });
    QString rules;
    QTextDocument document;
    for (;;) {
        rules = RulesText;
        const QString rtf = ProxyCardTextRTF(rules, FlavorText, TypeLine, size, convert, circles);
        document.clear();
        richtext::RtfReader::Read(rtf, document);
        EvenBlanks(document, size);
        if (size <= 5 || printer.DocumentFits(document, rect))
            break;
        printer.SetFontSize(--size);
    }
    RulesText = rules;
    return printer.DrawDocument(document, rect);
}
