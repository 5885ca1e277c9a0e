#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/statement_scope.h"

#include <sqlite3.h>

namespace {

QString columnText(sqlite3_stmt* st, int col)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(st, col)) : QString();
}

// The rows of the table, after the first of their key in rowid order, that
// the unique index would refuse (a key with a Null part is never refused, as
// the index takes it), with the text of column `told`.
std::vector<RefusedRow> laterDuplicates(DaoConnection& c, const AsideIndex& aside, const QString& told)
{
    QStringList present;
    for (const QString& column : aside.Columns)
        present << column + QStringLiteral(" IS NOT NULL");
    const QString sql =
        QStringLiteral("SELECT qv_row, qv_told FROM (SELECT rowid AS qv_row, %1 AS qv_told, row_number() OVER "
                       "(PARTITION BY %2 ORDER BY rowid) AS qv_k FROM %3 WHERE %4) WHERE qv_k > 1 ORDER BY qv_row")
            .arg(dao::quoteIdent(told), aside.Collated.join(QStringLiteral(", ")), dao::quoteIdent(aside.Table),
                 present.join(QStringLiteral(" AND ")));
    StatementScope later(c.db(), c.cached(sql), c.path());
    std::vector<RefusedRow> rows;
    while (later.Step())
        rows.push_back({sqlite3_column_int64(later.get(), 0), columnText(later.get(), 1)});
    return rows;
}

} // namespace

AsideIndex Database::SetIndexAside(const QString& name)
{
    DaoConnection& c = *connection();
    c.ensureOpen();
    AsideIndex aside;
    {
        StatementScope index(c.db(), c.cached(QStringLiteral("SELECT sql, tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?1")),
                             c.path());
        DaoConnection::bindValues(index.get(), {name});
        if (index.Step()) {
            aside.Sql = columnText(index.get(), 0);
            aside.Table = columnText(index.get(), 1);
        }
    }
    if (aside.Sql.isEmpty())
        return {};
    bool partial = true;
    {
        StatementScope list(c.db(), c.cached(QStringLiteral("SELECT \"unique\", partial FROM pragma_index_list(?1) WHERE name = ?2")),
                            c.path());
        DaoConnection::bindValues(list.get(), {aside.Table, name});
        if (list.Step()) {
            aside.Unique = sqlite3_column_int(list.get(), 0) != 0;
            partial = sqlite3_column_int(list.get(), 1) != 0;
        }
    }
    bool expression = false;
    {
        StatementScope keys(c.db(), c.cached(QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno")),
                            c.path());
        DaoConnection::bindValues(keys.get(), {name});
        while (keys.Step()) {
            sqlite3_stmt* st = keys.get();
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) {
                expression = true;
                continue;
            }
            const QString column = dao::quoteIdent(columnText(st, 0));
            aside.Columns << column;
            aside.Collated << column + QStringLiteral(" COLLATE ") + dao::quoteIdent(columnText(st, 1));
        }
    }
    if (partial || expression || aside.Columns.isEmpty())
        return {};
    c.exec(QStringLiteral("DROP INDEX ") + dao::quoteIdent(name));
    return aside;
}

std::vector<RefusedRow> Database::RestoreIndex(const AsideIndex& aside, const QString& told)
{
    if (!aside.Set())
        return {};
    DaoConnection& c = *connection();
    c.ensureOpen();
    sqlite3* db = c.db();
    const QByteArray sql = aside.Sql.toUtf8();
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return {};
    // A unique index the rows break: the statement alone was undone.
    const int rc = sqlite3_extended_errcode(db);
    if (!aside.Unique || rc != SQLITE_CONSTRAINT_UNIQUE)
        c.fail(rc);
    std::vector<RefusedRow> refused = laterDuplicates(c, aside, told);
    StatementScope remove(c.db(), c.cached(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(dao::quoteIdent(aside.Table))),
                          c.path());
    for (const RefusedRow& row : refused) {
        sqlite3_bind_int64(remove.get(), 1, row.Rowid);
        remove.Step();
        remove.Reset();
    }
    c.exec(aside.Sql);
    return refused;
}
