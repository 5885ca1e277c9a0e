#include "platform/dao/recordset_data.h"

void RecordsetData::setupTable(const QString& name)
{
    const TableDef* t = conn->table(name);
    if (!t)
        raise(vberr::TableNotFound, QStringLiteral("The input table or query '%1' cannot be found.").arg(name));
    def = *t;
    table = def.Name;
    for (int i = 0; i < def.Fields.size(); ++i) {
        names << def.Fields[i].Name;
        fields << def.Fields[i];
        typeKnown << true;
        baseColumn << i;
    }
    fetchSql = QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(dao::quoteIdent(table));
    keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(dao::quoteIdent(table));
    countSql = QStringLiteral("SELECT count(*) FROM %1").arg(dao::quoteIdent(table));
    orderClause = QStringLiteral("ORDER BY rowid");
    orderTerms = QStringList{QStringLiteral("rowid")};
}

void RecordsetData::setupSql(const QString& src)
{
    dao::UserQueryScope userQuery(conn->db(), untrusted);
    sql = TranslateJetSql(src);
    if (untrusted)
        dao::RefuseFileReaders(sql);
    const dao::SelectShape shape = dao::analyzeSelect(sql);
    const TableDef* t = shape.simple ? conn->table(shape.table) : nullptr;
    if (t) {
        def = *t;
        table = def.Name;
        const QString qt = dao::quoteIdent(table);
        const bool star = shape.items.size() == 1
                          && (shape.items.first() == QLatin1String("*") || shape.items.first().endsWith(QLatin1String(".*")));
        const QString list = star ? QStringLiteral("*") : shape.selectList;
        selectList = star ? qt + QStringLiteral(".*") : shape.selectList;
        fetchSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.rowid = ?1").arg(list, qt);
        // Without an order of its own the set lists rows in stored order.
        QString rest = shape.rest;
        if (!shape.hasOrderBy) {
            const int at = shape.limitAt >= 0 ? shape.limitAt : int(rest.size());
            rest.insert(at, QStringLiteral(" ORDER BY %1.rowid ").arg(qt));
            orderClause = QStringLiteral("ORDER BY %1.rowid").arg(qt);
            orderTerms = QStringList{qt + QStringLiteral(".rowid")};
        } else {
            const int end = shape.limitAt >= 0 ? shape.limitAt : int(shape.rest.size());
            orderClause = shape.rest.mid(shape.orderAt, end - shape.orderAt).trimmed();
            orderTerms = shape.orderTerms;
        }
        keysetSql = QStringLiteral("SELECT %1.rowid FROM %1 %2").arg(qt, rest);
        // The same rows without their order, to count them. A set with a
        // LIMIT is read at once (it is small, and its count needs the order).
        QString unordered;
        if (shape.limitAt < 0) {
            unordered = shape.rest;
            if (shape.hasOrderBy)
                unordered = shape.rest.left(shape.orderAt);
            if (orderClause.contains(QLatin1Char('?')))
                unordered.clear();  // keep the numbering of unnumbered parameters
            else if (unordered.trimmed().isEmpty())
                unordered = QStringLiteral(" ");
        }
        if (!unordered.isEmpty())
            countSql = QStringLiteral("SELECT count(*) FROM %1 %2").arg(qt, unordered);
        sqlite3_stmt* probe = nullptr;
        QByteArray q = keysetSql.toUtf8();
        if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &probe, nullptr) != SQLITE_OK) {
            // ORDER BY or WHERE names a column alias of the select list.
            sqlite3_finalize(probe);
            probe = nullptr;
            keysetSql = QStringLiteral("SELECT %1.rowid, %2 FROM %1 %3").arg(qt, list, rest);
            if (!unordered.isEmpty())
                countSql = QStringLiteral("SELECT count(*) FROM (SELECT %1.rowid, %2 FROM %1 %3)").arg(qt, list, unordered);
            q = keysetSql.toUtf8();
            if (sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &probe, nullptr) != SQLITE_OK) {
                const int ext = sqlite3_extended_errcode(conn->db());
                sqlite3_finalize(probe);
                dao::raiseSqlite(conn->db(), ext, conn->path());
            }
        }
        sqlite3_finalize(probe);
        // Columns: from the fetch statement.
        sqlite3_stmt* st = conn->cached(fetchSql);
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
            int base = -1;
            if (star) {
                base = i;
            } else {
                const QString item = shape.items.value(i);
                const QString col = plainColumn(item);
                if (!col.isEmpty()) {
                    const int b = def.FieldIndex(col);
                    if (b >= 0 && def.Fields[b].Name.compare(name, Qt::CaseInsensitive) == 0)
                        base = b;
                }
            }
            names << name;
            if (base >= 0) {
                FieldDef f = def.Fields[base];
                f.Name = name;
                fields << f;
                typeKnown << true;
            } else {
                const char* decl = sqlite3_column_decltype(st, i);
                fields << dao::fieldFromDecl(name, decl ? QString::fromUtf8(decl) : QString());
                typeKnown << (decl != nullptr);
            }
            baseColumn << base;
        }
        return;
    }
    // A computed set: run it now and keep its rows.
    computed = true;
    readOnly = true;
    sqlite3_stmt* st = nullptr;
    const QByteArray q = sql.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(conn->db(), q.constData(), int(q.size()), &st, &tail);
    if (rc != SQLITE_OK) {
        const int ext = sqlite3_extended_errcode(conn->db());
        sqlite3_finalize(st);
        dao::raiseSqlite(conn->db(), ext, conn->path());
    }
    if (!st)
        raise(vberr::SyntaxInExpression, QStringLiteral("Syntax error in query: the SQL text is empty."));
    StatementScope scope(conn->db(), st, conn->path(), StatementScope::End::Finalize);
    DaoConnection::bindValues(st, params);
    if (sqlite3_column_count(st) == 0)
        raise(3219, QStringLiteral("Invalid operation: not a query that returns rows."));
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* decl = sqlite3_column_decltype(st, i);
        names << name;
        fields << dao::fieldFromDecl(name, decl ? QString::fromUtf8(decl) : QString());
        typeKnown << (decl != nullptr);
        baseColumn << -1;
    }
    while (scope.Step()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(DaoConnection::columnValue(st, i, fields[i].Type, typeKnown[i]));
        rows.push_back(std::move(row));
    }
}
