#include "platform/richtext/rtf_escape.h"

namespace richtext {

QString RtfEscapeSpecials(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\';
        out += c;
    }
    return out;
}

QString RtfEscapeNonAscii(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        if (unit < 128) {
            out += c;
        } else {
            const int n = unit >= 0x8000 ? int(unit) - 0x10000 : int(unit);
            out += QStringLiteral("\\u%1?").arg(n);
        }
    }
    return out;
}

QString RtfEscape(const QString& text)
{
    return RtfEscapeNonAscii(RtfEscapeSpecials(text));
}

} // namespace richtext
