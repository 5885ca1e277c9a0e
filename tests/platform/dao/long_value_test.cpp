// A card file written by another program may hold a value longer than the
// program can use: every way the layer reads rows reads its beginning only,
// never the whole value, the user is told once, and the file keeps it.
#include "dao_test_util.h"

#include "platform/dao/dao_connection.h"
#include "platform/dao/jet_sql.h"
#include "support/test_support.h"

#include <sqlite3.h>

using daotest::errorOf;

namespace {

// The notices of long values the layer gives while a test runs.
struct ValueNotices {
    QStringList given;
    ValueNotices() { dao::SetValueNotice([this](const QString& m) { given << m; }); }
    ~ValueNotices() { dao::SetValueNotice({}); }
};

// One byte over the longest value the program reads: a text of "a" whose
// 65,536th byte begins a two-byte character, so that its first 64 KB end
// in the middle of that character.
QByteArray overLongText()
{
    QByteArray text(dao::GuardedValueLimit + 1, 'a');
    text[dao::LongValuePrefix - 1] = char(0xC3);  // é
    text[dao::LongValuePrefix] = char(0xA9);
    return text;
}

// What a set keeps of it: the whole characters of its first 64 KB.
const QString kKept = QString(dao::LongValuePrefix - 1, QLatin1Char('a'));

// Runs SQL on the file as another program would (no limits of ours).
void writeAsAnotherProgram(const QString& path, const char* sql, const QByteArray& value = {})
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    if (!value.isNull())
        sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(raw);
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

// A value of the file as another program reads it.
qint64 storedLength(const QString& path, const char* name)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT length(CAST(Text AS BLOB)) FROM Cards WHERE Name = ?1", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return n;
}

// 40 cards "Card 00" ... "Card 39"; "Card 20" holds the long text, the
// others short ones.
struct LongValueFile : ::testing::Test {
    qvtest::TempDir dir;
    QString path;
    ValueNotices notices;

    void SetUp() override
    {
        path = dir.file("deck.mdb");
        DatabasePtr db = CreateDatabase(path);
        db->AppendTableDef(daotest::cardsDef());
        db->BeginTrans();
        for (int i = 0; i < 40; ++i)
            db->Execute("INSERT INTO Cards (Name, Edition, Qty, [Text], PrintFormat) VALUES (?, 'LEA', ?, ?, 'NF')",
                        {QStringLiteral("Card %1").arg(i, 2, 10, QLatin1Char('0')), i, QStringLiteral("Text %1").arg(i)});
        db->CommitTrans();
        db->Close();
        writeAsAnotherProgram(path, "UPDATE Cards SET Text = ?1 WHERE Name = 'Card 20'", overLongText());
    }

    // SQLite's own memory at its highest while fn runs.
    static qint64 sqlitePeakWhile(const std::function<void()>& fn)
    {
        sqlite3_int64 now = 0, high = 0;
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &high, 1);
        fn();
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &high, 0);
        return high;
    }
};

// Every way of reading the row gives its fields whole and the long text's
// beginning; SQLite never holds the whole value, and the user is told once
// for the file, however many sets read it.
TEST_F(LongValueFile, EveryReadGivesTheBeginningAndTheUserIsToldOnce)
{
    DatabasePtr db = OpenDatabase(path);
    // Each case reads "Card 20" and returns its Text, checking its Qty.
    const struct {
        const char* what;
        std::function<QVariant()> read;
    } cases[] = {
        {"a grid's dynaset", [&] {
             RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Dynaset,
                                                 RecordsetOption::Untrusted);
             const QList<QVariantList> rows = rs->FetchRows(0, 40);
             EXPECT_EQ(rows.size(), 40);
             EXPECT_EQ(rows.value(21).value(8).toInt(), 21);
             EXPECT_EQ(rows.value(20).value(8).toInt(), 20);
             return rows.value(20).value(7);
         }},
        {"a snapshot walked in blocks", [&] {
             RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Snapshot);
             QVariant text;
             int n = 0;
             for (; !rs->Eof(); rs->MoveNext(), ++n)
                 if (rs->Value("Name") == "Card 20")
                     text = rs->Value("Text");
             EXPECT_EQ(n, 40);
             return text;
         }},
        {"a forward-only walk", [&] {
             RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards ORDER BY Name", RecordsetType::Snapshot,
                                                 RecordsetOption::ForwardOnly);
             QVariant text;
             QStringList names;
             for (; !rs->Eof(); rs->MoveNext()) {
                 names << rs->Value("Name").toString();
                 if (names.back() == "Card 20")
                     text = rs->Value("Text");
             }
             EXPECT_EQ(names.size(), 40);
             EXPECT_EQ(names.value(21), "Card 21");
             return text;
         }},
        {"a walk of the fields a command needs, as stored", [&] {
             RecordsetPtr rs = db->OpenWalk("Cards", {"Name", "Text", "Qty"});
             QVariant text;
             int n = 0;
             for (; !rs->Eof(); rs->MoveNext(), ++n)
                 if (rs->Stored(0).Text() == "Card 20") {
                     EXPECT_EQ(rs->Stored(2).Integer, 20);
                     text = rs->Stored(1).Text();
                 }
             EXPECT_EQ(n, 40);
             return text;
         }},
        {"a table seek", [&] {
             RecordsetPtr rs = db->OpenRecordset("Cards", RecordsetType::Table);
             rs->SetIndex("PrimaryKey");
             rs->Seek("=", {"Card 20", "LEA"});
             EXPECT_FALSE(rs->NoMatch());
             EXPECT_EQ(rs->Value("Qty").toInt(), 20);
             return rs->Value("Text");
         }},
        {"a find", [&] {
             RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Dynaset);
             rs->FindFirst("Qty = 20");
             EXPECT_FALSE(rs->NoMatch());
             return rs->Value("Text");
         }},
        {"a query of some fields", [&] {
             RecordsetPtr rs = db->OpenRecordset("SELECT Qty, [Text], Name FROM Cards WHERE Qty >= 20",
                                                 RecordsetType::Dynaset, RecordsetOption::Untrusted);
             EXPECT_EQ(rs->Value("Name").toString(), "Card 20");
             return rs->Value("Text");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QVariant text;
        const qint64 peak = sqlitePeakWhile([&] { text = c.read(); });
        EXPECT_EQ(text.toString().size(), kKept.size());
        EXPECT_EQ(text.toString(), kKept);
        EXPECT_LT(peak, dao::GuardedValueLimit);
    }
    ASSERT_EQ(notices.given.size(), 1) << notices.given.join("\n").toStdString();
    EXPECT_TRUE(notices.given[0].contains(path)) << notices.given[0].toStdString();
    EXPECT_TRUE(notices.given[0].contains(QLatin1String("64 KB"))) << notices.given[0].toStdString();
    // What compares or sorts the value cannot, and says why.
    QString refused;
    try {
        db->OpenRecordset("SELECT DISTINCT [Text] FROM Cards", RecordsetType::Snapshot, RecordsetOption::Untrusted);
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), dao::ResourceExceeded);
        refused = e.description();
    }
    EXPECT_TRUE(refused.contains(QLatin1String("longer than the program can use"))) << refused.toStdString();
}

// The long value, read cut, is never written back: unchanged it is left
// alone, a change of it is refused. Its row cannot be changed at all (the
// engine would rebuild it whole): the edit is refused with the reason, and
// the file keeps the row as it was.
TEST_F(LongValueFile, TheFileKeepsTheLongValueWhenItsRowIsEdited)
{
    {
        DatabasePtr db = OpenDatabase(path);
        RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Cards WHERE Name = 'Card 20'", RecordsetType::Dynaset);
        rs->Edit();
        EXPECT_EQ(errorOf([&] { rs->SetValue("Text", kKept + "!"); }), 3164);
        rs->SetValue("Text", rs->Value("Text"));  // as an editor of every field does
        rs->SetValue("Qty", 7);
        QString refused;
        try {
            rs->Update();
        } catch (const VbError& e) {
            EXPECT_EQ(e.number(), dao::ResourceExceeded);
            refused = e.description();
        }
        EXPECT_TRUE(refused.contains(QLatin1String("longer than the program can use"))) << refused.toStdString();
        rs->CancelUpdate();
        db->Close();
    }
    EXPECT_EQ(storedLength(path, "Card 20"), dao::GuardedValueLimit + 1);
    DatabasePtr db = OpenDatabase(path);
    EXPECT_EQ(db->OpenRecordset("SELECT Qty FROM Cards WHERE Name = 'Card 20'")->Value(0).toInt(), 20);
}

// A value a query builds is cut to 64 KB as it is read; the query's other
// values stay whole and the user is told once.
TEST_F(LongValueFile, AValueAQueryBuildsIsKeptAsItsBeginning)
{
    const QString text40k(40000, QLatin1Char('b'));
    {
        DatabasePtr db = OpenDatabase(path);
        db->Execute("UPDATE Cards SET [Text] = ? WHERE Name = 'Card 05'", {text40k});
        db->Close();
    }
    DatabasePtr db = OpenDatabase(path);
    RecordsetPtr rs = db->OpenRecordset("SELECT Name, [Text] & [Text] AS Twice, [Text] FROM Cards WHERE Name = 'Card 05'",
                                        RecordsetType::Dynaset, RecordsetOption::Untrusted);
    EXPECT_EQ(rs->Value("Twice").toString(), QString(dao::LongValuePrefix, QLatin1Char('b')));
    EXPECT_EQ(rs->Value("Text").toString(), text40k);
    RecordsetPtr walked = db->OpenRecordset("SELECT Name, [Text] & [Text] AS Twice FROM Cards WHERE Name = 'Card 05'",
                                            RecordsetType::Snapshot, RecordsetOption::ForwardOnly | RecordsetOption::Untrusted);
    EXPECT_EQ(walked->Stored(1).Size, dao::LongValuePrefix);
    EXPECT_EQ(walked->Value("Twice").toString(), QString(dao::LongValuePrefix, QLatin1Char('b')));
    RecordsetPtr grouped = db->OpenRecordset("SELECT Max([Text] & [Text]) AS M FROM Cards WHERE Qty < 10",
                                             RecordsetType::Snapshot, RecordsetOption::Untrusted);
    EXPECT_EQ(grouped->Value("M").toString().size(), dao::LongValuePrefix);
    ASSERT_EQ(notices.given.size(), 1);
    EXPECT_TRUE(notices.given[0].contains(QLatin1String("builds"))) << notices.given[0].toStdString();
}

} // namespace
