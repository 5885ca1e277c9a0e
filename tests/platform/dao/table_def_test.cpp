#include "dao_test_util.h"

#include "support/test_support.h"

#include <QDateTime>

using daotest::errorOf;

TEST(DaoTableDef, FieldsIndexesAndDateCreatedReadBack)
{
    qvtest::TempDir dir;
    auto db = CreateDatabase(dir.file("m.mdb"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    db->AppendTableDef(daotest::cardsDef());
    TableDef info(QStringLiteral("Info"));
    info.Append(FieldDef::Text("Title", 80)).Append(FieldDef::Memo("Comments")).Append(FieldDef::Date("DBLastUpdated"));
    db->AppendTableDef(info);

    EXPECT_EQ(db->TableNames(), QStringList({"Cards", "Info"}));  // no system tables
    const TableDef t = db->TableDef("cards");
    ASSERT_EQ(t.Fields.size(), 10);
    struct Want { int pos; const char* name; FieldType type; int size; bool zls; };
    const Want wants[] = {
        {0, "Name", FieldType::Text, 40, false}, {3, "Edition", FieldType::Text, 10, true},
        {4, "P/T", FieldType::Text, 8, true},    {5, "Value", FieldType::Currency, 8, false},
        {7, "Text", FieldType::Memo, 0, true},   {8, "Qty", FieldType::Integer, 2, false},
        {9, "PrintFormat", FieldType::Text, 8, false},
    };
    for (const Want& w : wants) {
        const FieldDef& f = t.Field(w.pos);
        EXPECT_EQ(f.Name, w.name);
        EXPECT_EQ(f.Type, w.type) << w.name;
        EXPECT_EQ(f.Size, w.size) << w.name;
        EXPECT_EQ(f.AllowZeroLength, w.zls) << w.name;
    }
    const IndexDef& pk = t.Index("primarykey");
    EXPECT_EQ(pk.Name, "PrimaryKey");
    EXPECT_EQ(pk.FieldList(), QStringList({"Name", "Edition"}));
    EXPECT_TRUE(pk.Primary);
    EXPECT_GE(t.DateCreated, before);
    EXPECT_LE(t.DateCreated, QDateTime::currentDateTime().addSecs(2));
    EXPECT_TRUE(db->TableDef("Info").Indexes.isEmpty());
    {
        // Dates and memos go in and come back as they were.
        auto rs = db->OpenRecordset("Info", RecordsetType::Table);
        const QDateTime when(QDate(2024, 2, 29), QTime(13, 5, 7));
        rs->AddNew();
        rs->SetValue("Comments", QString(5000, 'c'));
        rs->SetValue("DBLastUpdated", when);
        rs->Update();
        rs->MoveFirst();
        EXPECT_EQ(rs->Value("DBLastUpdated").toDateTime(), when);
        EXPECT_EQ(rs->Value("Comments").toString().size(), 5000);
        EXPECT_TRUE(rs->Value("Title").isNull());
        EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Info WHERE DBLastUpdated > #2/28/2024#")->Value(0).toInt(), 1);
    }
    EXPECT_EQ(db->TableDef("Info").Field(2).Type, FieldType::Date);

    EXPECT_EQ(errorOf([&] { db->TableDef("Nothing"); }), vberr::ItemNotFound);
    EXPECT_EQ(errorOf([&] { t.Index("Other"); }), vberr::ItemNotFound);
    EXPECT_EQ(errorOf([&] { t.Field(10); }), vberr::ItemNotFound);
    EXPECT_EQ(errorOf([&] { db->AppendTableDef(daotest::cardsDef()); }), vberr::TableExists);
    TableDef twice("Twice");
    twice.Append(FieldDef::Integer("Qty")).Append(FieldDef::Integer("qty"));
    EXPECT_EQ(errorOf([&] { db->AppendTableDef(twice); }), vberr::FieldDefinedTwice);
    EXPECT_FALSE(db->HasTable("Twice"));
}

TEST(DaoTableDef, AnAppendedFieldTakesTheLastPlaceAndItsDefault)
{
    qvtest::TempDir dir;
    auto db = CreateDatabase(dir.file("old.mdb"));
    TableDef t = daotest::cardsDef(false);
    t.Fields.removeLast();  // the earlier layout, without PrintFormat
    db->AppendTableDef(t);
    db->Execute("INSERT INTO Cards (Name, Rarity) VALUES ('A', 'F')");
    FieldDef pf = FieldDef::Text("PrintFormat", 8, false);
    pf.DefaultValue = QStringLiteral("\"NF\"");
    db->AppendField("Cards", pf);
    const TableDef after = db->TableDef("Cards");
    ASSERT_EQ(after.Fields.size(), 10);
    EXPECT_EQ(after.Field(9).Name, "PrintFormat");
    EXPECT_EQ(after.Field(9).DefaultValue.toString(), "NF");
    EXPECT_FALSE(after.Field(9).AllowZeroLength);

    auto rs = db->OpenRecordset("Cards", RecordsetType::Table);
    EXPECT_EQ(rs->Value(9).toString(), "NF");  // the existing row gets the default
    rs->AddNew();
    EXPECT_EQ(rs->Value("PrintFormat").toString(), "NF");
    rs->SetValue("Name", "B");
    rs->Update();
    EXPECT_EQ(db->OpenRecordset("SELECT PrintFormat FROM Cards WHERE Name = 'B'")->Value(0).toString(), "NF");
    EXPECT_EQ(errorOf([&] { db->AppendField("Cards", pf); }), vberr::FieldDefinedTwice);
}

TEST(DaoTableDef, IndexesCanBeAddedLaterAndKeepTheirRules)
{
    qvtest::TempDir dir;
    auto db = CreateDatabase(dir.file("l.mdb"));
    db->AppendTableDef(daotest::cardsDef(false));
    db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('A', 'X')");
    db->Execute("INSERT INTO Cards (Name, Edition) VALUES ('a', 'x')");
    EXPECT_EQ(errorOf([&] { db->AppendIndex("Cards", {"PrimaryKey", "Name;Edition", true, false}); }), vberr::DuplicateKey);
    EXPECT_FALSE(db->TableDef("Cards").HasIndex("PrimaryKey"));
    db->Execute("DELETE FROM Cards WHERE Name = 'a' AND Edition = 'x' AND rowid > 1");
    db->AppendIndex("Cards", {"PrimaryKey", "Name", true, false});
    EXPECT_TRUE(db->TableDef("Cards").Index("PrimaryKey").Primary);
    EXPECT_EQ(errorOf([&] { db->Execute("INSERT INTO Cards (Edition) VALUES ('X')"); }), vberr::NullInKey);
}
