// The filters, Find criteria, search-box criteria and saved queries run on a
// small Cards table: names that differ only in letter case, Null fields.
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "search/filter_grammar.h"
#include "search/find_criteria.h"
#include "search/prefix_search.h"
#include "search/saved_query_split.h"
#include "search_test_util.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <functional>

using namespace searchtest;

namespace {

// The rows are filled by position, so the order of the fields is part of the table below. The
// counts are QVariant because an empty count and a count of 0 must stay distinct.
struct Row {
    const char* name;
    const char* edition;
    const char* color;
    const char* type; // nullptr for Null
    const char* rarity;
    const char* pf;
    QVariant qty, buy, sell;
    const char* lang;
};

// An invalid QVariant, put in the rows where a count is left empty.
const QVariant Null;

// GoogleTest builds a new fixture for each test, so a setting changed in one does not reach the
// next. Members are destroyed in reverse order, which lets go of db before dir.
class SearchFixture : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    DatabasePtr db;
    AppState st;

    void SetUp() override
    {
        addEditions(st);
        addLanguages(st);
        db = CreateDatabase(dir.file("inv.mdb"));
        TableDef t(QStringLiteral("Cards"));
        t.Append(FieldDef::Text("Name", 60, false))
            .Append(FieldDef::Text("Edition", 10))
            .Append(FieldDef::Text("Color", 3))
            .Append(FieldDef::Text("Type", 50))
            .Append(FieldDef::Text("Rarity", 2))
            .Append(FieldDef::Text("PrintFormat", 3))
            .Append(FieldDef::Integer("Qty"))
            .Append(FieldDef::Integer("Buy"))
            .Append(FieldDef::Integer("Sell"))
            .Append(FieldDef::Text("Lang", 4))
            .Append(FieldDef::Text("LangName", 60))
            .Append(FieldDef::Text("Artist", 60))
            .Append(FieldDef::Text("Misc", 60))
            .Append(FieldDef::Memo("Text"));
        db->AppendTableDef(t);
        // The expected lists below follow this order wherever a query has no ORDER BY, so moving a
        // row changes them.
        const std::vector<Row> rows{
            {"Serra Angel", "IA", "W", "Smn Angel", "U", "NF", 2, 0, Null, "EN"},
            {"serra aviary", "MI", "W", "Echt World", "R", "F", Null, 3, 1, "GE"},
            {"Goblin King", "O'B", "R", "Smn Goblin", "R1", "NF", 1, Null, 0, "F"},
            {"Lightning Bolt", "IA", "R", "Instant", "C", "NF", 4, 5, 2, "EN"},
            {"Moxie", "MI", "Art", "Mono Artifact", "U1", "NF", 1, 2, 5, "EN"},
            {"Mox*Star", "MI", "Art", "Mono Artifact", "U1", "NF", 0, 2, 5, "EN"},
            {"Forest", "IA", "Lnd", nullptr, "C", "NF", Null, Null, Null, nullptr},
            {"Dark Ritual", "MI", "b", "Interrupt", "C2", "F", 3, 0, 0, "GE"},
            {"Artifact Beast", "IA", "Art", "Artf Crt", "U", "NF", 1, 1, Null, "EN"},
            {"Urza's Mine", "IA", "Lnd", "land", "U", "NF", 2, 0, 0, "EN"},
            {"llanowar elves", "IA", "G", "smn Elf", "C", "NF", 2, 0, 0, "EN"},
        };
        auto rs = db->OpenRecordset("Cards", RecordsetType::Table);
        for (const Row& r : rows) {
            rs->AddNew();
            rs->SetValue("Name", QString::fromUtf8(r.name));
            rs->SetValue("Edition", QString::fromUtf8(r.edition));
            rs->SetValue("Color", QString::fromUtf8(r.color));
            // A Null type or language is left unset instead of being written as an empty text, so
            // the filters meet a real Null. Only Forest has these gaps.
            if (r.type)
                rs->SetValue("Type", QString::fromUtf8(r.type));
            rs->SetValue("Rarity", QString::fromUtf8(r.rarity));
            rs->SetValue("PrintFormat", QString::fromUtf8(r.pf));
            rs->SetValue("Qty", r.qty);
            rs->SetValue("Buy", r.buy);
            rs->SetValue("Sell", r.sell);
            if (r.lang)
                rs->SetValue("Lang", QString::fromUtf8(r.lang));
            rs->Update();
        }
    }

    // Runs the SQL and returns the Name of each row in the order of the recordset, so a comparison
    // covers both the selection and the sorting.
    QStringList names(const QString& sql, int options = RecordsetOption::None)
    {
        QStringList out;
        auto rs = db->OpenRecordset(sql, RecordsetType::Dynaset, options);
        // In DAO, Bof and Eof both true mean no rows, and MoveFirst would then raise an error.
        if (rs->Bof() && rs->Eof())
            return out;
        rs->MoveFirst();
        while (!rs->Eof()) {
            out << rs->Value("Name").toString();
            rs->MoveNext();
        }
        return out;
    }

    QStringList filtered(const std::function<void(FilterDialogState&)>& set, int16_t target = FilterInventory)
    {
        // Starts from a dialog with everything chosen, so that a case states only the group it
        // narrows.
        FilterDialogState d = fullChoice(st);
        set(d);
        return names("SELECT * FROM Cards " + BuildSelectFilter(d, target, st));
    }

    QStringList found(const QString& criteria)
    {
        QStringList out;
        auto rs = db->OpenRecordset("SELECT * FROM Cards", RecordsetType::Dynaset);
        rs->FindFirst(criteria);
        // NoMatch is tested before the row is read, because after a failed search there is no
        // matching row to take a name from.
        while (!rs->NoMatch()) {
            out << rs->Value("Name").toString();
            rs->FindNext(criteria);
        }
        return out;
    }
};

TEST_F(SearchFixture, FiltersSelectTheExpectedRows)
{
    struct Case {
        const char* what;
        bool u1AsRare;
        std::function<void(FilterDialogState&)> set;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"Sell = 0 takes empty counts", false, [](FilterDialogState& d) { d.Quantity[2] = {true, "=", "0"}; },
         {"Serra Angel", "Goblin King", "Forest", "Dark Ritual", "Artifact Beast", "Urza's Mine", "llanowar elves"}},
        {"Buy < 3 takes empty counts", false, [](FilterDialogState& d) { d.Quantity[1] = {true, "<", "3"}; },
         {"Serra Angel", "Goblin King", "Moxie", "Mox*Star", "Forest", "Dark Ritual", "Artifact Beast",
          "Urza's Mine", "llanowar elves"}},
        {"Qty > 2 or Sell > 4", false,
         [](FilterDialogState& d) {
             // Quantity holds Qty, Buy and Sell at 0, 1 and 2. Qty > 2 gives Lightning Bolt (4)
             // and Dark Ritual (3), Sell > 4 gives Moxie and Mox*Star (5 each). No row meets both,
             // so joining them with "and" would find nothing.
             d.Quantity[0] = {true, ">", "2"};
             d.Quantity[2] = {true, ">", "4"};
             d.AndOrBtn[2] = "or";
         },
         {"Lightning Bolt", "Moxie", "Mox*Star", "Dark Ritual"}},
        {"edition code with a quote", false, [](FilterDialogState& d) { d.EditionsList = {false, false, true}; },
         {"Goblin King"}},
        {"no edition", false, [](FilterDialogState& d) { d.EditionsList = {false, false, false}; }, {}},
        {"black and gold, any letter case", false,
         [](FilterDialogState& d) { d.ColorBox = {true, false, false, false, false, true, false, false}; },
         {"Dark Ritual"}},
        {"creatures, any letter case", false,
         [](FilterDialogState& d) {
             // The full choice has the types switched on, so they are cleared before one is set.
             // Both "Smn" and "Crt" types count as creatures: "Artf Crt" brings in Artifact Beast.
             d.SpellType.fill(false);
             d.SpellType[CreatureSpellType] = true;
         },
         {"Serra Angel", "Goblin King", "Artifact Beast", "llanowar elves"}},
        {"lands and instants", false,
         [](FilterDialogState& d) {
             d.SpellType.fill(false);
             // These two boxes take the types Instant and land. Forest stays out although its
             // color is Lnd, because its type is Null, and so does Dark Ritual, which is an
             // Interrupt.
             d.SpellType[1] = d.SpellType[3] = true;
         },
         {"Lightning Bolt", "Urza's Mine"}},
        {"uncommon, U1 as rare", true, [](FilterDialogState& d) { d.RarityBox = {false, true, false}; },
         {"Serra Angel", "Artifact Beast", "Urza's Mine"}},
        {"uncommon, U1 as uncommon", false, [](FilterDialogState& d) { d.RarityBox = {false, true, false}; },
         {"Serra Angel", "Moxie", "Mox*Star", "Artifact Beast", "Urza's Mine"}},
        {"rare, U1 as rare", true, [](FilterDialogState& d) { d.RarityBox = {false, false, true}; },
         {"serra aviary", "Goblin King", "Moxie", "Mox*Star"}},
        {"foil", false, [](FilterDialogState& d) { d.PFBox = {true, false}; }, {"serra aviary", "Dark Ritual"}},
        {"language F", false, [](FilterDialogState& d) { d.LangList = {false, false, true}; }, {"Goblin King"}},
        {"no rarity", false, [](FilterDialogState& d) { d.RarityBox.fill(false); }, {}},
    };
    for (const auto& c : cases) {
        // Written in each round, since the cases share one state, and before filtered() passes
        // that state on to build the filter. With -1 the two U1 cards move from uncommon to rare;
        // R1 is rare either way.
        st.Settings.CountU1AsRare = c.u1AsRare ? -1 : 0;
        EXPECT_EQ(filtered(c.set), c.expected) << c.what;
    }
    // A full choice must keep all 11 rows, also Forest with its Null type, language and counts.
    EXPECT_EQ(filtered([](FilterDialogState&) {}).size(), 11);
    // The stored sort list orders the rows.
    FilterDialogState d = fullChoice(st);
    d.SpellType.fill(false);
    d.SpellType[CreatureSpellType] = true;
    d.SortList = {"Edition", "Name"};
    // IA sorts before O'B, so Goblin King comes last. Within IA the names sort without regard to
    // case: llanowar elves stands before Serra Angel, where a plain comparison of character codes
    // would put it after.
    EXPECT_EQ(names("SELECT * FROM Cards " + BuildSelectFilter(d, FilterInventory, st) + " ORDER BY "
                    + BuildSortOrder(d.SortList)),
              (QStringList{"Artifact Beast", "llanowar elves", "Serra Angel", "Goblin King"}));
}

TEST_F(SearchFixture, FindCriteriaPerKind)
{
    using Checks = std::array<int16_t, FindFieldCount>;
    // Checks boxes 0 and 1, the name and the type.
    const Checks nameType{1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, nameType, "GOBLIN", "", "AND")), (QStringList{"Goblin King"}));
    // A Null type does not hide the name.
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, nameType, "forest", "", "AND")), (QStringList{"Forest"}));
    // Both texts must be found with AND: serra aviary has the first, but "angel" is in neither its
    // name nor its type.
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, nameType, "SERRA", "angel", "AND")), (QStringList{"Serra Angel"}));
    // The result follows the table, not the order of the two texts.
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, nameType, "ritual", "bolt", "OR")),
              (QStringList{"Lightning Bolt", "Dark Ritual"}));
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, nameType, "urza's", "", "AND")), (QStringList{"Urza's Mine"}));
    // The quotes must stay part of the text searched for. If they ended it, 'a' = 'a' would hold
    // for each row and the list would not be empty.
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, nameType, "x') OR ('a' = 'a", "", "AND")), QStringList{});
    // Both texts empty: rows whose checked fields are all empty; there are none.
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, nameType, "", "", "AND")), QStringList{});
    // The user's own wildcards work.
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, nameType, "l?nowar", "", "AND")), (QStringList{"llanowar elves"}));
    // Inventory box 5 searches Misc (all Null here) with the other boxes.
    const Checks misc{1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(found(BuildFindCriteria(DatabaseKind::Inventory, misc, "king", "", "AND")), (QStringList{"Goblin King"}));
}

TEST_F(SearchFixture, PrefixSearchTakesTheTextLiterally)
{
    EXPECT_EQ(found(BuildPrefixSearchCriteria("Name", "SERRA A")), (QStringList{"Serra Angel", "serra aviary"}));
    // The star stands for itself here, so Moxie is not found; in the Find criteria above it would
    // be a wildcard.
    EXPECT_EQ(found(BuildPrefixSearchCriteria("Name", "Mox*")), (QStringList{"Mox*Star"}));
    EXPECT_EQ(found(BuildPrefixSearchCriteria("Name", "Urza's")), (QStringList{"Urza's Mine"}));
    // No name starts like this; the point is that a double quote still gives criteria the search
    // can run.
    EXPECT_EQ(found(BuildPrefixSearchCriteria("Name", "say \"x")), QStringList{});
    EXPECT_EQ(found(BuildPrefixSearchCriteria("Edition", "o'b")), (QStringList{"Goblin King"}));
}

TEST_F(SearchFixture, SavedQueryAppliesAsFilterAndSort)
{
    const QStringList columns{"Name", "Edition", "Qty", "Text"};
    // Only the condition and the sort keys are taken over; the column list is replaced by * below.
    // DESC is dropped, so the sort is Qty, Name, Edition, all ascending: the three cards with 2
    // come first by name, then Dark Ritual with 3 and Lightning Bolt with 4.
    const auto s = SplitSavedQuery("select Name from cards where [Qty] > 1 order by qty DESC, name", columns);
    const QString sql = "SELECT * FROM Cards " + s.SelectFilter + " ORDER BY " + s.SortOrder;
    EXPECT_EQ(names(sql, RecordsetOption::Untrusted),
              (QStringList{"llanowar elves", "Serra Angel", "Urza's Mine", "Dark Ritual", "Lightning Bolt"}));
}

} // namespace
