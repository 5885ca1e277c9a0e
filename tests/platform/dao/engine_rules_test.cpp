/*
 * Checks the rules the storage layer puts on data: text length, empty text, number range and type,
 * unique keys, nulls, and the error number each record operation raises. Every test starts from a
 * fresh database with an empty Cards table, so rows stored by one are not seen by another. The
 * rules are tried through a recordset, through SQL on the same handle and once through a bare
 * SQLite connection, since some refusals come when a value is assigned and others when the row is
 * written.
 */
#include "dao_test_util.h"

#include "support/test_support.h"

#include <sqlite3.h>

using daotest::errorOf;

namespace {

// Members are destroyed in reverse order, so db lets go of its file before dir, which holds the
// folder, goes away.
struct RulesFixture : ::testing::Test {
    qvtest::TempDir dir;
    DatabasePtr db;
    void SetUp() override
    {
        db = CreateDatabase(dir.file("m.mdb"));
        db->AppendTableDef(daotest::cardsDef());
    }
};

// Each rule, on assignment through a recordset and when any SQL writes the file.
TEST_F(RulesFixture, TheEngineRulesRaiseTheirNumbers)
{
    // onUpdate is read only when onAssign is 0; after a refused assignment there is no Update, and
    // the 0 in that column says nothing.
    struct Case { const char* field; QVariant value; int onAssign; int onUpdate; };
    // Length, range and type are refused at assignment: 41 characters in the 40 of Name, or 32768
    // in Qty where 32767 passes. Empty text is refused only by Update, and only for fields
    // declared without it, as Name and PrintFormat are and Color is not.
    const Case cases[] = {
        {"Name", QString(41, 'x'), vberr::FieldTooSmall, 0},
        {"Name", QString(40, 'x'), 0, 0},
        {"Name", QString(""), 0, vberr::ZeroLength},
        {"PrintFormat", QString(""), 0, vberr::ZeroLength},
        {"Color", QString(""), 0, 0},               // zero-length allowed
        {"Qty", 32767, 0, 0},
        {"Qty", 32768, vberr::Overflow, 0},
        {"Qty", -32769, vberr::Overflow, 0},
        {"Qty", 2.5, 0, 0},                          // rounds to 2
        {"Qty", QString("abc"), vberr::TypeMismatch, 0},
        {"Qty", QString("12"), 0, 0},
        {"Value", QString("x"), vberr::TypeMismatch, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case opens its own set, so an AddNew left pending by a refused assignment is not
        // carried into the next case.
        auto rs = db->OpenRecordset("Cards", RecordsetType::Table);
        rs->AddNew();
        // The counter keeps the (Name, Edition) key different from case to case; with Edition
        // fixed, a repeated Name would fail as a duplicate and hide the rule under test.
        rs->SetValue("Name", QString("Card %1").arg(++n));
        rs->SetValue("Edition", "LEA");
        EXPECT_EQ(errorOf([&] { rs->SetValue(c.field, c.value); }), c.onAssign) << c.field << " " << c.value.toString().toStdString();
        if (c.onAssign == 0) {
            EXPECT_EQ(errorOf([&] { rs->Update(); }), c.onUpdate) << c.field;
        }
    }

    // The same rules hold for SQL written by any tool, as CHECK constraints in the file.
    struct SqlCase { const char* sql; int error; };
    // The first name has 41 characters, one too many. Four rows use the key ('q', 'X') and only
    // the last, with '7' as a readable number, may be stored: had an earlier one got in, the last
    // would fail as a duplicate.
    const SqlCase sqlCases[] = {
        {"INSERT INTO Cards (Name, Edition) VALUES ('12345678901234567890123456789012345678901', 'X')", vberr::FieldTooSmall},
        {"INSERT INTO Cards (Name, Edition) VALUES ('', 'X')", vberr::ZeroLength},
        {"INSERT INTO Cards (Name, Edition, Qty) VALUES ('q', 'X', 40000)", vberr::Overflow},
        {"INSERT INTO Cards (Name, Edition, Qty) VALUES ('q', 'X', 'many')", vberr::TypeMismatch},
        {"INSERT INTO Cards (Name, Edition, Value) VALUES ('q', 'X', 'cheap')", vberr::TypeMismatch},
        {"INSERT INTO Cards (Name, Edition, Qty) VALUES ('q', 'X', '7')", 0},
        {"INSERT INTO Cards (Edition) VALUES ('X')", vberr::NullInKey},
    };
    for (const SqlCase& c : sqlCases)
        EXPECT_EQ(errorOf([&] { db->Execute(c.sql); }), c.error) << c.sql;

    sqlite3* raw = nullptr;
    // With the layer's handle closed, the insert below runs on a plain SQLite connection, so its
    // refusal has to come from the file itself.
    db->Close();
    ASSERT_EQ(sqlite3_open(dir.file("m.mdb").toUtf8().constData(), &raw), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(raw, "INSERT INTO Cards (Name) VALUES ('')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

TEST_F(RulesFixture, DuplicateKeysAreRefusedWithoutRegardToCase)
{
    auto rs = db->OpenRecordset("Cards", RecordsetType::Table);
    daotest::addCard(*rs, "Giant Growth", "LEA");
    // A failed Update does not spoil the set: the same recordset goes on to add the LEB row, whose
    // key differs in Edition.
    EXPECT_EQ(errorOf([&] { daotest::addCard(*rs, "GIANT growth", "lea"); }), vberr::DuplicateKey);
    EXPECT_EQ(errorOf([&] { db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('giant growth', 'LEA')"); }), vberr::DuplicateKey);
    EXPECT_EQ(errorOf([&] { daotest::addCard(*rs, "Giant Growth", "LEB"); }), 0);

    // A non-unique index (an inventory's) takes the second row.
    auto inv = CreateDatabase(dir.file("inv.mdb"));
    // With both flags false cardsDef adds no index, which leaves the name PrimaryKey free for the
    // next line. The name alone brings no uniqueness; the two flags decide it.
    inv->AppendTableDef(daotest::cardsDef(false, false));
    inv->AppendIndex("Cards", {"PrimaryKey", "Name;Edition", false, false});
    auto irs = inv->OpenRecordset("Cards", RecordsetType::Table);
    daotest::addCard(*irs, "Giant Growth", "LEA");
    EXPECT_EQ(errorOf([&] { daotest::addCard(*irs, "Giant Growth", "LEA"); }), 0);
    EXPECT_EQ(irs->RecordCount(), 2);
}

TEST_F(RulesFixture, NullStaysDistinctFromTheEmptyText)
{
    auto rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Dynaset);
    rs->AddNew();
    rs->SetValue("Name", "A");
    rs->SetValue("Edition", "X");
    // Color gets the empty text while Type and Qty are never assigned, so one row holds both
    // states.
    rs->SetValue("Color", "");
    rs->Update();
    rs->MoveFirst();
    EXPECT_FALSE(rs->Value("Color").isNull());
    EXPECT_EQ(rs->Value("Color").toString(), "");
    EXPECT_TRUE(rs->Value("Type").isNull());
    EXPECT_TRUE(rs->Value("Qty").isNull());
    EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Cards WHERE Color IS NULL")->Value(0).toInt(), 0);
    EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Cards WHERE Type IS NULL")->Value(0).toInt(), 1);
    // A null compared with the empty text is not true, so the row is not counted although its Type
    // holds nothing.
    EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Cards WHERE Type = \"\"")->Value(0).toInt(), 0);
}

TEST_F(RulesFixture, RecordErrorsCarryTheirNumbers)
{
    // The steps depend on their order: the empty set has no current record, the added row gives
    // one, and after Delete the position stays on the deleted row until MoveNext.
    auto rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Dynaset);
    EXPECT_TRUE(rs->Eof());
    EXPECT_TRUE(rs->Bof());
    EXPECT_EQ(errorOf([&] { rs->Value("Name"); }), vberr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->Edit(); }), vberr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->MoveFirst(); }), vberr::NoCurrentRecord);
    EXPECT_EQ(errorOf([&] { rs->Update(); }), vberr::UpdateWithoutEdit);
    EXPECT_EQ(errorOf([&] { rs->SetValue("Name", "x"); }), vberr::UpdateWithoutEdit);
    daotest::addCard(*rs, "A", "X");
    rs->MoveFirst();
    EXPECT_EQ(errorOf([&] { rs->Value("Nope"); }), vberr::ItemNotFound);
    // Fields are numbered from 0 and the table has ten, so 10 is one past the last.
    EXPECT_EQ(errorOf([&] { rs->Value(10); }), vberr::ItemNotFound);
    rs->Delete();
    EXPECT_EQ(errorOf([&] { rs->Value("Name"); }), vberr::RecordDeleted);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("SELECT Nope FROM Cards"); }), vberr::UnknownName);
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("SELECT * FROM Nope"); }), vberr::TableNotFound);
    // A missing table opened by its bare name as a Table set gives another number than the same
    // name inside a SELECT.
    EXPECT_EQ(errorOf([&] { db->OpenRecordset("Nope", RecordsetType::Table); }), 3219);
    auto snap = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Snapshot);
    EXPECT_EQ(errorOf([&] { snap->AddNew(); }), vberr::ReadOnlyObject);
}

} // namespace
