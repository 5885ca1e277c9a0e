/*
 * Takes a snapshot of where an open database stands: a short read, then a question to SQLite for
 * the file's data version. Each step that fails gives back the unknown value instead of an error.
 */
#include "platform/dao/file_version.h"

#include "platform/dao/dao_connection.h"

#include <sqlite3.h>

FileVersion CurrentFileVersion(const Database& db)
{
    FileVersion v;
    const std::shared_ptr<DaoConnection> conn = db.connection();
    if (!conn || !conn->isOpen() || !sqlite3_get_autocommit(conn->db()))
        return v;
    sqlite3* h = conn->db();
    // Reading the schema starts a read transaction: the counter then
    // includes every commit made so far.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return v;
    }
    // Stepping is what opens the read, so the counter is asked for after it.
    const bool read = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    unsigned int counter = 0;
    if (!read || sqlite3_file_control(h, "main", SQLITE_FCNTL_DATA_VERSION, &counter) != SQLITE_OK)
        return v;
    v.changes = sqlite3_total_changes64(h);
    v.version = qint64(counter);
    return v;
}
