#include "bench_data.h"

#include "app/app_state.h"
#include "transfer/database_text.h"
#include "card_text_file.h"
#include "master_generator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <sqlite3.h>
#include <vector>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

QString GeneratedMaster(int rows)
{
    const QString folder = QStringLiteral(QV_BENCH_DATA_DIR);
    const QString path = QStringLiteral("%1/master-%2.mdb").arg(folder).arg(rows);
    if (QFile::exists(path))
        return path;
    QElapsedTimer t;
    t.start();
    std::fprintf(stderr, "generating a %d-row master list in %s (once) ...\n", rows, qPrintable(folder));
    const QString text = QStringLiteral("%1/text-%2").arg(folder).arg(rows);
    const QString partial = QStringLiteral("%1/master-%2.partial.mdb").arg(folder).arg(rows);
    QDir().mkpath(text);
    for (const char* end : {"", "-wal", "-shm"})
        QFile::remove(partial + QLatin1String(end));
    QString error;
    CardTextFile file;
    AppState st;
    st.AppDir = folder + QLatin1Char('/');
    const bool ok = GenerateMasterFiles(20261214, rows, text, &error)
                    && ReadCardTextFile(text + QStringLiteral("/master.txt"), &file, &error)
                    && WriteCardDatabase(st, file, partial, &error);
    QDir(text).removeRecursively();
    if (!ok || !QFile::rename(partial, path)) {
        std::fprintf(stderr, "master list of %d rows: %s\n", rows, qPrintable(error));
        return {};
    }
    std::fprintf(stderr, "  done in %.1f s\n", t.elapsed() / 1000.0);
    return path;
}

size_t HeapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool BenchAtMillion()
{
    return !qEnvironmentVariableIsSet("QV_BENCH_SMALL");
}

QByteArray RawTextInsertSql(int kind)
{
    const auto order = DatabaseTextOrder(kind);
    QByteArray sql = "INSERT INTO Cards (";
    for (size_t i = 0; i < order.size(); ++i)
        sql += (i ? ",[" : "[") + QByteArray(order[i].Name) + "]";
    sql += ") VALUES (";
    for (size_t i = 0; i < order.size(); ++i)
        sql += i ? ",?" : "?";
    sql += ")";
    return sql;
}

int RawInsertTextRecords(sqlite3* db, const QByteArray& insertSql, DatabaseTextReader& reader, int kind)
{
    const auto order = DatabaseTextOrder(kind);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, insertSql.constData(), -1, &ins, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::vector<QString> fields;
    const int count = int(order.size());
    int added = 0;
    while (!reader.AtEnd()) {
        if (reader.NextRecord(count, fields) != count)
            continue;
        sqlite3_reset(ins);
        for (int i = 0; i < count; ++i) {
            const QString& v = fields[size_t(i)];
            const QByteArray name(order[size_t(i)].Name);
            if (name == "Value" || name == "Mana" || name == "Seq") {
                if (v.isEmpty())
                    sqlite3_bind_null(ins, i + 1);
                else if (name == "Value")
                    sqlite3_bind_double(ins, i + 1, v.toDouble());
                else
                    sqlite3_bind_int(ins, i + 1, v.toInt());
            } else {
                const QByteArray u = v.toUtf8();
                sqlite3_bind_text(ins, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
        }
        if (sqlite3_step(ins) == SQLITE_DONE)
            ++added;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(ins);
    return added;
}
