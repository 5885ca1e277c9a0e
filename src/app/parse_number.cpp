#include "app/parse_number.h"

#include "platform/text/vb.h"

#include <algorithm>
#include <charconv>
#include <cmath>

double ParseNumber(QString& text)
{
    if (text.isEmpty())
        return 0;
    text = text.trimmed();
    QString digits;
    digits.reserve(text.size());
    int separators = 0;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        } else if (c == u',' || c == u'.') {
            digits.append(QChar(u'.'));
            ++separators;
        }
    }
    if (separators >= 2) {
        const qsizetype last = digits.lastIndexOf(QChar(u'.'));
        QString kept;
        kept.reserve(digits.size());
        for (qsizetype i = 0; i < digits.size(); ++i)
            if (digits[i] != u'.' || i == last)
                kept.append(digits[i]);
        digits = kept;
    }
    return vb::Val(digits);
}

double ParseNumber(const QString& text)
{
    QString copy = text;
    return ParseNumber(copy);
}

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Characters that group the digits of a number in threes besides "," and ".".
bool isGroupMark(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || c == u'\'' || c == QChar(0x2019);
}

// The digits of the whole part of an amount, grouped in threes by `group`
// (or by a blank or an apostrophe) or not grouped at all; "" when the text
// is no such part.
QString wholeDigits(const QString& text, QChar group)
{
    QString digits;
    QChar mark;       // the one mark this number groups with
    int run = 0;      // digits since the last mark
    bool grouped = false;
    for (QChar c : text) {
        if (isDigit(c)) {
            digits.append(c);
            ++run;
            continue;
        }
        if ((c != group && !isGroupMark(c)) || (!mark.isNull() && c != mark))
            return QString();
        // The first group holds one to three digits, every later one three.
        if (run == 0 || run > 3 || (grouped && run != 3))
            return QString();
        mark = c;
        grouped = true;
        run = 0;
    }
    if (grouped && run != 3)
        return QString();
    return digits;
}

// The amount's text without blanks around it and without a currency sign
// before or after it.
QString withoutCurrencySign(const QString& text)
{
    QString t = text.trimmed();
    if (!t.isEmpty() && t.front().category() == QChar::Symbol_Currency)
        t = t.mid(1).trimmed();
    else if (!t.isEmpty() && t.back().category() == QChar::Symbol_Currency)
        t = t.chopped(1).trimmed();
    return t;
}

} // namespace

std::optional<double> ReadWrittenAmount(const QString& text)
{
    const QString t = withoutCurrencySign(text);
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype dots = t.count(u'.');
    const qsizetype commas = t.count(u',');
    // The decimal separator: the later of "." and "," when both stand in the
    // text, else one that stands alone; a repeated one only groups.
    QChar decimal;
    if (dots > 0 && commas > 0)
        decimal = t.lastIndexOf(u'.') > t.lastIndexOf(u',') ? u'.' : u',';
    else if (dots == 1)
        decimal = u'.';
    else if (commas == 1)
        decimal = u',';
    if (!decimal.isNull() && t.count(decimal) != 1)
        return std::nullopt;
    QChar group;
    if (dots > 0 && commas > 0)
        group = decimal == u'.' ? u',' : u'.';
    else if (decimal.isNull())
        group = dots > 0 ? u'.' : u',';
    const qsizetype point = decimal.isNull() ? t.size() : t.indexOf(decimal);
    const QString whole = t.left(point);
    const QString fraction = t.mid(point + 1);
    for (QChar c : fraction)
        if (!isDigit(c))
            return std::nullopt;
    const QString digits = wholeDigits(whole, group);
    if (digits.isEmpty() && !whole.isEmpty())
        return std::nullopt;
    if (digits.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = (QStringLiteral("0") + digits + QLatin1Char('.') + fraction + QLatin1Char('0')).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> ThousandsReading(const QString& text)
{
    const QString t = withoutCurrencySign(text);
    const qsizetype at = std::max(t.indexOf(u'.'), t.indexOf(u','));
    if (at < 1 || at > 3 || t.size() - at - 1 != 3 || t.front() == u'0')
        return std::nullopt;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (i != at && !isDigit(t[i]))
            return std::nullopt;
    return (t.left(at) + t.mid(at + 1)).toDouble();
}

QByteArray WrittenAmount(double value)
{
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4).ptr;
    QByteArray s(digits, end - digits);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    if (s == "-0")
        s = "0";
    return s;
}
