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

QString CountCardsSql(int Kind, const QString& Filter, const QString& Condition)
{
    QString sql = (Kind == Master || Kind == Language)
        ? QStringLiteral("SELECT Count(*) AS [CardCount] FROM Cards ")
        : QStringLiteral("SELECT Sum(Qty) AS [CardCount] FROM Cards ");
    if (Condition.isEmpty())
        sql += Filter;
    else if (Filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + Condition;
    else
        sql += Filter + QStringLiteral(" AND (") + Condition + QStringLiteral(")");
    return sql;
}
