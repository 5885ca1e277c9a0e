#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"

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
    sqlite3_stmt* st = c.cached(sql);
    std::vector<RefusedRow> rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(st, 0), columnText(st, 1)});
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        c.fail(rc);
    return rows;
}

} // namespace

AsideIndex Database::SetIndexAside(const QString& name)
{
    DaoConnection& c = *connection();
    c.ensureOpen();
    AsideIndex aside;
    sqlite3_stmt* st = c.cached(QStringLiteral("SELECT sql, tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?1"));
    DaoConnection::bindValues(st, {name});
    if (sqlite3_step(st) == SQLITE_ROW) {
        aside.Sql = columnText(st, 0);
        aside.Table = columnText(st, 1);
    }
    sqlite3_reset(st);
    if (aside.Sql.isEmpty())
        return {};
    st = c.cached(QStringLiteral("SELECT \"unique\", partial FROM pragma_index_list(?1) WHERE name = ?2"));
    DaoConnection::bindValues(st, {aside.Table, name});
    bool partial = true;
    if (sqlite3_step(st) == SQLITE_ROW) {
        aside.Unique = sqlite3_column_int(st, 0) != 0;
        partial = sqlite3_column_int(st, 1) != 0;
    }
    sqlite3_reset(st);
    st = c.cached(QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno"));
    DaoConnection::bindValues(st, {name});
    bool expression = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) == SQLITE_NULL) {
            expression = true;
            continue;
        }
        const QString column = dao::quoteIdent(columnText(st, 0));
        aside.Columns << column;
        aside.Collated << column + QStringLiteral(" COLLATE ") + dao::quoteIdent(columnText(st, 1));
    }
    sqlite3_reset(st);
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
    sqlite3_stmt* remove = c.cached(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(dao::quoteIdent(aside.Table)));
    for (const RefusedRow& row : refused) {
        sqlite3_bind_int64(remove, 1, row.Rowid);
        const int step = sqlite3_step(remove);
        sqlite3_reset(remove);
        if (step != SQLITE_DONE)
            c.fail(step);
    }
    c.exec(aside.Sql);
    return refused;
}
