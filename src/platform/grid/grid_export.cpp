#include "platform/grid/grid_export.h"

namespace GridExport {

namespace {
const QString CrLf = QStringLiteral("\r\n");
}

QString TextLine(const QStringList& cells)
{
    QString line;
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        QString cell = cells[i];
        for (QChar& ch : cell) {
            if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                ch = QLatin1Char(' ');
        }
        line += cell;
    }
    return line + CrLf;
}

QString HtmlEscape(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("&nbsp;");
    QString out;
    out.reserve(text.size() + 8);
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '{': out += QStringLiteral("&#123;"); break;
        case '}': out += QStringLiteral("&#125;"); break;
        case '\r': break;
        case '\n': out += QLatin1Char(' '); break;
        default: out += ch;
        }
    }
    return out;
}

QString HtmlTableStart() { return QStringLiteral("<table border=\"1\">") + CrLf; }
QString HtmlTableEnd() { return QStringLiteral("</table>") + CrLf; }

QString HtmlRow(const QStringList& cells, const QList<bool>& rightAligned)
{
    QString row = QStringLiteral("<tr>");
    for (int i = 0; i < cells.size(); ++i) {
        const bool right = i < rightAligned.size() && rightAligned[i];
        row += right ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>");
        row += HtmlEscape(cells[i]);
        row += QStringLiteral("</td>");
    }
    return row + QStringLiteral("</tr>") + CrLf;
}

TemplateParts SplitTemplate(const QString& templateText, const QString& caption)
{
    QString text = templateText;
    text.replace(CaptionPlaceholder, caption.isEmpty() ? QString() : HtmlEscape(caption));
    const int at = text.indexOf(RowsPlaceholder);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + RowsPlaceholder.size())};
}

} // namespace GridExport
