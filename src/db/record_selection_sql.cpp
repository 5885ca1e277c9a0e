#include "db/record_selection_sql.h"

#include "db/database_kind.h"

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
QString countSelect(int Kind)
{
    return (Kind == Deck || Kind == Inventory) ? QStringLiteral("SELECT Sum(Qty) AS [CardCount] FROM ")
                                               : QStringLiteral("SELECT Count(*) AS [CardCount] FROM ");
}

} // namespace

QString CountCardsSql(int Kind, const QString& Filter, const QString& Condition)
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

QString CountRecordSourceSql(int Kind, const QString& RecordSource)
{
    const QString source = RecordSource.trimmed();
    if (source.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return countSelect(Kind) + QStringLiteral("(") + source + QStringLiteral(")");
    return countSelect(Kind) + QStringLiteral("(SELECT * FROM [") + source + QStringLiteral("])");
}
