#include "platform/text/text_codec.h"

#include <algorithm>
#include <cstring>

namespace textcodec {

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c == 0xE0) {
            extra = 2; lo = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            extra = 2;
        } else if (c == 0xED) {
            extra = 2; hi = 0x9F; // no surrogates
        } else if (c == 0xF0) {
            extra = 3; lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            extra = 3;
        } else if (c == 0xF4) {
            extra = 3; hi = 0x8F;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += extra + 1;
    }
    return true;
}

void AppendWindows1252(QString& text, QByteArrayView bytes)
{
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
    };
    const qsizetype at = text.size();
    text.resize(at + bytes.size());
    QChar* d = text.data() + at;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        d[i] = (c >= 0x80 && c <= 0x9F) ? QChar(high[c - 0x80]) : QChar(char16_t(c));
    }
}

QString FromWindows1252(QByteArrayView bytes)
{
    QString out;
    AppendWindows1252(out, bytes);
    return out;
}

QString Decode(const QByteArray& bytes)
{
    if (IsValidUtf8(bytes)) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
        return QString::fromUtf8(bytes);
    }
    return FromWindows1252(bytes);
}

QByteArray Encode(const QString& text)
{
    return text.toUtf8();
}

std::optional<QStringConverter::Encoding> WideEncoding(QByteArrayView bytes)
{
    const auto b = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const qsizetype n = bytes.size();
    if (n >= 4 && b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0)
        return QStringConverter::Utf32LE;
    if (n >= 4 && b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF)
        return QStringConverter::Utf32BE;
    if (n >= 2 && b(0) == 0xFF && b(1) == 0xFE)
        return QStringConverter::Utf16LE;
    if (n >= 2 && b(0) == 0xFE && b(1) == 0xFF)
        return QStringConverter::Utf16BE;
    // Without a mark: ASCII text in UTF-16 has a zero byte in every pair,
    // always on the same side.
    const qsizetype pairs = std::min<qsizetype>(n / 2, 256);
    int zeroFirst = 0, zeroSecond = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        zeroFirst += b(2 * i) == 0 && b(2 * i + 1) != 0;
        zeroSecond += b(2 * i) != 0 && b(2 * i + 1) == 0;
    }
    if (pairs >= 2 && zeroSecond * 2 > pairs && zeroFirst == 0)
        return QStringConverter::Utf16LE;
    if (pairs >= 2 && zeroFirst * 2 > pairs && zeroSecond == 0)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString EncodingName(QStringConverter::Encoding encoding)
{
    switch (encoding) {
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
    case QStringConverter::Utf16:
        return QStringLiteral("UTF-16");
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
    case QStringConverter::Utf32:
        return QStringLiteral("UTF-32");
    case QStringConverter::Latin1:
        return QStringLiteral("Latin-1");
    default:
        return QStringLiteral("UTF-8");
    }
}

bool HoldsBinary(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r' && b != 0x1A) || b == 0x7F)
            return true;
    }
    return false;
}

} // namespace textcodec
