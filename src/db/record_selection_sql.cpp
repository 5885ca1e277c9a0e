#include "db/record_selection_sql.h"

#include "db/database_kind.h"
#include "platform/text/vb_error.h"

QString SelectRecordsSql(const QString& Filter, const QString& Sort, const QString& Condition)
{
    const QString order = Sort.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + Sort;
    if (Condition.isEmpty())
        return QStringLiteral("SELECT * FROM Cards ") + Filter + order;
    if (!Filter.isEmpty())
        return QStringLiteral("SELECT * FROM Cards ") + Filter + QStringLiteral(" AND (") + Condition + QStringLiteral(")") + order;
    return QStringLiteral("SELECT * FROM Cards WHERE ") + Condition + order;
}

namespace {

// Decks and inventories count their copies, other files their rows.
QString countSelect(DatabaseKind Kind)
{
    return (Kind == DatabaseKind::Deck || Kind == DatabaseKind::Inventory) ? QStringLiteral("SELECT Sum(Qty) AS [CardCount] FROM ")
                                               : QStringLiteral("SELECT Count(*) AS [CardCount] FROM ");
}

} // namespace

QString CountCardsSql(DatabaseKind Kind, const QString& Filter, const QString& Condition)
{
    QString sql = countSelect(Kind) + QStringLiteral("Cards ");
    if (Condition.isEmpty())
        sql += Filter;
    else if (Filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + Condition;
    else
        sql += Filter + QStringLiteral(" AND (") + Condition + QStringLiteral(")");
    return sql;
}

QString CheckedSortOrder(const QString& Sort, const QStringList& Fields)
{
    if (Sort.trimmed().isEmpty())
        return {};
    QStringList out;
    for (const QString& part : Sort.split(QLatin1Char(','))) {
        QString e = part.trimmed();
        QString direction;
        for (const char* d : {" DESC", " ASC"}) {
            const QLatin1String suffix(d);
            if (e.endsWith(suffix, Qt::CaseInsensitive) && !e.endsWith(QLatin1Char(']'))) {
                direction = suffix;
                e.chop(suffix.size());
                e = e.trimmed();
                break;
            }
        }
        QString name = e;
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')) && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        qsizetype found = -1;
        if (!name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']'))) {
            for (qsizetype i = 0; i < Fields.size() && found < 0; ++i)
                if (Fields[i].compare(name, Qt::CaseInsensitive) == 0)
                    found = i;
        }
        if (found < 0)
            throw VbError(vberr::SyntaxInExpression,
                          QStringLiteral("The sort order names '%1', which is not a field of the table.").arg(e));
        out << QLatin1Char('[') + Fields[found] + QLatin1Char(']') + direction;
    }
    return out.join(QStringLiteral(", "));
}

QString CountRecordSourceSql(DatabaseKind Kind, const QString& RecordSource)
{
    const QString source = RecordSource.trimmed();
    if (source.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return countSelect(Kind) + QStringLiteral("(") + source + QStringLiteral(")");
    return countSelect(Kind) + QStringLiteral("(SELECT * FROM [") + source + QStringLiteral("])");
}
