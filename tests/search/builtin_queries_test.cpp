// The ten saved queries a new settings file starts with, run as the Query menu
// runs them (untrusted SQL through the read-only guard) on small card files.
#include "app/app_state.h"
#include "app/settings_file.h"
#include "db/card_database.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Runs the query as untrusted SQL and returns each row as Name/Edition in the order the recordset
// delivers it. Rows that look alike stay separate entries, so callers can check both the sort
// order and the number of rows.
QStringList names(const DatabasePtr& db, const QString& sql)
{
    QStringList out;
    auto rs = db->OpenRecordset(sql, RecordsetType::Dynaset, RecordsetOption::Untrusted);
    while (!rs->Eof()) {
        out << rs->Value(QStringLiteral("Name")).toString() + "/" + rs->Value(QStringLiteral("Edition")).toString();
        rs->MoveNext();
    }
    return out;
}

} // namespace

TEST(BuiltInQueries, SelectTheRowsTheirNamesPromise)
{
    qvtest::TempDir dir;
    AppState st;
    const QString master = dir.file("master.mdb");
    const QString inventory = dir.file("inv.mdb");
    ASSERT_TRUE(CreateMasterDB(master).Done());
    ASSERT_TRUE(CreateInventoryDB(inventory).Done());

    DatabasePtr m = OpenDatabase(master);
    struct M { const char* name; const char* edition; const char* rarity; const char* misc; const char* tourney; };
    // Shared is stored under both 4E and 5E and must turn up in no result below. It proves that
    // queries 0 and 1 pick cards found in one edition only, not simply every card of 5E or 4E.
    const M masterRows[] = {
        {"Alpha Only", "A", "C", "", "T1:R"},
        {"Shared", "4E", "C", "", ""},
        {"Shared", "5E", "U", "", ""},
        {"Five Only", "5E", "R", "", ""},
        {"Four Only", "4E", "U", "", ""},
        {"Reserved", "RV", "R", "Rsrvd", "T1:B T2"},
        {"Ice Card", "IA", "C", "", ""},
        {"Portal Card", "PO", "C", "", ""},
    };
    // An empty misc or tourney goes in as NULL rather than as an empty string, so the queries meet
    // columns without a value.
    for (const M& r : masterRows)
        m->Execute("INSERT INTO Cards (Name, Edition, Rarity, Misc, Tourney, [Value], Mana, Seq, PrintFormat) "
                   "VALUES (?, ?, ?, ?, ?, 0, 0, 0, 'NF')",
                   {r.name, r.edition, r.rarity, r.misc[0] ? QVariant(r.misc) : QVariant(), r.tourney[0] ? QVariant(r.tourney) : QVariant()});

    DatabasePtr inv = OpenDatabase(inventory);
    struct I { int qty; const char* name; const char* edition; const char* rarity; };
    // Bolt is in RV twice, with quantities 2 and 1. Queries 2 and 8 must return both rows, while
    // Giant stays out although its single row holds 5.
    const I invRows[] = {{2, "Bolt", "RV", "C"}, {1, "Bolt", "RV", "C"}, {5, "Giant", "4E", "C"}, {1, "Angel", "4E", "U"}};
    for (const I& r : invRows)
        inv->Execute("INSERT INTO Cards (Qty, Buy, Sell, Name, Edition, Rarity, [Value], Used, Seq, PrintFormat) "
                     "VALUES (?, 0, 0, ?, ?, ?, 0, 0, 0, 'NF')",
                     {r.qty, r.name, r.edition, r.rarity});

    struct Case { int query; bool onInventory; QStringList want; };
    const Case cases[] = {
        {0, false, {"Five Only/5E"}},
        {1, false, {"Four Only/4E"}},
        {2, true, {"Bolt/RV", "Bolt/RV"}},
        {3, false, {"Alpha Only/A", "Five Only/5E", "Four Only/4E", "Ice Card/IA", "Portal Card/PO", "Reserved/RV"}},
        {4, false, {"Alpha Only/A", "Four Only/4E", "Reserved/RV"}},
        {5, false, {"Reserved/RV"}},
        {6, false, {"Reserved/RV"}},
        {7, false, {"Reserved/RV"}},
        {8, true, {"Bolt/RV", "Bolt/RV"}},
        {9, false, {"Portal Card/PO"}},
    };
    for (const Case& c : cases) {
        const QString sql = BuiltInQueryText(c.query);
        QStringList got;
        // A refused query is recorded as a failure and the loop goes on, so one run reports on all
        // ten.
        try {
            got = names(c.onInventory ? inv : m, sql);
        } catch (const VbError& e) {
            ADD_FAILURE() << "query " << c.query << " refused: " << e.description().toStdString();
            continue;
        }
        if (c.query == 4)
            got.sort(); // this one has no ORDER BY
        // Compares whole lists, so apart from query 4 a changed ORDER BY fails here too, as does a
        // lost duplicate.
        EXPECT_EQ(got, c.want) << "query " << c.query << ": " << sql.toStdString();
    }
    m->Close();
    inv->Close();
}
