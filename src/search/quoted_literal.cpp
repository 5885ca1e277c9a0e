/*
 * Writes and reads SQL text in which a quote inside a literal is doubled. The two scanners walk
 * the text by index and step over a bracketed name in one jump, so a quote or an AND inside a name
 * has no effect. They share this way of walking but no state, so the calls need no order.
 */
#include "search/quoted_literal.h"

#include <QStringList>

QString QuotedLiteral(const QString& value, QChar quote)
{
    QString s = value;
    s.replace(quote, QString(2, quote));
    return quote + s + quote;
}

QList<FoundLiteral> ScanQuotedLiterals(const QString& text)
{
    QList<FoundLiteral> out;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i + 1);
            // A bracket that is not closed ends the scan.
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (c != QLatin1Char('\'') && c != QLatin1Char('"')) {
            ++i;
            continue;
        }
        FoundLiteral lit{c, {}};
        ++i;
        while (i < n) {
            const QChar d = text.at(i);
            if (d == c) {
                // Two quotes in a row are one character of the value: 'O''Brien' gives O'Brien.
                if (i + 1 < n && text.at(i + 1) == c) {
                    lit.Value += c;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            lit.Value += d;
            ++i;
        }
        out.append(lit);
    }
    return out;
}

QStringList SplitTopLevelAnd(const QString& text)
{
    QStringList pieces;
    const int n = text.size();
    int depth = 0;
    int start = 0;
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            const int close = text.indexOf(QLatin1Char(']'), i + 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == c) {
                    if (i + 1 < n && text.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote. After an unclosed literal i becomes n + 1, which still
            // ends the loop.
            ++i;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = depth > 0 ? depth - 1 : 0;
        else if (depth == 0 && c == QLatin1Char(' ') && i + 4 < n
                 && text.mid(i, 5).compare(QLatin1String(" AND "), Qt::CaseInsensitive) == 0) {
            pieces.append(text.mid(start, i - start));
            i += 5;
            start = i;
            continue;
        }
        ++i;
    }
    // The last piece is added even when empty, so the result has at least one entry.
    pieces.append(text.mid(start));
    return pieces;
}

QString TrimBlanks(const QString& s)
{
    int b = 0;
    int e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}
