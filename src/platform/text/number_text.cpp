#include "platform/text/number_text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

bool StrictNumber(const QString& text, double& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (t.size() >= 2 && t[0] == u'&') {
        const QChar p = t[1].toUpper();
        const int base = p == u'H' ? 16 : p == u'O' ? 8 : 0;
        if (base == 0)
            return false;
        QString digits = t.mid(2);
        if (digits.endsWith(u'&'))
            digits.chop(1);
        bool ok = false;
        const qulonglong v = digits.toULongLong(&ok, base);
        if (!ok || digits.isEmpty() || v > 0xFFFFFFFFull)
            return false;
        out = static_cast<double>(v);
        return true;
    }
    int i = 0;
    const int n = t.size();
    if (t[i] == u'+' || t[i] == u'-')
        ++i;
    bool digits = false;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') {
        ++i;
        digits = true;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        bool exp = false;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') {
            ++i;
            exp = true;
        }
        if (!exp)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

double LeadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const int start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    int end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && text[j] >= u'0' && text[j] <= u'9') {
            while (j < n && text[j] >= u'0' && text[j] <= u'9')
                ++j;
            end = j;
        }
    }
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

long long LeadingInteger(const QString& text)
{
    int i = 0;
    const int n = text.size();
    bool negative = false;
    if (i < n && text[i] == u'-') {
        negative = true;
        ++i;
    }
    long long v = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        if (v < 1'000'000'000'000LL)
            v = v * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    return negative ? -v : v;
}

int LeadingDigits(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    qint64 n = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        n = std::min<qint64>(n * 10 + (text[i].unicode() - '0'), 2147483647);
        ++i;
    }
    return int(n);
}

std::optional<double> TypedNumber(const QString& text, bool currency)
{
    const QLocale locale;
    QString t = text.trimmed();
    if (currency)
        t.remove(locale.currencySymbol());
    t = t.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}
