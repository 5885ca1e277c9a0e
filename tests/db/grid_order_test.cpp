// The built-in grid orders on generated card files: the master's order, cut
// after its unique (Name, Edition), lists the rows exactly as the full order
// does, and an index serves the master's order (also for files made without
// it, once opened read-write); the inventory's PrimaryKey serves its order.
#include "app/column_layout.h"
#include "card_text_file.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "master_generator.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "support/test_support.h"

#include <QHash>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct GeneratedFiles : ::testing::Test {
    qvtest::TempDir dir;
    bool generated = false;

    // A card file of the generator's text (master.txt or inventory.txt).
    QString build(const QString& text)
    {
        QString error;
        if (!generated)
            generated = GenerateMasterFiles(20261214, 6000, dir.path(), &error);
        EXPECT_TRUE(generated) << error.toStdString();
        CardTextFile file;
        const QString target = dir.file(QString(text).replace(QStringLiteral(".txt"), QStringLiteral(".mdb")));
        EXPECT_TRUE(ReadCardTextFile(dir.file(text), &file, &error)) << error.toStdString();
        EXPECT_TRUE(WriteCardDatabase(file, target, &error)) << error.toStdString();
        return target;
    }

    static QList<qint64> rawRowids(const QString& path, const QString& sql)
    {
        sqlite3* h = nullptr;
        sqlite3_open_v2(qPrintable(path), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, qPrintable(sql), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        QList<qint64> out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out << sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    }

    // Whether SQLite sorts the rows of a query in a temporary tree.
    static bool sorts(const QString& path, const QString& sql) { return plan(path, sql).contains(QStringLiteral("TEMP B-TREE")); }

    // SQLite's plan of a query, a line per step.
    static QString plan(const QString& path, const QString& sql)
    {
        QString steps;
        sqlite3* h = nullptr;
        sqlite3_open_v2(qPrintable(path), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, qPrintable(QStringLiteral("EXPLAIN QUERY PLAN ") + sql), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            steps += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
        sqlite3_finalize(st);
        sqlite3_close(h);
        return steps;
    }

    static void dropOrderIndex(const QString& path)
    {
        DatabasePtr db = OpenDatabase(path);
        db->Execute(QStringLiteral("DROP INDEX [%1]").arg(QLatin1String(GridOrderIndexName)));
        db->Close();
    }

    static bool hasOrderIndex(const QString& path)
    {
        DatabasePtr db = OpenDatabase(path, false, true);
        const bool has = HasGridOrderIndex(db);
        // Not one of the file's documented indexes.
        EXPECT_EQ(db->TableDef(QStringLiteral("Cards")).Indexes.size(), 1);
        db->Close();
        return has;
    }
};

TEST_F(GeneratedFiles, MasterGridOrderIsTheFullOrderAndNeedsNoSort)
{
    const QString master = build(QStringLiteral("master.txt"));
    const QString order = BuiltInSortOrder(DatabaseKind::Master);
    const int names = int(rawRowids(master, QStringLiteral("SELECT count(DISTINCT Name) FROM Cards")).value(0));
    const QList<qint64> full = rawRowids(master, QStringLiteral("SELECT rowid FROM Cards ORDER BY %1, rowid").arg(order));
    ASSERT_EQ(full.size(), 6000);
    ASSERT_LT(names, 5500);  // many names tie: later terms decide their order

    DatabasePtr db = OpenDatabase(master);
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards ORDER BY ") + order, RecordsetType::Dynaset);
    EXPECT_FALSE(rs->KeysetComplete());  // the first rows come before the rest is read
    QList<qint64> shown;
    for (int p = 0; p < rs->RecordCount(); ++p)
        shown << rs->BookmarkAt(p);
    EXPECT_EQ(shown, full);
    EXPECT_FALSE(sorts(master, QStringLiteral("SELECT rowid FROM Cards ORDER BY [Name], [Color], [Edition]")));
    db->Close();
}

TEST_F(GeneratedFiles, FindsFarDownAFreshSetLandWhereTheFullOrderHasTheRow)
{
    // Finds right after the open (the keyset's reader has just begun), then
    // rows added and deleted through the set while it reads: the row found,
    // its position and every row's place are those of the full 15-term order.
    const QString master = build(QStringLiteral("master.txt"));
    const QString order = BuiltInSortOrder(DatabaseKind::Master);
    QList<qint64> full = rawRowids(master, QStringLiteral("SELECT rowid FROM Cards ORDER BY %1, rowid").arg(order));
    ASSERT_EQ(full.size(), 6000);
    QHash<qint64, QString> names;
    {
        sqlite3* h = nullptr;
        sqlite3_open_v2(qPrintable(master), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT rowid, Name FROM Cards", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            names.insert(sqlite3_column_int64(st, 0), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    // The first place of a name in an order of rowids.
    auto firstOf = [&](const QList<qint64>& rows, const QString& name) {
        for (int i = 0; i < rows.size(); ++i)
            if (names.value(rows[i]).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    auto findAndCheck = [&](Recordset& rs, const QList<qint64>& rows, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        rs.FindFirst(QStringLiteral("[Name] = ?"), {name});
        ASSERT_FALSE(rs.NoMatch());
        const int at = firstOf(rows, name);
        EXPECT_EQ(rs.AbsolutePosition(), at);
        EXPECT_EQ(rs.GetBookmark(), rows.value(at));
        EXPECT_EQ(rs.PositionOf(rs.GetBookmark()), at);
    };

    DatabasePtr db = OpenDatabase(master);
    const QString source = QStringLiteral("SELECT * FROM Cards ORDER BY ") + order;
    // Read on demand, or by the reader thread a grid starts (ReadKeyset).
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "reader thread" : "on demand");
        for (int at : {1, 3000, 4500, 5999}) {
            RecordsetPtr rs = db->OpenRecordset(source, RecordsetType::Dynaset);
            if (reader)
                rs->ReadKeyset(1);
            findAndCheck(*rs, full, names.value(full[at]));
        }
    }
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "reader thread" : "on demand");
        full = rawRowids(master, QStringLiteral("SELECT rowid FROM Cards ORDER BY %1, rowid").arg(order));
        RecordsetPtr rs = db->OpenRecordset(source, RecordsetType::Dynaset);
        ASSERT_FALSE(rs->KeysetComplete());
        if (reader)
            rs->ReadKeyset(1);
        // A row deleted and a row added through the set: the added row joins at
        // the end although its name sorts first.
        rs->SetAbsolutePosition(10);
        const QVariantList copy = rs->RowAt(20);
        rs->Delete();
        full.removeAt(10);
        rs->AddNew();
        for (int i = 0; i < rs->FieldCount(); ++i)
            rs->SetValue(i, copy.value(i));
        rs->SetValue(QStringLiteral("Name"), QStringLiteral("Aaaa Added Card"));
        rs->Update();
        const qint64 added = rs->LastModified();
        names.insert(added, QStringLiteral("Aaaa Added Card"));
        full << added;
        EXPECT_EQ(rs->RecordCount(), full.size());
        findAndCheck(*rs, full, names.value(full[4500]));
        findAndCheck(*rs, full, QStringLiteral("Aaaa Added Card"));
        QList<qint64> shown;
        for (int p = 0; p < rs->RecordCount(); ++p)
            shown << rs->BookmarkAt(p);
        EXPECT_EQ(shown, full);
        rs->MoveLast();
        EXPECT_EQ(rs->GetBookmark(), added);
        rs->Delete();  // the added row goes again before the next round
    }
    db->Close();
}

TEST_F(GeneratedFiles, TheEndOfAFreshSetShowsBeforeTheRowsUpToIt)
{
    // MoveLast on a freshly opened set reads the last rows backwards; the
    // rows and positions there, and after the rest is read, are those of
    // the full order (here with a descending term and a filter too).
    const QString master = build(QStringLiteral("master.txt"));
    const QString order = BuiltInSortOrder(DatabaseKind::Master);
    struct Case {
        QString where;
        QString order;
        QVariantList params;
    };
    const Case cases[] = {
        {QString(), order, {}},
        {QString(), QStringLiteral("[Name] DESC, [Color], [Edition] DESC, [Rarity]"), {}},
        {QStringLiteral("WHERE [Edition] <> ?"), order, {QStringLiteral("LEA")}},
    };
    DatabasePtr db = OpenDatabase(master);
    for (const Case& c : cases) {
        for (const bool reader : {false, true}) {
            SCOPED_TRACE((c.where + c.order + (reader ? " (reader thread)" : "")).toStdString());
            const QString where = QString(c.where).replace(QStringLiteral("?"), QStringLiteral("'LEA'"));
            const QList<qint64> full =
                rawRowids(master, QStringLiteral("SELECT rowid FROM Cards %1 ORDER BY %2, rowid").arg(where, c.order));
            ASSERT_GT(full.size(), 5000);
            RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards %1 ORDER BY %2").arg(c.where, c.order),
                                                RecordsetType::Dynaset, 0, c.params);
            if (reader)
                rs->ReadKeyset(1);
            rs->MoveLast();
            EXPECT_EQ(rs->GetBookmark(), full.last());
            EXPECT_EQ(rs->AbsolutePosition(), full.size() - 1);
            EXPECT_EQ(rs->PositionOf(full.last()), full.size() - 1);
            if (!reader) {
                EXPECT_LT(rs->KeysetRowsRead(), 1000);  // the rows before the end are not read for it
            }
            for (int p = int(full.size()) - 1; p > int(full.size()) - 300; --p) {
                ASSERT_EQ(rs->GetBookmark(), full[p]) << p;
                rs->MovePrevious();
            }
            QList<qint64> shown;
            for (int p = 0; p < rs->RecordCount(); ++p)
                shown << rs->BookmarkAt(p);
            EXPECT_EQ(shown, full);  // read on through the tail's place
        }
    }
    // A row deleted near the end of a fresh set keeps every other row's place.
    RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards ORDER BY ") + order, RecordsetType::Dynaset);
    QList<qint64> full = rawRowids(master, QStringLiteral("SELECT rowid FROM Cards ORDER BY %1, rowid").arg(order));
    rs->MoveLast();
    rs->MovePrevious();
    EXPECT_EQ(rs->GetBookmark(), full[full.size() - 2]);
    rs->Delete();
    full.removeAt(full.size() - 2);
    rs->MoveLast();
    EXPECT_EQ(rs->GetBookmark(), full.last());
    QList<qint64> shown;
    for (int p = 0; p < rs->RecordCount(); ++p)
        shown << rs->BookmarkAt(p);
    EXPECT_EQ(shown, full);
    db->Close();
}

TEST_F(GeneratedFiles, OldFilesGetTheOrderIndexWhenOpenedReadWrite)
{
    struct Case {
        const char* text;
        DatabaseKind kind;
        QString order;  // what the index must serve
    };
    const Case cases[] = {
        {"master.txt", DatabaseKind::Master, QStringLiteral("[Name], [Color], [Edition]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString path = build(QString::fromLatin1(c.text));
        EXPECT_TRUE(hasOrderIndex(path));  // a new file has it
        dropOrderIndex(path);
        const QString sql = QStringLiteral("SELECT rowid FROM Cards ORDER BY ") + c.order;
        EXPECT_TRUE(sorts(path, sql));

        DatabasePtr readOnly = OpenDatabase(path, false, true);
        EXPECT_FALSE(EnsureGridOrderIndex(readOnly, c.kind));
        readOnly->Close();
        EXPECT_FALSE(hasOrderIndex(path));

        DatabasePtr db = OpenDatabase(path);
        EXPECT_TRUE(EnsureGridOrderIndex(db, c.kind));
        EXPECT_FALSE(EnsureGridOrderIndex(db, c.kind));  // once only
        EXPECT_FALSE(EnsureGridOrderIndex(db, DatabaseKind::Deck));
        db->Close();
        EXPECT_TRUE(hasOrderIndex(path));
        EXPECT_FALSE(sorts(path, sql));
    }
}

TEST_F(GeneratedFiles, AnOldInventoryOrderIndexGoesOnReadWriteOpenAndTheGridOrderStays)
{
    // An inventory of the shipped master's cards ("Swamp (1)" style land
    // names among them), several rows per printing and rows that tie on
    // every term of the order, in a file of the earlier shape: an order
    // index of all 17 terms.
    QString error;
    CardTextFile master;
    ASSERT_TRUE(ReadCardTextFile(qvtest::sourceFile(QStringLiteral("data/master.txt")), &master, &error))
        << error.toStdString();
    CardTextFile inventory;
    inventory.Path = QStringLiteral("inventory.txt");
    inventory.Kind = DatabaseKind::Inventory;
    for (const CardFieldDef& def : CardsLayout(DatabaseKind::Inventory))
        inventory.Fields << QString::fromLatin1(def.Name);
    auto masterField = [&](const QStringList& row, const QString& name) { return row.value(master.Fields.indexOf(name)); };
    const QStringList fromMaster = {"Name", "Edition", "Color", "Rarity", "Artist", "Type", "PrintFormat"};
    int line = 2;
    for (int i = 0; i < master.Rows.size(); ++i) {
        for (int copy = 0; copy < 1 + i % 4; ++copy) {
            QStringList row;
            for (const QString& f : std::as_const(inventory.Fields)) {
                if (f == QLatin1String("Qty"))
                    row << QString::number(copy < 2 ? 1 : copy);  // the first two copies tie on every term
                else if (f == QLatin1String("Lang"))
                    row << QStringLiteral("EN");
                else
                    row << (fromMaster.contains(f) ? masterField(master.Rows[i], f) : QString());
            }
            inventory.Rows << row;
            inventory.LineNumbers << line++;
        }
    }
    ASSERT_GT(inventory.Rows.size(), 1500);
    const QString path = dir.file(QStringLiteral("old-inventory.mdb"));
    ASSERT_TRUE(WriteCardDatabase(inventory, path, &error)) << error.toStdString();
    EXPECT_FALSE(hasOrderIndex(path));  // a new file has none
    const QString order = BuiltInSortOrder(DatabaseKind::Inventory);
    {
        DatabasePtr db = OpenDatabase(path);
        db->Execute(QStringLiteral("CREATE INDEX [%1] ON [Cards] (%2)").arg(QLatin1String(GridOrderIndexName), order));
        db->Close();
    }
    const QString full = QStringLiteral("SELECT rowid FROM Cards ORDER BY ") + order;
    ASSERT_FALSE(sorts(path, full));

    // The rows as the grid lists them, and their names.
    auto gridRows = [&](const DatabasePtr& db, QStringList* names) {
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards ORDER BY ") + order, RecordsetType::Dynaset);
        QList<qint64> rows;
        for (int p = 0; p < rs->RecordCount(); ++p)
            rows << rs->BookmarkAt(p);
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            *names << rs->Value(QStringLiteral("Name")).toString();
        return rows;
    };

    // Read only: the old index stays and serves the order.
    QStringList before;
    DatabasePtr readOnly = OpenDatabase(path, false, true);
    const QList<qint64> oldOrder = gridRows(readOnly, &before);
    EXPECT_FALSE(EnsureGridOrderIndex(readOnly, DatabaseKind::Inventory));
    readOnly->Close();
    EXPECT_TRUE(hasOrderIndex(path));
    ASSERT_EQ(oldOrder.size(), inventory.Rows.size());
    ASSERT_TRUE(before.contains(QStringLiteral("Swamp (1)")));
    EXPECT_LT(before.indexOf(QStringLiteral("Swamp (1)")), before.indexOf(QStringLiteral("Swamp (2)")));

    // Read-write: the index goes, once; the rows keep their places.
    DatabasePtr db = OpenDatabase(path);
    EXPECT_TRUE(EnsureGridOrderIndex(db, DatabaseKind::Inventory));
    EXPECT_FALSE(EnsureGridOrderIndex(db, DatabaseKind::Inventory));
    QStringList after;
    EXPECT_EQ(gridRows(db, &after), oldOrder);
    EXPECT_EQ(after, before);
    db->Close();
    EXPECT_FALSE(hasOrderIndex(path));
    // Rows that tie on every term keep their stored order, as with the old
    // index; the PrimaryKey gives the rows in the first two terms and only
    // the ties on them are sorted, as they are read.
    EXPECT_EQ(rawRowids(path, full + QStringLiteral(", rowid")), oldOrder);
    EXPECT_FALSE(sorts(path, QStringLiteral("SELECT rowid FROM Cards ORDER BY [Name], [Edition]")));
    EXPECT_FALSE(plan(path, full).contains(QStringLiteral("USE TEMP B-TREE FOR ORDER BY")));
}

} // namespace
