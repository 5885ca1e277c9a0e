#include "platform/richtext/rtf_color_table.h"

namespace richtext {

QString RtfColorTable(const QList<QColor>& colors)
{
    QString table = QStringLiteral("{\\colortbl;");
    for (const QColor& c : colors)
        table += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    return table + u'}';
}

QString SymbolColorTable(const QColor& blue, const QColor& green, const QColor& red, const QColor& last)
{
    return RtfColorTable({QColor(0, 0, 0), blue, green, red, QColor(250, 250, 250), QColor(192, 192, 192),
                          QColor(255, 255, 0), QColor(255, 255, 255), QColor(0, 0, 128), QColor(0, 128, 128),
                          QColor(0, 128, 0), QColor(128, 0, 128), QColor(128, 0, 0), QColor(128, 128, 0),
                          QColor(128, 128, 128), last});
}

QString SymbolTextStart(const QString& fonts, const QColor& blue, const QColor& green, const QColor& red,
                        const QColor& last)
{
    return QStringLiteral("{\\rtf1\\deff0\\deflang1033{\\fonttbl") + fonts + QStringLiteral("}\\pard\\plain")
           + SymbolColorTable(blue, green, red, last);
}

} // namespace richtext
