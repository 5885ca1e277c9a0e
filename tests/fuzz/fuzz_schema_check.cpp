// The schema check of files from outside. The input's texts are taken as
// schema objects' SQL; for one input in 16 the rest is SQL run on a file of
// our own (inside a savepoint that is rolled back): whatever schema objects it
// plants, when the check finds nothing foreign, the program's writes must
// make exactly their own rows and change nothing else. The check must also
// take any text as an object's SQL, always know its own key triggers, and
// never let a view (or another object read in place of a table) pass as a
// file's own table.
#include "platform/dao/dao_connection.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/schema_check.h"

#include <QStringList>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <array>
#include <sqlite3.h>

namespace {

sqlite3* g_db = nullptr;
int g_steps = 0;
constexpr int kMaxProgressCalls = 50;  // of 1000 steps each
constexpr int kPlantEvery = 16;

// What the planted SQL may do: make and fill schema objects, never end the
// savepoint or reach past the file.
int plantAuthorizer(void*, int action, const char* a, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
        return SQLITE_DENY;
    case SQLITE_FUNCTION:
        return a && qstricmp(a, "load_extension") == 0 ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

int progress(void*)
{
    return ++g_steps > kMaxProgressCalls ? 1 : 0;
}

bool exec(const char* sql)
{
    g_steps = 0;
    return sqlite3_exec(g_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QStringList rowsOf(const QString& sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    g_steps = 0;
    if (sqlite3_prepare_v2(g_db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                row << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
            }
            out << row.join(QLatin1Char('|'));
        }
    } else {
        out << QStringLiteral("<unreadable>");
    }
    sqlite3_finalize(st);
    out.sort();
    return out;
}

// Every table but Cards, and the schema itself.
QStringList everythingElse()
{
    QStringList all = rowsOf(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    for (const QString& table : rowsOf(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'Cards' AND name NOT LIKE 'sqlite_%'"))) {
        QString q = table;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        all << rowsOf(QStringLiteral("SELECT * FROM \"%1\"").arg(q));
    }
    return all;
}

// The rows, with whether Qty holds 3 (a value stored as text or as a real
// number still does; one that became the row id does not).
QStringList cards()
{
    return rowsOf(QStringLiteral("SELECT rowid, Name, Edition, Text, coalesce(Qty = 3, 'null') FROM Cards"));
}

// Runs a write; false when it fails (a write that fails is reported, not
// silently bent). One that runs but does not change exactly one row was
// bent by the file (a conflict clause left it out).
bool writeOne(const QByteArray& sql)
{
    if (!exec(sql.constData()))
        return false;
    if (sqlite3_changes(g_db) != 1)
        abort();
    return true;
}

void checkWritesAreOurOwn()
{
    const QStringList before = cards();
    const QStringList others = everythingElse();
    if (before.contains(QStringLiteral("<unreadable>")))
        return;
    // A Null key field, then a name the file holds already in another
    // edition (our key is the name with the edition).
    if (!writeOne("INSERT INTO Cards (Name, Edition, Text, Qty, PrintFormat) VALUES ('qv fuzz a', 'LEA', 'x', NULL, 'NF')"))
        return;
    const sqlite3_int64 a = sqlite3_last_insert_rowid(g_db);
    if (!writeOne("INSERT INTO Cards (Name, Edition, Text, Qty, PrintFormat) VALUES ('Shock', 'LEA', 'y', 3, 'NF')"))
        return;
    const sqlite3_int64 b = sqlite3_last_insert_rowid(g_db);
    if (!writeOne(QStringLiteral("UPDATE Cards SET Text = 'u' WHERE rowid = %1").arg(a).toUtf8()))
        return;
    if (!writeOne(QStringLiteral("DELETE FROM Cards WHERE rowid = %1").arg(b).toUtf8()))
        return;
    QStringList expected = before;
    expected << QStringLiteral("%1|qv fuzz a|LEA|u|null").arg(a);
    expected.sort();
    if (cards() != expected || everythingElse() != others)
        abort();  // something the check let through acted inside our writes
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/schema.mdb");
    {
        DatabasePtr db = CreateDatabase(path);
        TableDef cards(QStringLiteral("Cards"));
        cards.Append(FieldDef::Text("Name", 40, false))
            .Append(FieldDef::Text("Edition", 10))
            .Append(FieldDef::Memo("Text"))
            .Append(FieldDef::Integer("Qty"))
            .Append(FieldDef::Text("PrintFormat", 8, false));
        db->AppendTableDef(cards);
        db->AppendIndex("Cards", {"PrimaryKey", "Name;Edition", true, true});
        TableDef info(QStringLiteral("Info"));
        info.Append(FieldDef::Text("Title", 50));
        db->AppendTableDef(info);
        db->Execute("INSERT INTO Cards (Name, Edition, Text, PrintFormat) VALUES ('Shock', 'TP', 'Deals 2', 'NF')");
        db->Execute("INSERT INTO Info (Title) VALUES ('Mine')");
        db->Close();
    }
    // Worked on in memory: the savepoint of each input costs no disk writes.
    sqlite3* file = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &file, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(":memory:", &g_db);
    sqlite3_backup* copy = sqlite3_backup_init(g_db, "main", file, "main");
    sqlite3_backup_step(copy, -1);
    sqlite3_backup_finish(copy);
    sqlite3_close(file);
    dao::ConfigureUntrusted(g_db);
    RegisterJetFunctions(g_db);
    sqlite3_progress_handler(g_db, 1000, progress, nullptr);
    sqlite3_limit(g_db, SQLITE_LIMIT_LENGTH, 1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // One input in kPlantEvery also plants its rest in the file (that part
    // runs SQLite and is slow); every input feeds the check its texts.
    const bool plants = size > 0 && data[0] % kPlantEvery == 0;
    // The check takes any text as an object's SQL.
    const QString type = QString::fromLatin1(
        std::array{"table", "index", "view", "trigger"}[in.ConsumeIntegralInRange<int>(0, 3)]);
    auto text = [&](size_t most) {
        const std::string s = in.ConsumeRandomLengthString(most);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    };
    const QString name = text(64);
    const QString table = text(64);
    const QString field = text(64);
    const QString sql = text(2048);
    // What is read in place of a table, or kept without row ids, is foreign
    // too, and every view is.
    const dao::SchemaReview review = dao::ReviewSchema(QList<dao::SchemaObject>{{type, name, table, sql}});
    for (const QStringList* refused : {&review.readInPlace, &review.withoutRowId})
        for (const QString& o : *refused)
            if (!review.foreign.contains(o))
                abort();
    if (type == QLatin1String("view") && review.readInPlace.isEmpty())
        abort();
    // Its own key triggers are always its own, whatever the names (a field
    // has one).
    for (const char* ev : {"INSERT", "UPDATE"}) {
        if (field.isEmpty())
            break;
        const QString ours = dao::KeyTriggerSql(table, field, QLatin1String(ev));
        if (!dao::ForeignSchemaObjects(
                 QList<dao::SchemaObject>{{QStringLiteral("trigger"), dao::KeyTriggerName(table, field, QLatin1String(ev)),
                                           table, ours}})
                 .isEmpty())
            abort();
    }

    // The rest of the input is planted in the file.
    if (!plants)
        return 0;
    const std::string planted = in.ConsumeRemainingBytesAsString();
    if (!exec("SAVEPOINT fuzz"))
        abort();
    sqlite3_set_authorizer(g_db, plantAuthorizer, nullptr);
    g_steps = 0;
    sqlite3_exec(g_db, planted.c_str(), nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(g_db, nullptr, nullptr);
    g_steps = 0;
    const dao::SchemaReview plantedReview = dao::ReviewSchema(g_db);
    // No view is ever let through as something to read.
    const QStringList views = rowsOf(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
    if (plantedReview.readInPlace.isEmpty() && !views.isEmpty() && !views.contains(QStringLiteral("<unreadable>")))
        abort();
    if (plantedReview.foreign.isEmpty())
        checkWritesAreOurOwn();
    if (!exec("ROLLBACK TO fuzz") || !exec("RELEASE fuzz"))
        abort();
    return 0;
}
