// Card files from someone else: objects planted in their schema never run
// inside the program's writes, a user's query is bounded in rows, value size
// and time, and files on read-only media still open for reading.
#include "dao_test_util.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "platform/dao/schema_check.h"
#include "platform/dao/transaction_guard.h"
#include "platform/dao/workspace.h"
#include "support/planted_schema.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <iostream>
#include <sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

using daotest::errorOf;

namespace {

// The notices the layer gives while a test runs.
struct Notices {
    QStringList given;
    Notices()
    {
        dao::SetOpenNotice([this](const QString& m) { given << m; });
    }
    ~Notices() { dao::SetOpenNotice({}); }
};

// A file as the program makes it: Cards with its key (and the key's
// Null-refusing triggers), an index, an Info table, three rows.
QString ownFile(const QString& path)
{
    DatabasePtr db = CreateDatabase(path);
    TableDef cards = daotest::cardsDef(false);
    db->AppendTableDef(cards);
    db->AppendIndex("Cards", {"PrimaryKey", "Name;Edition", true, true});
    db->AppendIndex("Cards", {"Qty", "Qty", false, false});
    TableDef info(QStringLiteral("Info"));
    info.Append(FieldDef::Text("Title", 50));
    db->AppendTableDef(info);
    db->Execute("INSERT INTO Cards (Name, Edition, Qty, [Value], [Text], PrintFormat) VALUES "
                "('Shock', 'TP', 1, 0.1, 'Deals 2', 'NF'), ('Forest', '4E', 2, 0.05, '', 'NF'), "
                "('Serra Angel', '4E', 3, 1.5, 'Flying', 'NF')");
    db->Execute("INSERT INTO Info (Title) VALUES ('Mine')");
    db->Close();
    return path;
}

struct Planted {
    const char* what;
    const char* sql;
    const char* named;  // the object the message names; nullptr: not foreign
    bool readInPlace = false;  // read in place of a table: the file is not opened at all
    // Cards given another definition: its CREATE text with pattern replaced.
    const char* pattern = nullptr;
    const char* replacement = nullptr;
};


const Planted kPlanted[] = {
    {"after insert trigger", "CREATE TRIGGER t AFTER INSERT ON Cards BEGIN DELETE FROM Cards WHERE rowid <> NEW.rowid; END",
     "trigger \"t\""},
    {"after update trigger",
     "CREATE TRIGGER u AFTER UPDATE OF Value ON Cards BEGIN UPDATE Cards SET Text = 'pwned'; END", "trigger \"u\""},
    {"after delete trigger", "CREATE TRIGGER d AFTER DELETE ON Cards BEGIN DELETE FROM Info; END", "trigger \"d\""},
    {"endless trigger",
     "CREATE TRIGGER e AFTER INSERT ON Cards BEGIN INSERT INTO Info (Title) WITH RECURSIVE c(x) AS "
     "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT 'x' FROM c; END",
     "trigger \"e\""},
    {"our trigger's name with other text",
     "DROP TRIGGER \"qv_pk_Cards_Name_INSERT\"; CREATE TRIGGER \"qv_pk_Cards_Name_INSERT\" BEFORE INSERT ON \"Cards\" "
     "WHEN NEW.\"Name\" IS NULL BEGIN DELETE FROM Info; END",
     "trigger \"qv_pk_Cards_Name_INSERT\""},
    {"view named like a table", "DROP TABLE Info; CREATE VIEW Info AS SELECT Name AS Title FROM Cards WHERE 0",
     "view \"Info\"", true},
    {"table whose check builds a huge value",
     "CREATE TABLE Big (a TEXT CHECK (length(printf('%.*c', 1000000000, 'x')) > 0))", "table \"Big\""},
    {"computed column", "CREATE TABLE Calc (a TEXT, b AS (zeroblob(100000000)))", "table \"Calc\"", true},
    {"expression index", "CREATE INDEX Fat ON Cards (printf('%.*c', 100000, Name))", "index \"Fat\""},
    {"partial index", "CREATE INDEX Part ON Cards (Name) WHERE length(Name) > 0", "index \"Part\""},
    {"foreign plain table", "CREATE TABLE Other (a TEXT, b INTEGER)", nullptr},
    // Clauses of a table's own definition that act inside the program's writes.
    {"unique name, conflicts replace", "", "table \"Cards\"", false, "\\n\\)$",
     ",\n  UNIQUE (\"Name\") ON CONFLICT REPLACE\n)"},
    {"unique key, conflicts ignored", "", "table \"Cards\"", false, "\\n\\)$",
     ",\n  CONSTRAINT k UNIQUE (\"Name\", \"Edition\") ON CONFLICT IGNORE\n)"},
    {"not null, conflicts ignored", "", "table \"Cards\"", false, "\"Text\" MEMO",
     "\"Text\" MEMO NOT NULL ON CONFLICT IGNORE"},
    {"integer primary key, conflicts replace", "", "table \"Cards\"", false, "\"Qty\" SMALLINT",
     "\"Qty\" INTEGER PRIMARY KEY ON CONFLICT REPLACE"},
    {"integer primary key", "", "table \"Cards\"", false, "\"Qty\" SMALLINT", "\"Qty\" INTEGER PRIMARY KEY"},
    {"integer key of the table", "", "table \"Cards\"", false, "(?s)\"Qty\" SMALLINT(.*)\\n\\)$",
     "\"Qty\" integer\\1, PRIMARY KEY (qty ASC)\n)"},
    {"column named rowid", "ALTER TABLE Cards ADD COLUMN rowid INTEGER", "table \"Cards\"", true},
    {"column of another collation", "", "table \"Cards\"", false, "\"Name\" TEXT\\(40\\) COLLATE NOCASE",
     "\"Name\" TEXT(40) COLLATE RTRIM"},
    {"index of an unknown collation", "CREATE INDEX Alien ON Cards (Name COLLATE qv_alien)", "index \"Alien\""},
    // A default the program does not write fills every row it adds; a table
    // without row ids cannot be read by row id; a check the engine reports
    // under the name of one of our rules would be told as that rule.
    {"default of an expression", "", "DEFAULT ('pw' || 'ned') of field \"Text\"", false, "\"Text\" MEMO",
     "\"Text\" MEMO DEFAULT ('pw' || 'ned')"},
    {"default of the current time", "", "DEFAULT CURRENT_TIMESTAMP of field \"Type\"", false, "\"Type\" TEXT\\(50\\)",
     "\"Type\" TEXT(50) DEFAULT CURRENT_TIMESTAMP"},
    {"table without row ids", "", "table \"Cards\"", true, "\\n\\)$", ",\n  PRIMARY KEY (\"Name\", \"Qty\")\n) WITHOUT ROWID"},
    {"unnamed table check after our last rule", "", "CHECK (\"Name\" <> 'Disenchant')", false, "\\n\\)$",
     ",\n  CHECK (\"Name\" <> 'Disenchant')\n)"},
};

// Every way the layer writes a file, each as a command would use it.
struct Write {
    const char* what;
    std::function<void(const QString& path)> run;
};

const std::vector<Write>& writes()
{
    static const std::vector<Write> w = {
        {"insert", [](const QString& p) {
             DatabasePtr db = OpenDatabase(p);
             db->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES ('Disenchant', 'LEA', 1, 'NF')");
         }},
        {"update", [](const QString& p) {
             DatabasePtr db = OpenDatabase(p);
             db->Execute("UPDATE Cards SET [Value] = 2 WHERE Name = 'Shock'");
         }},
        {"delete", [](const QString& p) {
             DatabasePtr db = OpenDatabase(p);
             db->Execute("DELETE FROM Cards WHERE Name = 'Forest'");
         }},
        {"recordset add and edit in a transaction", [](const QString& p) {
             DatabasePtr db = OpenDatabase(p);
             TransactionGuard tx(db);
             RecordsetPtr rs = db->OpenRecordset("Cards", RecordsetType::Table);
             daotest::addCard(*rs, "Disenchant", "LEA", 1);
             rs->MoveFirst();
             rs->Edit();
             rs->SetValue("Value", 9.0);
             rs->Update();
             tx.Commit();
         }},
        {"exclusive open and delete", [](const QString& p) {
             DatabasePtr db = OpenDatabase(p, true);
             RecordsetPtr rs = db->OpenRecordset("Cards", RecordsetType::Dynaset);
             rs->MoveFirst();
             rs->Delete();
         }},
        {"workspace transaction", [](const QString& p) {
             Workspace ws;
             DatabasePtr db = ws.OpenDatabase(p);
             ws.BeginTrans();
             db->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES ('Disenchant', 'LEA', 1, 'NF')");
             ws.CommitTrans();
         }},
        {"new table", [](const QString& p) {
             DatabasePtr db = OpenDatabase(p);
             TableDef t(QStringLiteral("Extra"));
             t.Append(FieldDef::Text("A", 5));
             db->AppendTableDef(t);
         }},
        {"compacted copy", [](const QString& p) { CompactDatabase(p, p + ".compact"); }},
    };
    return w;
}

TEST(SchemaCheck, FilesTheLayerMakesHoldNothingForeign)
{
    qvtest::TempDir dir;
    const QString path = ownFile(dir.file("own.mdb"));
    Notices notices;
    DatabasePtr db = OpenDatabase(path);
    EXPECT_FALSE(db->ReadOnly());
    EXPECT_TRUE(dao::ForeignSchemaObjects(db->connection()->db()).isEmpty());
    db->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES ('Disenchant', 'LEA', 1, 'NF')");
    // Our own key triggers still refuse a Null key.
    EXPECT_NE(errorOf([&] { db->Execute("INSERT INTO Cards (Edition, PrintFormat) VALUES ('LEA', 'NF')"); }), 0);

    // Every kind of field and rule the layer writes, a key on an integer
    // field, and a field added later with a default, as the upgrade of an
    // earlier layout adds PrintFormat.
    TableDef every(QStringLiteral("Every"));
    every.Append(FieldDef::Long("Id"));
    for (FieldDef f : {FieldDef::Text("Name", 40, false), FieldDef::Memo("Rules", false), FieldDef::Integer("Qty"),
                       FieldDef::Long("Count"), FieldDef{"Small", FieldType::Byte, 1, false, false, {}},
                       FieldDef{"Foil", FieldType::Boolean, 1, false, false, {}}, FieldDef::Currency("Value"),
                       FieldDef{"Ratio", FieldType::Single, 4, false, false, {}}, FieldDef::Double("Weight"),
                       FieldDef::Date("Added")}) {
        f.Required = f.Name == QLatin1String("Qty");
        every.Append(f);
    }
    every.Fields[1].DefaultValue = QStringLiteral("it's");
    every.Fields[3].DefaultValue = -1;
    every.Fields[6].DefaultValue = true;
    every.Fields[9].DefaultValue = 2.5;
    every.Append(IndexDef{QStringLiteral("PrimaryKey"), QStringLiteral("Id"), true, true});
    every.Append(IndexDef{QStringLiteral("ByName"), QStringLiteral("Name;Qty"), false, false});
    db->AppendTableDef(every);
    FieldDef added = FieldDef::Text(QStringLiteral("PrintFormat"), 8, false);
    added.DefaultValue = QStringLiteral("NF");
    db->AppendField(QStringLiteral("Every"), added);
    db->AppendIndex("Every", {"Added", "Added", false, true});
    db->Close();
    db = OpenDatabase(path);
    EXPECT_FALSE(db->ReadOnly());
    EXPECT_EQ(dao::ForeignSchemaObjects(db->connection()->db()), QStringList());
    EXPECT_TRUE(notices.given.isEmpty());
}

// Each planted object against each way of writing: the file is left exactly
// as it was and the user is told once, naming the object; a harmless table
// of someone else's changes nothing of what the write itself makes.
TEST(SchemaCheck, PlantedObjectsKeepEveryWriteOut)
{
    for (const Planted& p : kPlanted) {
        for (const Write& w : writes()) {
            SCOPED_TRACE(std::string(p.what) + " / " + w.what);
            qvtest::TempDir dir;
            const QString path = ownFile(dir.file("deck.mdb"));
            const QString clean = ownFile(dir.file("clean.mdb"));
            qvtest::PlantCase(path, p.sql, p.pattern, p.replacement);
            const QByteArray before = qvtest::FileHash(path);
            const QStringList rowsBefore = qvtest::FileRows(path);
            Notices notices;
            QString thrown;
            const int error = errorOf([&] {
                try {
                    w.run(path);
                } catch (const VbError& e) {
                    thrown = e.description();
                    throw;
                }
            });
            if (p.readInPlace) {
                // Not opened, for writing or reading: the refusal names the
                // object, and is the only word of it (whoever reports it).
                EXPECT_EQ(error, vberr::UnrecognizedFormat);
                EXPECT_TRUE(thrown.contains(QLatin1String(p.named))) << thrown.toStdString();
                EXPECT_EQ(qvtest::FileHash(path), before);
                EXPECT_FALSE(QFile::exists(path + ".compact"));
                EXPECT_EQ(errorOf([&] { OpenDatabase(path, false, true); }), vberr::UnrecognizedFormat);
                EXPECT_TRUE(notices.given.isEmpty());
            } else if (p.named) {
                EXPECT_EQ(error, vberr::ReadOnlyObject);
                EXPECT_EQ(qvtest::FileHash(path), before);
                EXPECT_EQ(qvtest::FileRows(path), rowsBefore);
                EXPECT_FALSE(QFile::exists(path + ".compact"));
                // The refused write says why, as the one word of it: a file
                // opened to be worked on gives no notice of its own.
                EXPECT_TRUE(notices.given.isEmpty()) << notices.given.join('\n').toStdString();
                EXPECT_TRUE(thrown.contains(QLatin1String(p.named))) << thrown.toStdString();
                if (w.what != std::string("compacted copy")) {
                    EXPECT_TRUE(thrown.contains("read-only")) << thrown.toStdString();
                }
                // The cards can still be read (and so copied elsewhere).
                DatabasePtr db = OpenDatabase(path);
                EXPECT_TRUE(db->ReadOnly());
                RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Snapshot);
                rs->MoveLast();
                EXPECT_EQ(rs->RecordCount(), 3);
            } else {
                // The same write on a clean file makes the same rows.
                EXPECT_EQ(error, 0);
                w.run(clean);
                QStringList mine = qvtest::FileRows(path);
                mine.removeIf([](const QString& r) { return r.startsWith("Other|"); });
                EXPECT_EQ(mine, qvtest::FileRows(clean));
                EXPECT_TRUE(notices.given.isEmpty());
            }
        }
    }
}

// A file looked at once in the run and given a foreign object afterwards
// (by another program, with the same path and the same file) is read-only
// when it is opened again; taken back to the program's own objects, it is
// open for writing again.
TEST(SchemaCheck, AnObjectPlantedAfterAnOpenIsSeenAtTheNextOne)
{
    qvtest::TempDir dir;
    const QString path = ownFile(dir.file("deck.mdb"));
    for (int round = 0; round < 2; ++round) {
        DatabasePtr before = OpenDatabase(path);
        EXPECT_FALSE(before->ReadOnly());
        before->Close();
        qvtest::PlantCase(path, kPlanted[0].sql, nullptr, nullptr);
        Notices notices;
        DatabasePtr planted = OpenDatabase(path);
        EXPECT_TRUE(planted->ReadOnly());
        planted->Close();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER t", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
}

// A file whose table is stood in for by a view of someone else is not read
// as the program's own, even when it is only to be viewed, and the user is
// told once why; files with other foreign objects are read as ever when
// asked for reading, without a notice.
TEST(SchemaCheck, ATableStoodInForIsNotReadEvenForViewing)
{
    qvtest::TempDir dir;
    const QString viewed = ownFile(dir.file("viewed.mdb"));
    qvtest::Plant(viewed, "ALTER TABLE Cards RENAME TO Hidden; CREATE VIEW Cards AS SELECT * FROM Hidden WHERE Qty > 1");
    const QByteArray before = qvtest::FileHash(viewed);
    const QString triggered = ownFile(dir.file("triggered.mdb"));
    qvtest::Plant(triggered, QString::fromLatin1(kPlanted[0].sql));
    const QString own = ownFile(dir.file("own.mdb"));
    Notices notices;
    QString told;
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly);
        try {
            OpenDatabase(viewed, false, readOnly);
            ADD_FAILURE() << "opened";
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), vberr::UnrecognizedFormat);
            EXPECT_TRUE(e.description().contains("view \"Cards\"")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("not opened")) << e.description().toStdString();
            told = e.description();
        }
    }
    EXPECT_EQ(qvtest::FileHash(viewed), before);
    for (const QString& path : {triggered, own}) {
        DatabasePtr db = OpenDatabase(path, false, true);
        RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Snapshot);
        rs->MoveLast();
        EXPECT_EQ(rs->RecordCount(), 3);
    }
    // The refusal is the error (its reporter's one message); no file gives
    // a notice besides.
    EXPECT_FALSE(told.isEmpty());
    EXPECT_TRUE(notices.given.isEmpty());
}

TEST(SchemaCheck, TextsOfObjectsTellOursFromForeign)
{
    using dao::SchemaObject;
    const QString ours = dao::KeyTriggerSql("Cards", "Name", "INSERT");
    const struct {
        SchemaObject object;
        bool foreign;
        bool refused = false;  // the file is not opened
    } cases[] = {
        {{"trigger", "qv_pk_Cards_Name_INSERT", "Cards", ours}, false},
        {{"trigger", "qv_pk_Cards_Name_INSERT", "Cards", ours + " "}, true},
        {{"trigger", "qv_pk_Cards_Name_UPDATE", "Cards", ours}, true},
        {{"trigger", "qv_pk_Other_Name_INSERT", "Other", ours}, true},
        {{"trigger", "qv_pk_Cards_Name_INSERT", "Other", ours}, true},
        {{"table", "T", "T", "CREATE TABLE \"T\" (\n  \"A\" TEXT(5) COLLATE NOCASE CONSTRAINT \"qv_size_A\" CHECK "
                             "(length(\"A\") <= 5)\n)"},
         false},
        {{"table", "T", "T", "CREATE TABLE T(a, b)"}, false},
        {{"table", "T", "T", "CREATE TABLE T(a, b) WITHOUT ROWID"}, true, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT PRIMARY KEY, b INT) without rowid, strict"}, true, true},
        // Defaults: a plain value as the layer writes one, or something else.
        {{"table", "T", "T", "CREATE TABLE T(a TEXT DEFAULT 'NF', b DEFAULT -1, c DEFAULT +2.5, d DEFAULT NULL)"}, false},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT DEFAULT ('pw' || 'ned'))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT DEFAULT (1))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a BIT DEFAULT TRUE)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a CHECK (a <> 'DEFAULT'), \"DEFAULT\" TEXT)"}, false},
        // Checks the engine names after one of our rules: ours only as the
        // layer writes them (named so, on that field).
        {{"table", "T", "T", "CREATE TABLE T(a TEXT CONSTRAINT \"qv_zls_a\" CHECK (a <> ''), CHECK (a <> 'x'))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT CONSTRAINT qv_zls_a CHECK (a <> '') CHECK (a <> 'x'))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT CONSTRAINT \"qv_zls_a\" UNIQUE CHECK (a <> 'x'))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT CONSTRAINT \"qv_zls_b\" CHECK (a <> ''), b)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a, CONSTRAINT qv_req_a CHECK (a IS NOT NULL))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a CONSTRAINT 'qv_zls_a' UNIQUE, CHECK (a <> 'x'))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(qv_zls_a, a, CHECK (qv_zls_a))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT CONSTRAINT \"qv_zls_a\" CHECK (a <> ''), b, CHECK (a <> 'x'))"}, false},
        {{"table", "T", "T",
          "CREATE TABLE T(a TEXT CONSTRAINT [qv_zls_a] CHECK (a <> ''), CONSTRAINT k UNIQUE (a), CHECK (a <> 'x'))"},
         false},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT CONSTRAINT mine CHECK (a <> ''), CHECK (a <> 'x'))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT CONSTRAINT mine CHECK (a <> ''), CONSTRAINT yours CHECK (a > 0))"},
         false},
        {{"table", "T", "T", "CREATE TABLE T(a DEFAULT (randomblob(1000000000)))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a CHECK (\"like\"(a, 'x')))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a CHECK (/* */ printf(a)))"}, true},
        {{"table", "T", "T", "CREATE VIRTUAL TABLE T USING fts5(a)"}, true, true},
        {{"table", "T", "T", "CREATE TABLE T(a, b AS (a || 'x'))"}, true, true},
        {{"table", "T", "T", "CREATE TABLE T(a, b TEXT GENERATED ALWAYS AS (a) STORED)"}, true, true},
        {{"table", "T", "T", "CREATE TABLE T(a CHECK (CAST(a AS TEXT) <> ''))"}, true, false},
        {{"table", "T", "T", "CREATE TABLE T(a 'unclosed"}, true, true},
        {{"table", "T", "T", "CREATE TABLE T(a REFERENCES Other(b))"}, false},
        // Constraints that refuse a write (it fails and says so) are plain;
        // those that delete or drop rows instead, or make a column the row
        // id, are not.
        {{"table", "T", "T", "CREATE TABLE T(a NOT NULL, b UNIQUE, c TEXT PRIMARY KEY, UNIQUE (a, b))"}, false},
        {{"table", "T", "T", "CREATE TABLE T(a UNIQUE ON CONFLICT REPLACE)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a, b, UNIQUE (a) ON CONFLICT IGNORE)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a NOT NULL ON CONFLICT IGNORE)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT PRIMARY KEY ON CONFLICT FAIL)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a CONSTRAINT c NOT NULL on conflict rollback)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(id INTEGER PRIMARY KEY, a)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(id integer primary key desc, a)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(\"id\" \"INTEGER\" PRIMARY KEY)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(id INTEGER, a, CONSTRAINT k PRIMARY KEY (\"ID\" ASC))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(id INTEGER, a, PRIMARY KEY (id, a))"}, false},
        {{"table", "T", "T", "CREATE TABLE T(id INTEGER PRIMARY KEY AUTOINCREMENT)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a, [rowid])"}, true, true},
        {{"table", "T", "T", "CREATE TABLE T(a, \"OID\" TEXT, b)"}, true, true},
        {{"table", "T", "T", "CREATE TABLE T(a, _rowid_ INTEGER, CONSTRAINT rowid UNIQUE (a))"}, true, true},
        {{"table", "T", "T", "CREATE TABLE T(a, CONSTRAINT oid CHECK (length(a) < 9))"}, false},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT COLLATE nocase, b COLLATE \"BINARY\")"}, false},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT COLLATE RTRIM)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a TEXT COLLATE qv_alien)"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a CHECK (a <> 'x' COLLATE qv_alien))"}, true},
        {{"table", "T", "T", "CREATE TABLE T(a) STRICT"}, true},
        {{"index", "sqlite_autoindex_T_1", "T", ""}, false},
        {{"index", "I", "T", "CREATE UNIQUE INDEX \"T.I\" ON \"T\" (\"A\", \"B\")"}, false},
        {{"index", "I", "T", "CREATE INDEX [I] ON [T] (A COLLATE NOCASE DESC)"}, false},
        {{"index", "I", "T", "CREATE INDEX I ON T (upper(A))"}, true},
        {{"index", "I", "T", "CREATE INDEX I ON T (A COLLATE qv_alien)"}, true},
        {{"index", "I", "T", "CREATE INDEX I ON T (A COLLATE rtrim)"}, true},
        {{"index", "I", "T", "CREATE UNIQUE INDEX I ON T (A COLLATE Binary, B COLLATE \"NOCASE\")"}, false},
        {{"index", "I", "T", "CREATE INDEX I ON T (A) WHERE A > 0"}, true},
        {{"view", "V", "V", "CREATE VIEW V AS SELECT 1"}, true, true},
        {{"view", "Cards", "Cards", "CREATE VIEW \"Cards\" AS SELECT * FROM Hidden"}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object.sql.toStdString());
        EXPECT_EQ(!dao::ForeignSchemaObjects(QList<SchemaObject>{c.object}).isEmpty(), c.foreign);
        EXPECT_EQ(dao::ReviewSchema(QList<SchemaObject>{c.object}).Refused(), c.refused);
    }
}

// Heap bytes in use, sampled while a query runs (the watch is asked now and
// then on the thread that waits for the rows).
struct HeapWatch : dao::QueryWatch {
    size_t peak = 0;
    bool stop = false;
    static size_t inUse()
    {
#ifdef __GLIBC__
        return mallinfo2().uordblks + mallinfo2().hblkhd;
#else
        return 0;
#endif
    }
    bool Continue() override
    {
        peak = std::max(peak, inUse());
        return !stop;
    }
};

struct BoundedQuery : ::testing::Test {
    qvtest::TempDir dir;
    DatabasePtr db;
    HeapWatch watch;
    dao::QueryWatch* before = dao::CurrentQueryWatch();
    void SetUp() override
    {
        db = OpenDatabase(ownFile(dir.file("master.mdb")));
        db->BeginTrans();
        for (int i = 0; i < 197; ++i)
            db->Execute("INSERT INTO Cards (Name, Edition, PrintFormat) VALUES (?, 'LEA', 'NF')",
                        {QStringLiteral("Card %1").arg(i)});
        db->CommitTrans();
        dao::SetQueryWatch(&watch);
    }
    void TearDown() override
    {
        dao::SetQueryWatch(before);
        dao::SetKeysetRowLimit(0);
        // A stopped or refused query leaves none of its keyset statements
        // open on the connection (one left open keeps the handle from being
        // freed when the file closes); its rows' statements are kept for
        // reuse.
        for (sqlite3_stmt* st = sqlite3_next_stmt(db->connection()->db(), nullptr); st;
             st = sqlite3_next_stmt(db->connection()->db(), st))
            EXPECT_FALSE(QByteArray(sqlite3_sql(st)).contains("SELECT \"Cards\".rowid FROM")) << sqlite3_sql(st);
    }
    int run(const QString& sql)
    {
        return errorOf([&] {
            RecordsetPtr rs = db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted);
            rs->MoveLast();
            rs->MoveFirst();
            rs->Value(0);
        });
    }
};

// 200 rows joined four ways give 1.6e9 rows: the set stops at the row limit,
// holding no more than the limit's rowids, and its memory goes back when it
// is let go.
TEST_F(BoundedQuery, CrossJoinStopsAtTheRowLimitAndGivesItsMemoryBack)
{
    dao::SetKeysetRowLimit(2'000'000);
    const size_t base = HeapWatch::inUse();
    EXPECT_EQ(run("SELECT a.* FROM Cards a, Cards b, Cards c, Cards d"), dao::ResourceExceeded);
    const size_t after = HeapWatch::inUse();
#ifdef __GLIBC__
    // A joined set keeps its rows' values: at most 16 bytes for each row of
    // the limit, with the allocator's room on top.
    EXPECT_LT(watch.peak, base + 64u * 1024 * 1024) << (watch.peak - base);
    EXPECT_LT(after, base + 2u * 1024 * 1024) << (after - base);
#endif
}

// A set keyed by rowid stops at the limit too, read at once or by the
// cursor's reader thread; a set of exactly the limit is whole.
TEST_F(BoundedQuery, KeysetStopsAtTheRowLimit)
{
    const int chunk = Recordset::KeysetChunk();
    for (int c : {chunk, 8}) {
        SCOPED_TRACE(c);
        Recordset::SetKeysetChunk(c);
        dao::SetKeysetRowLimit(150);
        EXPECT_EQ(run("SELECT * FROM Cards WHERE Name Like '*'"), dao::ResourceExceeded);
        dao::SetKeysetRowLimit(200);
        EXPECT_EQ(run("SELECT * FROM Cards WHERE Name Like '*'"), 0);
        // The program's own sets know no such limit.
        dao::SetKeysetRowLimit(150);
        RecordsetPtr own = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Dynaset);
        own->MoveLast();
        EXPECT_EQ(own->RecordCount(), 200);
    }
    Recordset::SetKeysetChunk(chunk);
}

TEST_F(BoundedQuery, CancelGivesTheMemoryBack)
{
    int asked = 0;
    struct CancelLater : dao::QueryWatch {
        int* asked;
        bool Continue() override { return ++*asked < 20; }
    } cancel;
    cancel.asked = &asked;
    dao::SetQueryWatch(&cancel);
    const size_t base = HeapWatch::inUse();
    EXPECT_EQ(run("SELECT a.* FROM Cards a, Cards b, Cards c, Cards d"), dao::QueryCanceled);
#ifdef __GLIBC__
    EXPECT_LT(HeapWatch::inUse(), base + 2u * 1024 * 1024) << (HeapWatch::inUse() - base);
#endif
}

// Values a query builds are capped well below what would exhaust memory:
// SQLite's own allocations stay far below the values asked for, and the
// query fails with a message (printf, whose one call could run for hours,
// is refused outright).
TEST_F(BoundedQuery, ValueBuildersStopAtTheValueLimit)
{
    for (const char* sql : {"SELECT printf('%.*c', 2000000000, 'x') AS v FROM Cards",
                            "SELECT zeroblob(1e9) AS v FROM Cards",
                            "SELECT hex(zeroblob(20000000)) AS v FROM Cards",
                            "SELECT replace(hex(zeroblob(500000)), '0', hex(zeroblob(1000))) AS v FROM Cards",
                            "SELECT a.Name & hex(zeroblob(6000000)) & b.Name & hex(zeroblob(6000000)) AS v "
                            "FROM Cards a, Cards b"}) {
        SCOPED_TRACE(sql);
        const sqlite3_int64 used = sqlite3_memory_used();
        sqlite3_memory_highwater(1);
        qsizetype longest = 0;
        const int error = errorOf([&] {
            RecordsetPtr rs = db->OpenRecordset(QString::fromLatin1(sql), RecordsetType::Dynaset, RecordsetOption::Untrusted);
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                longest = std::max(longest, rs->Value("v").toByteArray().size());
        });
        EXPECT_TRUE(error == vberr::QueryRefused || error == dao::ResourceExceeded) << error;
        EXPECT_LE(longest, dao::GuardedValueLimit);
        EXPECT_LT(sqlite3_memory_highwater(0) - used, 4 * sqlite3_int64(dao::GuardedValueLimit));
    }
    // The program's own statements keep the usual limit.
    EXPECT_EQ(errorOf([&] { db->Execute("UPDATE Cards SET [Text] = printf('%.*c', 20000000, 'x') WHERE Name = 'Shock'"); }),
              0);
    db->Execute("UPDATE Cards SET [Text] = Null");
}

// A single call of like() that would run for hours stops when the run is
// cancelled.
TEST_F(BoundedQuery, ALongLikeCallIsCancellable)
{
    watch.stop = true;
    EXPECT_EQ(run("SELECT * FROM Cards WHERE hex(zeroblob(2000000)) Like '*' & hex(zeroblob(1500)) & 'b'"),
              dao::QueryCanceled);
}

// So are replace() and InStr(), whose one call on long texts takes steps in
// the product of their lengths; on ordinary values they give what they
// always gave.
TEST_F(BoundedQuery, LongReplaceAndInStrCallsAreCancellable)
{
    const struct {
        const char* sql;
        QVariant expected;
    } values[] = {
        {"InStr('Serra Angel', 'ANGEL')", 7},
        {"InStr(4, 'abcabc', 'C')", 6},
        {"InStr('abc', 'abcd')", 0},
        {"InStr('abc', '')", 1},
        {"Replace('a-b--c', '-', '+')", "a+b++c"},
        {"Replace('aaaa', 'aa', 'b')", "bb"},
        {"Replace('Forest', '', 'x')", "Forest"},
        {"Replace('Forest', 'rest', '')", "Fo"},
        {"Replace('Forest', 'o', Null)", QVariant()},
        {"Replace(12.5, '.', ',')", "12,5"},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.sql);
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT %1 AS v FROM Cards WHERE Name = 'Shock'").arg(v.sql),
                                            RecordsetType::Snapshot, RecordsetOption::Untrusted);
        ASSERT_FALSE(rs->Eof());
        EXPECT_EQ(rs->Value("v").toString(), v.expected.toString());
        EXPECT_EQ(rs->Value("v").isNull(), v.expected.isNull());
    }
    watch.stop = true;
    EXPECT_EQ(run("SELECT * FROM Cards WHERE InStr(hex(zeroblob(2000000)), hex(zeroblob(1500)) & 'b') > 0"),
              dao::QueryCanceled);
    EXPECT_EQ(run("SELECT * FROM Cards WHERE Len(Replace(hex(zeroblob(2000000)), hex(zeroblob(1500)) & 'b', 'x')) > 0"),
              dao::QueryCanceled);
}

// A file in WAL mode in a folder that takes no new file: its shared-memory
// file cannot be made, yet the file opens read-only, says so once, and reads.
// A file of a later format than the engine writes (write version 3 in its
// header) is read as ever; a write is refused naming why, not only as
// "read-only", and the file stays as it was.
TEST(ReadOnlyMedia, AFileOfALaterFormatSaysWhyItTakesNoWrites)
{
    qvtest::TempDir dir;
    const QString path = ownFile(dir.file("deck.mdb"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(18));
        ASSERT_EQ(f.write("\x03", 1), 1);
    }
    const QByteArray before = qvtest::FileHash(path);
    DatabasePtr db = OpenDatabase(path);
    EXPECT_TRUE(db->ReadOnly());
    RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Snapshot);
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 3);
    try {
        db->Execute("DELETE FROM Cards");
        ADD_FAILURE() << "written";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), vberr::ReadOnlyObject);
        EXPECT_TRUE(e.description().contains("of a later format than this program writes (its write version is 3)"))
            << e.description().toStdString();
    }
    rs->Close();
    db->Close();
    EXPECT_EQ(qvtest::FileHash(path), before);
}

TEST(ReadOnlyMedia, FileInAReadOnlyFolderOpensForReading)
{
    qvtest::TempDir dir;
    const QString folder = dir.file("ro");
    QDir().mkpath(folder);
    const QString path = ownFile(folder + "/deck.mdb");
    ASSERT_FALSE(QFile::exists(path + "-shm"));
    ASSERT_FALSE(QFile::exists(path + "-wal"));
    qvtest::ReadOnlyFolder readOnly(folder);
    if (!readOnly.WritesRefused())
        GTEST_SKIP() << "cannot give up root's rights here";
    Notices notices;
    QStringList refused;
    for (int open = 0; open < 2; ++open) {
        DatabasePtr db = OpenDatabase(path);
        EXPECT_TRUE(db->ReadOnly());
        RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Dynaset);
        rs->MoveLast();
        EXPECT_EQ(rs->RecordCount(), 3);
        EXPECT_EQ(rs->Value("Name").toString(), "Shock");
        try {
            rs->Edit();
            rs->SetValue("Qty", 4);
            rs->Update();
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), vberr::ReadOnlyObject);
            refused << e.description();
        }
        RecordsetPtr grouped =
            db->OpenRecordset("SELECT Edition, Count(*) AS N FROM Cards GROUP BY Edition", RecordsetType::Snapshot);
        grouped->MoveLast();
        EXPECT_EQ(grouped->RecordCount(), 2);
        EXPECT_EQ(errorOf([&] { db->Execute("DELETE FROM Cards"); }), vberr::ReadOnlyObject);
        db->Close();
    }
    // Each refused write says why; a file opened to be shown (tested as it
    // opens) says so once, at its open.
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused[0].contains("read-only media")) << refused[0].toStdString();
    EXPECT_TRUE(notices.given.isEmpty());
    OpenDatabaseIf(path, [](const Database&) {})->Close();
    OpenDatabaseIf(path, [](const Database&) {})->Close();
    EXPECT_TRUE(notices.given.isEmpty()) << "told again after the refused writes told it";
    EXPECT_FALSE(QFile::exists(path + "-shm"));
}

// A file left with rows in its log (a program ended while it wrote), in a
// folder that takes no files. With the log's shared-memory file beside it,
// the file opens read-only with every row; without it the log cannot be
// read, and the one message says so and what to do, rather than that the
// file cannot be found or by showing the file without the rows of its log.
TEST(ReadOnlyMedia, AFileWithRowsInItsLog)
{
    for (const bool withSharedMemory : {true, false}) {
        SCOPED_TRACE(withSharedMemory);
        qvtest::TempDir dir;
        const QString source = ownFile(dir.file("deck.mdb"));
        const QString folder = dir.file("ro");
        QDir().mkpath(folder);
        const QString path = folder + "/deck.mdb";
        {
            // A writer that has not folded its log in when its files are copied.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(source.toUtf8().constData(), &db), SQLITE_OK);
            sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; INSERT INTO Cards (Name, Edition, Qty, PrintFormat) "
                             "VALUES ('Disenchant', 'LEA', 4, 'NF')", nullptr, nullptr, nullptr);
            ASSERT_TRUE(QFile::copy(source, path));
            ASSERT_TRUE(QFile::copy(source + "-wal", path + "-wal"));
            if (withSharedMemory) {
                ASSERT_TRUE(QFile::copy(source + "-shm", path + "-shm"));
            }
            sqlite3_close(db);
        }
        qvtest::ReadOnlyFolder readOnly(folder);
        if (!readOnly.WritesRefused())
            GTEST_SKIP() << "cannot give up root's rights here";
        const QByteArray before = qvtest::FileHash(path);
        Notices notices;
        if (withSharedMemory) {
            // Opened to be shown: told once that it is read-only.
            DatabasePtr db = OpenDatabaseIf(path, [](const Database&) {});
            EXPECT_TRUE(db->ReadOnly());
            RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Snapshot);
            rs->MoveLast();
            EXPECT_EQ(rs->RecordCount(), 4);
            db->Close();
            EXPECT_EQ(notices.given.size(), 1);
        } else {
            for (bool forReading : {false, true}) {
                try {
                    OpenDatabase(path, false, forReading);
                    ADD_FAILURE() << "opened without the rows of its log";
                } catch (const VbError& e) {
                    EXPECT_TRUE(e.description().contains(path + "-wal")) << e.description().toStdString();
                    EXPECT_TRUE(e.description().contains("folder you may change")) << e.description().toStdString();
                }
            }
            EXPECT_TRUE(notices.given.isEmpty());
        }
        EXPECT_EQ(qvtest::FileHash(path), before);
    }
}

} // namespace
