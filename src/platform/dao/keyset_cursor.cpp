#include "platform/dao/keyset_cursor.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"

#include <sqlite3.h>

namespace {

bool prepare(sqlite3* db, const QString& sql, sqlite3_stmt** st)
{
    const QByteArray q = sql.toUtf8();
    if (sqlite3_prepare_v2(db, q.constData(), int(q.size()), st, nullptr) != SQLITE_OK || !*st) {
        sqlite3_finalize(*st);
        *st = nullptr;
        return false;
    }
    return true;
}

} // namespace

bool KeysetCursor::possible(DaoConnection& conn)
{
    // Inside a transaction the set must show the connection's own pending
    // changes, which another connection cannot see.
    return conn.isOpen() && !conn.exclusive() && sqlite3_get_autocommit(conn.db()) && conn.walMode();
}

std::shared_ptr<KeysetCursor> KeysetCursor::start(DaoConnection& conn, const QString& keysetSql, const QString& countSql,
                                                  const QVariantList& params, bool untrusted)
{
    if (!possible(conn))
        return nullptr;
    const char* file = sqlite3_db_filename(conn.db(), "main");
    if (!file || !*file)
        return nullptr;
    std::shared_ptr<KeysetCursor> c(new KeysetCursor);
    c->path_ = conn.path();
    if (sqlite3_open_v2(file, &c->db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(c->db_);
        c->db_ = nullptr;
        return nullptr;
    }
    sqlite3* db = c->db_;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    RegisterJetFunctions(db);

    // One read transaction for the count and every chunk of the keyset.
    sqlite3_stmt* count = nullptr;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        c->close();
        return nullptr;
    }
    // From here on the connection runs only statements made from the query.
    if (untrusted)
        dao::GuardConnection(db);
    if (!prepare(db, countSql, &count)) {
        c->close();
        return nullptr;
    }
    DaoConnection::bindValues(count, params);
    const int rc = sqlite3_step(count);
    if (rc != SQLITE_ROW) {
        // Let the caller read the keyset on its own connection, where the
        // error (if it is one of the query) is reported.
        sqlite3_finalize(count);
        c->close();
        return nullptr;
    }
    c->count_ = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    if (!prepare(db, keysetSql, &c->st_)) {
        c->close();
        return nullptr;
    }
    DaoConnection::bindValues(c->st_, params);
    conn.addCursor(c);
    return c;
}

KeysetCursor::~KeysetCursor()
{
    close();
}

bool KeysetCursor::read(int n, std::vector<qint64>& out)
{
    if (!db_)
        return false;
    int rc = SQLITE_ROW;
    for (int i = 0; i < n && (rc = sqlite3_step(st_)) == SQLITE_ROW; ++i)
        out.push_back(sqlite3_column_int64(st_, 0));
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        const int ext = sqlite3_extended_errcode(db_);
        try {
            dao::raiseSqlite(db_, ext, path_);
        } catch (...) {
            close();
            throw;
        }
    }
    close();
    return false;
}

void KeysetCursor::close()
{
    if (!db_)
        return;
    sqlite3_finalize(st_);
    st_ = nullptr;
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}
