#include "platform/text/vb.h"

#include "platform/text/vb_error.h"

#include <cmath>
#include <limits>

namespace vb {

namespace {

bool isBlank(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A whole number of up to 15 digits with an optional sign (blanks anywhere),
// the common case, read at once; false for any other text.
bool plainWholeNumber(const QString& text, double& value)
{
    bool negative = false, sign = false;
    int digits = 0;
    qint64 v = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isBlank(c))
            continue;
        if ((u == '+' || u == '-') && !sign && digits == 0) {
            sign = true;
            negative = u == '-';
        } else if (u >= '0' && u <= '9' && digits < 15) {
            v = v * 10 + (u - '0');
            ++digits;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    value = negative ? -double(v) : double(v);
    return true;
}

} // namespace

double Val(const QString& text)
{
    if (double v = 0; plainWholeNumber(text, v))
        return v;
    // Val skips blanks anywhere in the number, as the runtime does ("1 2" is 12).
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            s.append(c);

    if (s.size() >= 2 && s[0] == '&') {
        const QChar p = s[1].toUpper();
        int base = 0;
        int start = 2;
        if (p == 'H')
            base = 16;
        else if (p == 'O')
            base = 8;
        else if (p.isDigit()) {
            base = 8;
            start = 1;
        }
        if (base != 0) {
            auto isDigitOf = [base](QChar c) {
                const QChar u = c.toUpper();
                if (base == 16)
                    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F');
                return u >= '0' && u <= '7';
            };
            int end = start;
            while (end < s.size() && isDigitOf(s[end]))
                ++end;
            if (end == start)
                return 0;
            bool ok = false;
            const qulonglong v = s.mid(start, end - start).toULongLong(&ok, base);
            if (!ok)
                return 0;
            // Up to four hex digits read as a 16-bit value, more as 32-bit.
            if (base == 16 && end - start <= 4)
                return static_cast<double>(static_cast<int16_t>(v & 0xFFFF));
            return static_cast<double>(static_cast<int32_t>(v & 0xFFFFFFFFu));
        }
    }

    int i = 0;
    const int n = s.size();
    QString num;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        num.append(s[i++]);
    bool digits = false;
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        num.append(s[i++]);
        digits = true;
    }
    if (i < n && s[i] == '.') {
        num.append(s[i++]);
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            num.append(s[i++]);
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        int j = i + 1;
        QString exp = "e";
        if (j < n && (s[j] == '+' || s[j] == '-'))
            exp.append(s[j++]);
        bool expDigits = false;
        while (j < n && s[j].isDigit() && s[j].unicode() < 128) {
            exp.append(s[j++]);
            expDigits = true;
        }
        if (expDigits)
            num.append(exp);
    }
    bool ok = false;
    const double v = num.toDouble(&ok);
    return ok ? v : 0;
}

double RoundHalfEven(double value)
{
    return std::nearbyint(value); // default rounding mode is to nearest, ties to even
}

int16_t CInt(double value)
{
    const double r = RoundHalfEven(value);
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        throw VbError(vberr::Overflow, "Overflow");
    return static_cast<int16_t>(r);
}

int32_t CLng(double value)
{
    const double r = RoundHalfEven(value);
    if (!std::isfinite(r) || r < static_cast<double>(std::numeric_limits<int32_t>::min())
        || r > static_cast<double>(std::numeric_limits<int32_t>::max()))
        throw VbError(vberr::Overflow, "Overflow");
    return static_cast<int32_t>(r);
}

} // namespace vb
