#include "cardview/cost_symbols.h"

#include "app/symbol_fonts.h"

#include <QList>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

bool IsCostSymbol(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (c == QChar(0x00BA))
        return true;
    switch (c.toUpper().unicode()) {
    case 'W':
    case 'U':
    case 'B':
    case 'R':
    case 'G':
    case 'X':
    case 'T':
        return true;
    default:
        return false;
    }
}

QString CostCircleRow(const QString& cost)
{
    QString row = cost;
    for (QChar& c : row)
        if (IsCostSymbol(c))
            c = QLatin1Char('O');
    return row;
}

namespace {

bool inSymbolFont(const QTextCharFormat& f)
{
    const QStringList families = f.fontFamilies().toStringList();
    for (const QString& family : families)
        if (family.compare(QLatin1String(SymbolFontFace), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool light(const QColor& c) { return c.isValid() && 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF() > 0.8; }

} // namespace

void OutlineLightSymbols(QTextDocument& document)
{
    // The runs first: changing formats rearranges the fragments.
    QList<std::pair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (inSymbolFont(format) && format.hasProperty(QTextFormat::ForegroundBrush) &&
                light(format.foreground().color()))
                runs.append({fragment.position(), fragment.length()});
        }
    }
    QTextCharFormat outline;
    outline.setTextOutline(QPen(QColor(64, 64, 64), 0.8));
    for (const auto& [position, length] : runs) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(outline);
    }
}
