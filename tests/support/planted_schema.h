#pragma once

// Files from someone else in tests: SQL planted with a plain SQLite handle,
// as another tool would, and what a file holds, to see it left alone.

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <algorithm>
#include <cstring>
#include <string>

namespace qvtest {

// A collation of another program ("qv_alien"), which the planting handle
// knows and the program does not.
inline void AddAlienCollation(sqlite3* db)
{
    sqlite3_create_collation(db, "qv_alien", SQLITE_UTF8, nullptr,
                             [](void*, int n1, const void* a, int n2, const void* b) {
                                 const int c = memcmp(a, b, size_t(std::min(n1, n2)));
                                 return c != 0 ? c : n1 - n2;
                             });
}

// Runs SQL on a file with a plain SQLite handle.
inline void Plant(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    AddAlienCollation(db);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Gives a table of a file another definition, as another tool would: the
// table's CREATE text with pattern replaced (a regular expression), its rows
// copied over, its indexes and triggers made again.
inline void Redefine(const QString& path, const QString& table, const QString& pattern, const QString& replacement)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    AddAlienCollation(db);
    auto texts = [&](const char* sql) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    };
    const QStringList create = texts("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
    const QStringList others =
        texts("SELECT sql FROM sqlite_master WHERE tbl_name = ?1 AND type IN ('index', 'trigger') AND sql IS NOT NULL");
    ASSERT_EQ(create.size(), 1);
    QString changed = create[0];
    changed.replace(QRegularExpression(pattern), replacement);
    ASSERT_NE(changed, create[0]) << pattern.toStdString();
    const QString q = QLatin1Char('"') + table + QLatin1Char('"');
    QString sql = QStringLiteral("BEGIN; ALTER TABLE %1 RENAME TO qv_planted_old; %2; INSERT INTO %1 SELECT * FROM "
                                 "qv_planted_old; DROP TABLE qv_planted_old;")
                      .arg(q, changed);
    for (const QString& o : others)
        sql += o + QLatin1Char(';');
    sql += QStringLiteral("COMMIT;");
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    const std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg << "\n" << sql.toStdString();
}

// Plants what a case of the planted-object tables holds: SQL run as it
// stands (none when empty), then, with a pattern, Cards redefined.
inline void PlantCase(const QString& path, const char* sql, const char* pattern, const char* replacement)
{
    if (*sql)
        Plant(path, QString::fromLatin1(sql));
    if (pattern)
        Redefine(path, QStringLiteral("Cards"), QString::fromLatin1(pattern), QString::fromLatin1(replacement));
}

// Leaves the file as a program that ended while writing it leaves it in the
// engine's rollback-journal mode: a change to every row of Cards (Qty 99)
// partly written into the file, and beside it the journal that undoes it.
// Made on a copy taken while the writer still holds its transaction, so no
// process holds the file when the test goes on.
inline void LeaveUnfinishedWrite(const QString& path)
{
    const QString snap = path + QStringLiteral(".snap");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; BEGIN; UPDATE Cards SET Qty = 99", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_db_cacheflush(db), SQLITE_OK);  // the change reaches the file, its undo the journal
    QFile::remove(snap);
    QFile::remove(snap + QStringLiteral("-journal"));
    ASSERT_TRUE(QFile::copy(path, snap));
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), snap + QStringLiteral("-journal")));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(snap, path));
    ASSERT_TRUE(QFile::rename(snap + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
}

// The bytes of a file, as a hash.
inline QByteArray FileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The rows of every table but the system ones (they hold creation times), in
// stored order, each as "table|value|value...".
inline QStringList FileRows(const QString& path)
{
    QStringList out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'MSys%' ORDER BY name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& t : tables) {
        sqlite3_prepare_v2(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t).toUtf8().constData(), -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row{t};
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << row.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

} // namespace qvtest
