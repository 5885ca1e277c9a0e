// Front-to-back walks of snapshot and table sets (rows read ahead in
// blocks) and finds that look at a set's positions block by block: each must
// give exactly what a row-by-row read gives.
#include "dao_test_util.h"

#include "platform/dao/bulk_copy.h"
#include "platform/dao/dao_connection.h"
#include "support/test_support.h"

#include <functional>
#include <sqlite3.h>

namespace {

constexpr int kRows = 3000;

// Row i: a name that sorts apart from the stored order, every 7th row with
// "regenerate" in its text, every 500th (from 1,250 on) with "rare words".
QString nameOf(int i)
{
    return QStringLiteral("Card %1").arg((i * 7919) % kRows, 5, 10, QLatin1Char('0'));
}

struct Walk : ::testing::Test {
    qvtest::TempDir dir;
    DatabasePtr db;
    void SetUp() override
    {
        db = CreateDatabase(dir.file("w.mdb"));
        db->AppendTableDef(daotest::cardsDef());
        db->BeginTrans();
        for (int i = 0; i < kRows; ++i) {
            QString text = i % 7 == 3 ? QStringLiteral("<1>: Regenerate.") : QStringLiteral("Flying.");
            if (i >= 1250 && i % 500 == 0)
                text = QStringLiteral("some rare words");
            db->Execute("INSERT INTO Cards (Name, Edition, Qty, Text, PrintFormat) VALUES (?, ?, ?, ?, 'NF')",
                        {nameOf(i), QStringLiteral("E%1").arg(i % 3), i, text});
        }
        db->CommitTrans();
    }

    // Every row's (Name, Qty) as one statement per row reads them.
    QList<QPair<QString, int>> expected(const QString& where, const QString& order)
    {
        sqlite3* raw = db->connection()->db();
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT Name, Qty FROM Cards %1 %2").arg(where, order).toUtf8();
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr), SQLITE_OK);
        QList<QPair<QString, int>> out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), sqlite3_column_int(st, 1)});
        sqlite3_finalize(st);
        return out;
    }

    static QList<QPair<QString, int>> walk(Recordset& rs)
    {
        QList<QPair<QString, int>> out;
        if (rs.Bof() && rs.Eof())
            return out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            out.append({rs.Value("Name").toString(), rs.Value("Qty").toInt()});
        return out;
    }
};

// Stored order (rowids climb), a sort (they do not), a sparse filter, and a
// table set in stored and in index order.
TEST_F(Walk, EveryRowOnceInTheSetsOrder)
{
    struct Case {
        const char* where;
        const char* order;
    };
    for (const Case& c : {Case{"", ""}, Case{"", "ORDER BY Name"}, Case{"WHERE Qty % 11 = 0", ""},
                          Case{"WHERE Qty % 11 = 0", "ORDER BY Name DESC"}, Case{"WHERE Qty < 40 OR Qty > 2900", ""}}) {
        SCOPED_TRACE(std::string(c.where) + " " + c.order);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards %1 %2").arg(QLatin1String(c.where), QLatin1String(c.order)),
                                    RecordsetType::Snapshot);
        const QString order = QString::fromLatin1(c.order).isEmpty() ? QStringLiteral("ORDER BY rowid") : QString::fromLatin1(c.order);
        EXPECT_EQ(walk(*rs), expected(QString::fromLatin1(c.where), order));
        // Walked again, and read by position as a grid pages through it.
        EXPECT_EQ(walk(*rs), expected(QString::fromLatin1(c.where), order));
        const QList<QVariantList> page = rs->FetchRows(100, 300);
        const auto all = expected(QString::fromLatin1(c.where), order);
        for (int i = 0; i < page.size(); ++i)
            EXPECT_EQ(page[i][0].toString(), all[100 + i].first);
    }
    auto table = db->OpenRecordset("Cards", RecordsetType::Table);
    EXPECT_EQ(walk(*table), expected({}, "ORDER BY rowid"));
    table->SetIndex("PrimaryKey");
    EXPECT_EQ(walk(*table), expected({}, "ORDER BY Name, Edition"));
}

// Changes made while a walk goes on show where a row-by-row read shows them:
// rows this set stores, rows changed through another set or statement on the
// same file handle, and rows another handle changed.
TEST_F(Walk, ChangesDuringTheWalkShow)
{
    auto table = db->OpenRecordset("Cards", RecordsetType::Table);
    auto other = db->OpenRecordset("Cards", RecordsetType::Table);
    int seen = 0;
    for (table->MoveFirst(); !table->Eof(); table->MoveNext(), ++seen) {
        if (seen == 40) {
            // Rows ahead of the walk, changed on the same handle.
            db->Execute("UPDATE Cards SET Qty = -1 WHERE Qty = 41");
            other->SetAbsolutePosition(42);
            other->Edit();
            other->SetValue("Qty", -2);
            other->Update();
        }
        if (seen == 41) {
            EXPECT_EQ(table->Value("Qty").toInt(), -1);
        }
        if (seen == 42) {
            EXPECT_EQ(table->Value("Qty").toInt(), -2);
        }
        if (seen == 100) {
            // Another handle changes a row far ahead and deletes one.
            DatabasePtr second = OpenDatabase(dir.file("w.mdb"));
            second->Execute("UPDATE Cards SET Qty = -3 WHERE Qty = 2000");
            second->Execute("DELETE FROM Cards WHERE Qty = 2001");
            second->Close();
        }
        if (seen == 2000) {
            EXPECT_EQ(table->Value("Qty").toInt(), -3);
        }
        if (seen == 2001) {
            EXPECT_EQ(daotest::errorOf([&] { table->Value("Qty"); }), vberr::RecordDeleted);
            continue;
        }
        // Each row stored through the walking set itself.
        if (seen % 3 == 0) {
            table->Edit();
            table->SetValue("PrintFormat", "F");
            table->Update();
            EXPECT_EQ(table->Value("PrintFormat").toString(), "F");
        }
    }
    EXPECT_EQ(daotest::errorOf([&] { table->MoveNext(); }), vberr::NoCurrentRecord);
    auto check = db->OpenRecordset("SELECT Count(*) FROM Cards WHERE PrintFormat = 'F'", RecordsetType::Snapshot);
    EXPECT_EQ(check->Value(0).toInt(), kRows / 3 - 1);  // every third row but the deleted one
}

// A forward-only snapshot gives the same rows in the same order as a set
// read by positions: stored order, sorts, filters, a select list, a LIMIT,
// parameters, a bare table name, a grouped query, and a set with no rows.
TEST_F(Walk, ForwardOnlyGivesTheSetsRowsOnce)
{
    struct Case {
        const char* source;
        QVariantList params;
    };
    const Case cases[] = {
        {"SELECT * FROM Cards", {}},
        {"SELECT * FROM Cards ORDER BY Name DESC", {}},
        {"SELECT Name, Qty FROM Cards WHERE Qty % 11 = 0 ORDER BY Edition, Name", {}},
        {"SELECT Qty AS Copies, Name FROM Cards WHERE Qty > 2500", {}},
        {"SELECT * FROM Cards ORDER BY Qty DESC LIMIT 700", {}},
        {"SELECT * FROM Cards WHERE Edition = ? AND Qty > ?", {QStringLiteral("E1"), 100}},
        {"Cards", {}},
        {"SELECT Edition AS Name, Sum(Qty) AS Qty FROM Cards GROUP BY Edition", {}},
        {"SELECT * FROM Cards WHERE Qty < 0", {}},
    };
    auto rows = [](Recordset& rs, bool forward) {
        QList<QVariantList> out;
        if (rs.Bof() && rs.Eof())
            return out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            QVariantList row;
            for (int i = 0; i < rs.FieldCount(); ++i)
                row << rs.Value(i);
            out << row;
            if (forward && !rs.TableName().isEmpty()) { // a grouped set is read whole at open
                EXPECT_EQ(rs.RecordCount(), out.size());
            }
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        auto byPosition = db->OpenRecordset(QString::fromLatin1(c.source), RecordsetType::Snapshot, 0, c.params);
        const QList<QVariantList> want = rows(*byPosition, false);
        // A user's query walks under its guard as any other.
        const bool query = QString::fromLatin1(c.source).startsWith(QLatin1String("SELECT"));
        auto forward = db->OpenRecordset(QString::fromLatin1(c.source), RecordsetType::Snapshot,
                                         RecordsetOption::ForwardOnly | (query ? RecordsetOption::Untrusted : 0), c.params);
        EXPECT_EQ(forward->FieldCount(), byPosition->FieldCount());
        EXPECT_EQ(forward->Bof() && forward->Eof(), want.isEmpty());
        EXPECT_EQ(rows(*forward, true), want);
        // Run again from its first row.
        forward->Requery();
        EXPECT_EQ(rows(*forward, true), want);
        if (want.isEmpty()) {
            EXPECT_EQ(daotest::errorOf([&] { forward->MoveFirst(); }), vberr::NoCurrentRecord);
        }
    }
}

// A forward-only set moves only forwards: what would go back or jump
// refuses with 3251, and it ends as any set does.
TEST_F(Walk, ForwardOnlyRefusesMovesBackAndJumps)
{
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Snapshot, RecordsetOption::ForwardOnly);
    rs->MoveFirst();  // where it stands already
    rs->MoveNext();
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"MoveFirst", [&] { rs->MoveFirst(); }},
        {"MoveLast", [&] { rs->MoveLast(); }},
        {"MovePrevious", [&] { rs->MovePrevious(); }},
        {"Move", [&] { rs->Move(3); }},
        {"AbsolutePosition", [&] { rs->AbsolutePosition(); }},
        {"SetAbsolutePosition", [&] { rs->SetAbsolutePosition(5); }},
        {"SetBookmark", [&] { rs->SetBookmark(rs->GetBookmark()); }},
        {"FindFirst", [&] { rs->FindFirst("[Qty] = 7"); }},
        {"FindNext", [&] { rs->FindNext("[Qty] = 7"); }},
        {"FindLast", [&] { rs->FindLast("[Qty] = 7"); }},
        {"FindPrevious", [&] { rs->FindPrevious("[Qty] = 7"); }},
        {"BookmarkAt", [&] { rs->BookmarkAt(0); }},
        {"PositionOf", [&] { rs->PositionOf(1); }},
        {"RowAt", [&] { rs->RowAt(0); }},
        {"FetchRows", [&] { rs->FetchRows(0, 10); }},
        {"ReadKeyset", [&] { rs->ReadKeyset(10); }},
    };
    const auto all = expected({}, "ORDER BY Name");
    for (const auto& [name, call] : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(daotest::errorOf(call), vberr::NotSupported);
        EXPECT_EQ(rs->Value("Name").toString(), all[1].first);  // still on the second row
    }
    EXPECT_EQ(daotest::errorOf([&] { rs->Edit(); }), vberr::ReadOnlyObject);
    for (int i = 2; i < kRows; ++i)
        rs->MoveNext();
    EXPECT_EQ(rs->Value("Name").toString(), all.last().first);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_FALSE(rs->Bof());
    EXPECT_EQ(rs->RecordCount(), kRows);
    EXPECT_EQ(daotest::errorOf([&] { rs->Value("Name"); }), vberr::NoCurrentRecord);
    EXPECT_EQ(daotest::errorOf([&] { rs->MoveNext(); }), vberr::NoCurrentRecord);
    rs->Close();
    EXPECT_EQ(daotest::errorOf([&] { rs->MoveNext(); }), vberr::ObjectInvalid);
    // Only a snapshot walks forward only.
    for (RecordsetType type : {RecordsetType::Dynaset, RecordsetType::Table})
        EXPECT_EQ(daotest::errorOf([&] { db->OpenRecordset("Cards", type, RecordsetOption::ForwardOnly); }), 3001);
}

// The walk reads the file as it was when the set was opened, whatever
// another handle changes or deletes while it goes on; once it is done the
// other handle's changes show to the next set.
TEST_F(Walk, ForwardOnlyReadsTheFileAsItWasAtOpen)
{
    const auto before = expected({}, "ORDER BY rowid");
    auto rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Snapshot, RecordsetOption::ForwardOnly);
    QList<QPair<QString, int>> seen;
    for (; !rs->Eof(); rs->MoveNext()) {
        seen.append({rs->Value("Name").toString(), rs->Value("Qty").toInt()});
        if (seen.size() == 10) {
            DatabasePtr second = OpenDatabase(dir.file("w.mdb"));
            second->Execute("UPDATE Cards SET Qty = -3 WHERE Qty >= 1000");
            second->Execute("DELETE FROM Cards WHERE Qty < 500 AND Qty > 20");
            second->Close();
        }
    }
    EXPECT_EQ(seen, before);
    EXPECT_EQ(expected("WHERE Qty = -3", {}).size(), kRows - 1000);
}

// A deleted row is skipped by the walk; a row deleted through the set shows
// as deleted until the next move.
TEST_F(Walk, DeletedRowsInTheWalk)
{
    auto table = db->OpenRecordset("Cards", RecordsetType::Table);
    int seen = 0;
    for (table->MoveFirst(); !table->Eof(); table->MoveNext()) {
        if (table->Value("Qty").toInt() % 2 == 1) {
            table->Delete();
            EXPECT_EQ(daotest::errorOf([&] { table->Value("Qty"); }), vberr::RecordDeleted);
        }
        ++seen;
    }
    EXPECT_EQ(seen, kRows);
    EXPECT_EQ(walk(*table).size(), kRows / 2);
    for (const auto& [name, qty] : walk(*table))
        EXPECT_EQ(qty % 2, 0) << name.toStdString();
}

// FindFirst and FindNext with a criteria no index serves, on a sorted set:
// every match in the set's order, near the start, far in, and none.
TEST_F(Walk, FindsThatNoIndexServesGoInTheSetsOrder)
{
    for (const char* order : {"ORDER BY Name", "", "ORDER BY Qty DESC"}) {
        SCOPED_TRACE(order);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Cards %1").arg(QLatin1String(order)), RecordsetType::Dynaset);
        const QString sqlOrder = QString::fromLatin1(order).isEmpty() ? QStringLiteral("ORDER BY rowid") : QString::fromLatin1(order);
        for (const char* crit : {"[Text] Like \"*regenerate*\"", "[Text] Like \"*rare words*\"", "[Text] Like \"*nowhere*\""}) {
            SCOPED_TRACE(crit);
            const QString word = QString::fromLatin1(crit).section(QLatin1Char('*'), 1, 1);
            QList<int> want;
            const auto all = expected({}, sqlOrder);
            auto texts = db->OpenRecordset(QStringLiteral("SELECT Qty FROM Cards WHERE Text Like '*%1*' %2").arg(word, sqlOrder),
                                           RecordsetType::Snapshot);
            for (; !texts->Eof(); texts->MoveNext())
                want << texts->Value(0).toInt();
            QList<int> got;
            rs->FindFirst(QString::fromLatin1(crit));
            while (!rs->NoMatch() && got.size() <= want.size()) {
                got << rs->Value("Qty").toInt();
                rs->FindNext(QString::fromLatin1(crit));
            }
            EXPECT_EQ(got, want);
            EXPECT_EQ(rs->NoMatch(), true);
        }
    }
}

// A find on a set that rows were deleted from and added to, with the keyset
// still being read: the positions it lands on are those of a full look.
TEST_F(Walk, FindsInBlocksOnAChangedSet)
{
    const int chunk = Recordset::KeysetChunk();
    Recordset::SetKeysetChunk(16);
    auto rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Dynaset);
    rs->FindFirst("[Text] Like \"*regenerate*\"");
    ASSERT_FALSE(rs->NoMatch());
    const int first = rs->AbsolutePosition();
    rs->Delete();
    rs->FindFirst("[Text] Like \"*regenerate*\"");
    EXPECT_GT(rs->AbsolutePosition(), first - 1);
    daotest::addCard(*rs, "Zzz", "E9", 5000);
    rs->FindFirst("[Qty] = 5000 And [Name] Like \"*zz*\"");
    ASSERT_FALSE(rs->NoMatch());
    EXPECT_EQ(rs->Value("Name").toString(), "Zzz");
    EXPECT_EQ(rs->AbsolutePosition(), rs->RecordCount() - 1);
    Recordset::SetKeysetChunk(chunk);
}

// Rows appended from another file field by field by name, in the source's
// stored order; a stop asked for between batches leaves only what the
// caller's transaction rolls back; the file's own rules still hold; a field
// a table lacks is an error.
TEST(AttachedFileCopy, AppendsByNameAndStopsWhenAsked)
{
    qvtest::TempDir dir;
    const int rows = 45000;
    {
        DatabasePtr src = CreateDatabase(dir.file("src.mdb"));
        src->AppendTableDef(daotest::cardsDef());
        src->BeginTrans();
        for (int i = rows; i > 0; --i)
            src->Execute("INSERT INTO Cards (Name, Edition, Qty, PrintFormat) VALUES (?, 'E', ?, 'NF')",
                         {QStringLiteral("Card %1").arg(i), i % 30000});
        src->CommitTrans();
        src->Close();
    }
    DatabasePtr to = CreateDatabase(dir.file("to.mdb"));
    to->AppendTableDef(daotest::cardsDef());
    const QStringList columns = {"Name", "Edition", "Qty", "PrintFormat"};
    auto count = [&] {
        auto rs = to->OpenRecordset("SELECT Count(*) FROM Cards", RecordsetType::Snapshot);
        return rs->Value(0).toInt();
    };
    {
        AttachedFile source(to, OpenDatabase(dir.file("src.mdb"), false, true));
        QList<qint64> seen;
        to->BeginTrans();
        EXPECT_EQ(source.AppendRows("Cards", columns, [&](qint64 done) {
            seen << done;
            return done >= 20000;
        }), -1);
        to->Rollback();
        EXPECT_EQ(seen.first(), 0);
        EXPECT_EQ(count(), 0);
        to->BeginTrans();
        EXPECT_EQ(source.AppendRows("Cards", columns, {}), rows);
        to->CommitTrans();
        // Again: every row breaks the unique key, and nothing is added.
        to->BeginTrans();
        EXPECT_EQ(daotest::errorOf([&] { source.AppendRows("Cards", columns, {}); }), 3022);
        to->Rollback();
        EXPECT_EQ(daotest::errorOf([&] { source.AppendRows("Cards", {"Name", "Owner"}, {}); }), vberr::ItemNotFound);
    }
    EXPECT_EQ(count(), rows);
    auto rs = to->OpenRecordset("Cards", RecordsetType::Table);
    EXPECT_EQ(rs->Value("Name").toString(), QStringLiteral("Card %1").arg(rows));  // the source's stored order
}

} // namespace
