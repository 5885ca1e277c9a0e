// The built-in grid orders on generated card files: the master's order, cut
// after its unique (Name, Edition), lists the rows exactly as the full order
// does, and an index serves the master's and the inventory's order (also for
// files made without it, once opened read-write).
#include "app/app_state.h"
#include "app/column_layout.h"
#include "card_text_file.h"
#include "db/card_database.h"
#include "db/database_kind.h"
#include "master_generator.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "support/test_support.h"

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
        AppState st;
        st.AppDir = dir.path() + QLatin1Char('/');
        const QString target = dir.file(QString(text).replace(QStringLiteral(".txt"), QStringLiteral(".mdb")));
        EXPECT_TRUE(ReadCardTextFile(dir.file(text), &file, &error)) << error.toStdString();
        EXPECT_TRUE(WriteCardDatabase(st, file, target, &error)) << error.toStdString();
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
    static bool sorts(const QString& path, const QString& sql)
    {
        QString plan;
        sqlite3* h = nullptr;
        sqlite3_open_v2(qPrintable(path), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, qPrintable(QStringLiteral("EXPLAIN QUERY PLAN ") + sql), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
        sqlite3_finalize(st);
        sqlite3_close(h);
        return plan.contains(QStringLiteral("TEMP B-TREE"));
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

} // namespace

TEST_F(GeneratedFiles, MasterGridOrderIsTheFullOrderAndNeedsNoSort)
{
    const QString master = build(QStringLiteral("master.txt"));
    const QString order = BuiltInSortOrder(Master);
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

TEST_F(GeneratedFiles, OldFilesGetTheOrderIndexWhenOpenedReadWrite)
{
    struct Case {
        const char* text;
        int kind;
        QString order;  // what the index must serve
    };
    const Case cases[] = {
        {"master.txt", Master, QStringLiteral("[Name], [Color], [Edition]")},
        {"inventory.txt", Inventory, BuiltInSortOrder(Inventory)},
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
        EXPECT_FALSE(EnsureGridOrderIndex(db, Deck));
        db->Close();
        EXPECT_TRUE(hasOrderIndex(path));
        EXPECT_FALSE(sorts(path, sql));
    }
}
