// The read-only guard and the dynaset over what it lets through: nothing
// it approves may change the file, and every approved query can be stopped.
#include "fuzz_support.h"
#include "platform/dao/database.h"
#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"

#include <sqlite3.h>

namespace {

DatabasePtr g_db;

// Stops any run at the watch's third look (some 60 ms: it looks by time).
struct Limit : dao::QueryWatch {
    int looks = 0;
    void Begin() override { looks = 0; }
    bool Continue() override { return ++looks < 3; }
};
Limit g_limit;

qint64 fileState()
{
    sqlite3* raw = g_db->connection()->db();
    sqlite3_stmt* st = nullptr;
    qint64 v = -1;
    if (sqlite3_prepare_v2(raw, "SELECT (SELECT count(*) FROM Cards) * 1000 + (SELECT count(*) FROM sqlite_master)", -1,
                           &st, nullptr)
            == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvfuzz::startApp();
    g_db = CreateDatabase(qvfuzz::workDir() + QStringLiteral("guard.mdb"));
    TableDef t(QStringLiteral("Cards"));
    t.Append(FieldDef::Text("Name", 40, false))
        .Append(FieldDef::Text("Edition", 10))
        .Append(FieldDef::Integer("Qty"))
        .Append(FieldDef::Memo("Text"));
    t.Append(IndexDef{QStringLiteral("PrimaryKey"), QStringLiteral("Name;Edition"), true, false});
    g_db->AppendTableDef(t);
    g_db->Execute("INSERT INTO Cards (Name, Edition, Qty, Text) VALUES ('Forest', 'LEA', 4, 'a'), "
                  "('Island', 'LEA', 2, NULL), ('Serra Angel', '2ED', NULL, 'Flying')");
    dao::SetQueryWatch(&g_limit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int how = in.ConsumeIntegralInRange(0, 3);
    const QString sql = qvfuzz::restText(in);
    const qint64 before = fileState();
    try {
        switch (how) {
        case 0:
            (void)CheckReadOnlySelect(g_db, sql);
            break;
        case 1: {
            auto rs = g_db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted | RecordsetOption::ReadOnly);
            rs->MoveLast();
            (void)rs->RecordCount();
            break;
        }
        case 2: {
            auto rs = g_db->OpenRecordset(sql, RecordsetType::Snapshot, RecordsetOption::Untrusted);
            break;
        }
        default: {
            // The text as a filter of the grid's query, and as find criteria.
            auto rs = g_db->OpenRecordset(QStringLiteral("SELECT * FROM Cards ") + sql, RecordsetType::Dynaset,
                                          RecordsetOption::Untrusted);
            rs->FindFirst(sql);
            break;
        }
        }
    } catch (const VbError&) {
    }
    QV_FUZZ_CHECK(fileState() == before);
    return 0;
}
