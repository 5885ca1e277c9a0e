#include "app/parse_number.h"

#include "platform/text/vb.h"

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
