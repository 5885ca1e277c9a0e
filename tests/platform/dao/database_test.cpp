#include "dao_test_util.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/transaction_guard.h"
#include "platform/dao/workspace.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

using daotest::errorOf;

TEST(DaoDatabase, CreateRefusesAnExistingFileAndLeavesItUnchanged)
{
    qvtest::TempDir dir;
    const QString path = dir.file("deck.mdb");
    qvtest::writeFile(path, "not a database");
    EXPECT_EQ(errorOf([&] { CreateDatabase(path); }), vberr::DatabaseExists);
    EXPECT_EQ(qvtest::readFile(path), QByteArray("not a database"));
}

TEST(DaoDatabase, CreateInAMissingFolderLeavesNothingBehind)
{
    qvtest::TempDir dir;
    const QString path = dir.file("no/such/folder/deck.mdb");
    EXPECT_NE(errorOf([&] { CreateDatabase(path); }), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(DaoDatabase, OpenFailuresCarryTheEngineNumbers)
{
    qvtest::TempDir dir;
    EXPECT_EQ(errorOf([&] { OpenDatabase(dir.file("missing.mdb")); }), vberr::FileNotFound);
    const QString text = dir.file("text.mdb");
    qvtest::writeFile(text, QByteArray(4096, 'x'));
    EXPECT_EQ(errorOf([&] { OpenDatabase(text); }), vberr::UnrecognizedFormat);
    const QString empty = dir.file("empty.mdb");
    qvtest::writeFile(empty, QByteArray());
    EXPECT_EQ(errorOf([&] { OpenDatabase(empty); }), vberr::UnrecognizedFormat);
    EXPECT_EQ(QFileInfo(empty).size(), 0);  // left untouched
}

TEST(DaoDatabase, SeveralHandlesShareAFileAndSeeEachOthersWrites)
{
    qvtest::TempDir dir;
    const QString path = dir.file("m.mdb");
    auto a = CreateDatabase(path);
    a->AppendTableDef(daotest::cardsDef());
    auto b = OpenDatabase(path);
    auto ro = OpenDatabase(path, false, true);
    auto grid = ro->OpenRecordset("SELECT * FROM Cards", RecordsetType::Dynaset);
    EXPECT_EQ(grid->RecordCount(), 0);

    // A tool writes the file while other handles hold it open.
    b->Execute("INSERT INTO Cards (Name, Edition) VALUES (\"Giant Growth\", \"LEA\")");
    auto count = ro->OpenRecordset("SELECT Count(*) AS [CardCount] FROM Cards", RecordsetType::Snapshot);
    EXPECT_EQ(count->Value("CardCount").toInt(), 1);
    // The read-only handle refuses writes.
    EXPECT_EQ(errorOf([&] { ro->Execute("DELETE FROM Cards"); }), vberr::ReadOnlyObject);
    EXPECT_EQ(errorOf([&] { grid->AddNew(); }), vberr::ReadOnlyObject);

    a->Close();
    a->Close();  // idempotent
    b->Close();
    grid.reset();
    count.reset();
    ro->Close();
    // The last close folds the log back into the file.
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    EXPECT_EQ(errorOf([&] { grid = nullptr; ro->Execute("DELETE FROM Cards"); }), vberr::ObjectInvalid);
}

TEST(DaoDatabase, ExclusiveOpeningKeepsOtherHandlesOut)
{
    qvtest::TempDir dir;
    const QString path = dir.file("r.dat");
    CreateDatabase(path)->Close();
    {
        auto shared = OpenDatabase(path);
        EXPECT_EQ(errorOf([&] { OpenDatabase(path, true, true); }), vberr::FileInUse);
    }
    auto excl = OpenDatabase(path, true, true);
    EXPECT_EQ(errorOf([&] { OpenDatabase(path); }), vberr::FileInUse);
    EXPECT_EQ(errorOf([&] { OpenDatabase(path, true); }), vberr::FileInUse);
    excl->Close();
    EXPECT_EQ(errorOf([&] { OpenDatabase(path)->Close(); }), 0);
}

TEST(DaoDatabase, TransactionsCommitRollBackAndNest)
{
    qvtest::TempDir dir;
    auto db = CreateDatabase(dir.file("t.mdb"));
    db->AppendTableDef(daotest::cardsDef());
    auto count = [&] {
        return db->OpenRecordset("SELECT Count(*) AS n FROM Cards", RecordsetType::Snapshot)->Value(0).toInt();
    };
    db->BeginTrans();
    db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('A', 'X')");
    db->BeginTrans();
    db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('B', 'X')");
    db->Rollback();
    db->CommitTrans();
    EXPECT_EQ(count(), 1);
    db->BeginTrans();
    db->Execute("Delete * from Cards");
    db->Rollback();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(errorOf([&] { db->CommitTrans(); }), vberr::NoTransaction);
}

TEST(DaoDatabase, TransactionGuardRollsBackUnlessCommittedAndNests)
{
    qvtest::TempDir dir;
    auto db = CreateDatabase(dir.file("t.mdb"));
    db->AppendTableDef(daotest::cardsDef());
    auto count = [&] {
        return db->OpenRecordset("SELECT Count(*) AS n FROM Cards", RecordsetType::Snapshot)->Value(0).toInt();
    };
    try {
        TransactionGuard tx(db);
        db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('A', 'X')");
        db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('A', 'X')"); // duplicate key throws
        tx.Commit();
    } catch (const VbError&) {
    }
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(db->TransactionLevel(), 0);
    {
        TransactionGuard outer(db);
        db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('A', 'X')");
        {
            TransactionGuard inner(db);
            db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('B', 'X')");
        }
        outer.Commit();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db->TransactionLevel(), 0);
}

TEST(DaoDatabase, AReleasedWorkspaceRollsItsTransactionBack)
{
    qvtest::TempDir dir;
    const QString path = dir.file("w.mdb");
    auto main = CreateDatabase(path);
    main->AppendTableDef(daotest::cardsDef());
    {
        Workspace ws;
        auto db = ws.OpenDatabase(path);
        ws.BeginTrans();
        auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Dynaset);
        daotest::addCard(*rs, "Lost", "X");
        EXPECT_TRUE(ws.InTransaction());
    }
    {
        Workspace ws;
        auto db = ws.OpenDatabase(path);
        ws.BeginTrans();
        db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('Kept', 'X')");
        ws.CommitTrans();
    }
    auto rs = main->OpenRecordset("Cards", RecordsetType::Table);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Value("Name").toString(), "Kept");
}

TEST(DaoDatabase, CompactWritesAStandaloneCopyAndRefusesAnExistingTarget)
{
    qvtest::TempDir dir;
    const QString src = dir.file("src.mdb");
    auto db = CreateDatabase(src);
    db->AppendTableDef(daotest::cardsDef());
    db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('A', 'X')");
    const QString dst = dir.file("xqm_db.tmp");
    CompactDatabase(src, dst);  // while a handle holds the source
    EXPECT_FALSE(QFileInfo::exists(dst + "-wal"));
    auto copy = OpenDatabase(dst);
    EXPECT_EQ(copy->TableDef("Cards").Fields.size(), 10);
    EXPECT_TRUE(copy->TableDef("Cards").HasIndex("PrimaryKey"));
    EXPECT_EQ(copy->OpenRecordset("Cards")->RecordCount(), 1);
    copy->Close();
    EXPECT_EQ(errorOf([&] { CompactDatabase(src, dst); }), vberr::DatabaseExists);
}

TEST(DaoDatabase, RepairReportsASoundFileAndRebuildsBrokenIndexes)
{
    qvtest::TempDir dir;
    const QString path = dir.file("r.mdb");
    {
        auto db = CreateDatabase(path);
        db->AppendTableDef(daotest::cardsDef());
        for (int i = 0; i < 50; ++i)
            db->Execute(QString("INSERT INTO Cards (Name, Edition) VALUES ('N%1', 'X')").arg(i));
        db->Close();
    }
    EXPECT_TRUE(RepairDatabase(path).isEmpty());

    // Damage the index: its entries no longer follow its definition.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '(\"Name\", \"Edition\")', "
                      "'(\"Edition\", \"Name\")') WHERE type = 'index'", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    const QStringList repaired = RepairDatabase(path);
    EXPECT_FALSE(repaired.isEmpty());
    EXPECT_TRUE(RepairDatabase(path).isEmpty());

    // A file that is no database cannot be repaired, and says so.
    const QString junk = dir.file("junk.mdb");
    qvtest::writeFile(junk, QByteArray(8192, '\x01'));
    EXPECT_EQ(errorOf([&] { RepairDatabase(junk); }), vberr::UnrecognizedFormat);
}

// A database kept in a static object is closed while the process ends, after
// statics made later are gone: closing it must not touch freed memory (the
// sanitizer build turns that into a failed exit).
TEST(DaoDatabase, ADatabaseHeldByAStaticClosesWhenTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qvtest::TempDir dir;
    const QString path = dir.file("static.mdb");
    EXPECT_EXIT(
        {
            static DatabasePtr keep;
            keep = CreateDatabase(path);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// An index taken out for a bulk load comes back as the file kept it; a
// unique one first loses the rows it would have refused as they came (by
// its collation; a key with a Null part is never refused).
TEST(DaoDatabase, AnIndexSetAsideComesBackAndRefusesLaterDuplicates)
{
    qvtest::TempDir dir;
    auto db = CreateDatabase(dir.file("t.mdb"));
    db->AppendTableDef(daotest::cardsDef(false, true));
    auto indexSql = [&] {
        RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index'"),
                                            RecordsetType::Snapshot);
        return rs->Eof() ? QString() : rs->Value(0).toString();
    };
    const QString before = indexSql();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_FALSE(db->SetIndexAside(QStringLiteral("Cards.NoSuchIndex")).Set());

    TransactionGuard tx(db, TransactionGuard::Writes::Bulk);
    const AsideIndex key = db->SetIndexAside(QStringLiteral("Cards.PrimaryKey"));
    ASSERT_TRUE(key.Set());
    EXPECT_TRUE(key.Unique);
    EXPECT_TRUE(indexSql().isEmpty());
    for (const char* row : {"'A', 'X'", "'a', 'x'", "'B', Null", "'B', Null", "'C', 'Y'", "'c', 'y'", "'c', 'Z'"})
        db->Execute(QStringLiteral("INSERT INTO Cards (Name, Edition, PrintFormat) VALUES (%1, 'F')").arg(QLatin1String(row)));
    const std::vector<RefusedRow> refused = db->RestoreIndex(key, QStringLiteral("Name"));
    tx.Commit();
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].Rowid, 2);
    EXPECT_EQ(refused[0].Text, "a");
    EXPECT_EQ(refused[1].Rowid, 6);
    EXPECT_EQ(refused[1].Text, "c");
    EXPECT_EQ(indexSql(), before);
    EXPECT_EQ(daotest::sqliteRowids(db->Name(), QStringLiteral("SELECT rowid FROM Cards ORDER BY rowid")),
              QList<qint64>({1, 3, 4, 5, 7}));
    EXPECT_EQ(errorOf([&] { db->Execute(QStringLiteral("INSERT INTO Cards (Name, Edition, PrintFormat) VALUES ('a', 'X', 'F')")); }),
              vberr::DuplicateKey);
    db->Close();
}

// Another program removes the open file, or puts another one in its place
// (a sync tool, a program saving by rename). The handle never writes into
// the file now at the path, and its close folds its log only into the file
// it holds: the other file stays byte for byte as it was and nothing of the
// engine's is left beside it. A write tried is refused with the reason, and
// the handle is read-only from then on; with none tried, the close tells it
// once.
TEST(DaoDatabase, AFileRemovedOrReplacedUnderAnOpenHandleIsNeverWrittenInto)
{
    struct Case {
        const char* what;
        bool replace;
        bool write;
        const char* told;
    };
    const Case cases[] = {
        {"replaced, then a write", true, true, "was replaced"},
        {"replaced, then closed", true, false, "was replaced"},
        {"removed, then a write", false, true, "is no longer there"},
        {"removed, then closed", false, false, "is no longer there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::TempDir dir;
        const QString path = dir.file("deck1.mdb");
        QStringList notices;
        dao::SetOpenNotice([&notices](const QString& why) { notices << why; });
        DatabasePtr db = CreateDatabase(path);
        db->AppendTableDef(daotest::cardsDef());
        RecordsetPtr rs = db->OpenRecordset("Cards", RecordsetType::Table);
        daotest::addCard(*rs, "Forest", "4E", 1);  // in the log until the close
        const QByteArray other("another program's file\r\n");
        if (c.replace) {
            qvtest::writeFile(dir.file("t.mdb"), other);
            ASSERT_EQ(::rename(qPrintable(dir.file("t.mdb")), qPrintable(path)), 0);
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }
        if (c.write) {
            try {
                daotest::addCard(*rs, "Shock", "TE", 2);
                ADD_FAILURE() << "the write was taken";
            } catch (const VbError& e) {
                EXPECT_EQ(e.number(), vberr::ReadOnlyObject);
                EXPECT_TRUE(e.description().contains(c.told) && e.description().contains("read-only"))
                    << e.description().toStdString();
            }
            EXPECT_FALSE(rs->Updatable());
        }
        rs->Close();
        db->Close();
        dao::SetOpenNotice({});
        if (c.replace) {
            EXPECT_EQ(qvtest::readFile(path), other);
        } else {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
        EXPECT_FALSE(QFileInfo::exists(path + "-shm"));
        // One failure, one message: the refused write's, or the close's.
        if (c.write) {
            EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
        } else {
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].contains(c.told)) << notices[0].toStdString();
        }
    }
}

// A full disk ends the work's transaction: the engine may roll all of it
// back under the program, and every later write is then refused with that
// cause rather than committed on its own; the commit raises it too. A new
// file whose log cannot be folded back for lack of room does not stand
// alone, and MakeStandAlone says why.
TEST(DaoDatabase, ATransactionTheEngineEndedKeepsNothingAndNamesItsCause)
{
    qvtest::TempDir dir;
    const QString path = dir.file("master.mdb");
    DatabasePtr db = CreateDatabase(path);
    db->AppendTableDef(daotest::cardsDef());
    RecordsetPtr rs = db->OpenRecordset("Cards", RecordsetType::Table);
    {
        TransactionGuard tx(db);
        daotest::addCard(*rs, "Forest", "4E", 1);
        // The engine ends the transaction (as it does when the disk fills).
        ASSERT_EQ(sqlite3_exec(db->connection()->db(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_TRUE(db->TransactionLost());
        // A later row is not committed on its own.
        EXPECT_NE(errorOf([&] { daotest::addCard(*rs, "Shock", "TE", 2); }), 0);
        EXPECT_NE(errorOf([&] { tx.Commit(); }), 0);
    }
    EXPECT_EQ(db->TransactionLevel(), 0);
    EXPECT_FALSE(IsRowRefusal(VbError(vberr::NoRoomOnDisk, "full")));
    EXPECT_TRUE(IsRowRefusal(VbError(vberr::DuplicateKey, "duplicate")));
    rs->Close();
    db->Close();
    EXPECT_EQ(daotest::sqliteRowids(path, "SELECT rowid FROM Cards"), QList<qint64>());
}
