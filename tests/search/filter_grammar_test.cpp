/*
 * Checks that the choices in the filter dialog become exactly the expected WHERE and ORDER BY
 * text. The fixture fills an AppState with editions and languages, helpers build a dialog state
 * with everything or nothing chosen, and a test alters it before passing it to BuildSelectFilter.
 * Further tests cover the reset, storing the results in Paths and Settings, and rewriting filters
 * saved in an older form. Only strings are compared and no query is run, so a change of spacing or
 * letter case in the SQL fails as well.
 */
#include "search/filter_grammar.h"
#include "search/filter_read_back.h"
#include "search_test_util.h"

#include <gtest/gtest.h>
#include <functional>

using namespace searchtest;

namespace {

// Both print formats: every card, also one stored without a format.
const QString PF = QStringLiteral("([PrintFormat] = \"F\" OR [PrintFormat] = \"NF\" OR [PrintFormat] IS NULL)");
// Serves only as input for the upgrade test; newly built filters are expected to contain PF.
const QString OldPF = QStringLiteral("([PrintFormat] = \"F\" OR [PrintFormat] = \"NF\")");
// Creature types are matched by pattern, while the other spell types go into an In list. The text
// has no outer parentheses because it is used both alone and after an In list, and each expected
// string adds its own.
const QString Likes = QStringLiteral(
    "[Type] Like \"Smn*\" OR [Type] Like \"Creature*\" OR [Type] Like \"Artf Crt\" OR "
    "[Type] Like \"Legd Artf Crt\" OR [Type] Like \"Artifact Creature*\"");

// One row of the table: set edits a dialog in which everything is chosen, so a case spells out
// only what differs from the full choice.
struct GrammarCase {
    const char* what;
    int16_t target;
    bool u1AsRare;
    std::function<void(FilterDialogState&)> set;
    QString expected;
};

class FilterGrammar : public ::testing::Test {
protected:
    AppState st;
    // List positions in the tests follow the order filled in here: editions IA, MI, O'B and
    // languages EN, GE, F. LangList {true, false, true} therefore means EN and F.
    void SetUp() override
    {
        addEditions(st);
        addLanguages(st);
    }
};

TEST_F(FilterGrammar, EveryClauseForm)
{
    const QString W = QStringLiteral("WHERE ");
    // A quantity condition that a count of 0 would meet also accepts NULL: Sell = 0 and Buy < 3
    // gain an IS NULL arm, Sell > 5 and Sell < 0 do not. The entered text is turned into a whole
    // number first, so "2.5" gives 2, and "-3" and "x" give 0.
    const std::vector<GrammarCase> cases{
        {"full choice", FilterInventory, false, [](FilterDialogState&) {}, W + PF},
        {"some editions", FilterDeck, false, [](FilterDialogState& d) { d.EditionsList = {true, true, false}; },
         W + "[Edition] IN ('IA', 'MI') AND " + PF},
        {"edition code with a quote", FilterMaster, false,
         [](FilterDialogState& d) { d.EditionsList = {false, false, true}; },
         W + "[Edition] IN ('O''B') AND " + PF},
        {"no edition", FilterMaster, false, [](FilterDialogState& d) { d.EditionsList = {false, false, false}; },
         W + "[Edition] NOT IN ('IA', 'MI', 'O''B') AND " + PF},
        {"black and gold", FilterMaster, false,
         [](FilterDialogState& d) { d.ColorBox = {true, false, false, false, false, true, false, false}; },
         W + "[Color] In ('B', 'Gld') AND " + PF},
        {"no colour", FilterMaster, false, [](FilterDialogState& d) { d.ColorBox.fill(false); },
         W + "[Color] In ('') AND " + PF},
        {"Sell > 5", FilterInventory, false,
         [](FilterDialogState& d) { d.Quantity[2] = {true, ">", "5"}; }, W + "(Sell > 5) AND " + PF},
        {"Sell < -3 reads 0", FilterInventory, false,
         [](FilterDialogState& d) { d.Quantity[2] = {true, "<", "-3"}; }, W + "(Sell < 0) AND " + PF},
        {"Sell = 0 also matches empty counts", FilterInventory, false,
         [](FilterDialogState& d) { d.Quantity[2] = {true, "=", "0"}; },
         W + "((Sell = 0 OR Sell IS NULL)) AND " + PF},
        {"Buy < 3 also matches empty counts", FilterInventory, false,
         [](FilterDialogState& d) { d.Quantity[1] = {true, "<", "3"}; },
         W + "((Buy < 3 OR Buy IS NULL)) AND " + PF},
        {"Qty = 2, number rounded half to even", FilterInventory, false,
         [](FilterDialogState& d) { d.Quantity[0] = {true, "=", "2.5"}; }, W + "(Qty = 2) AND " + PF},
        {"non-numeric text reads 0", FilterInventory, false,
         [](FilterDialogState& d) { d.Quantity[0] = {true, ">", "x"}; }, W + "(Qty > 0) AND " + PF},
        {"Qty or Buy with default operators", FilterInventory, false,
         [](FilterDialogState& d) {
             // Only the check marks are set; operator and number keep their defaults, which come
             // out as "> 0".
             d.Quantity[0].Checked = true;
             d.Quantity[1].Checked = true;
             d.AndOrBtn[1] = "or";
         },
         W + "(Qty > 0 or Buy > 0) AND " + PF},
        {"Qty and Sell = 0, word of row 2", FilterInventory, false,
         [](FilterDialogState& d) {
             d.Quantity[0] = {true, ">", "2"};
             d.Quantity[2] = {true, "=", "0"};
             // Row 1 (Buy) is not checked, so its "or" must vanish. The word of row 2 joins Sell
             // to Qty, the checked row before it.
             d.AndOrBtn[1] = "or";
             d.AndOrBtn[2] = "and";
         },
         W + "(Qty > 2 and (Sell = 0 OR Sell IS NULL)) AND " + PF},
        {"quantities never in trade-list mode", TradeList, false,
         [](FilterDialogState& d) { d.Quantity[0] = {true, ">", "2"}; }, W + PF},
        {"only Creature", FilterMaster, false,
         [](FilterDialogState& d) {
             // The full choice starts with every type on, so all are cleared before the wanted
             // ones are set.
             d.SpellType.fill(false);
             d.SpellType[CreatureSpellType] = true;
         },
         W + "(" + Likes + ") AND " + PF},
        {"Instant, Interrupt and Creature", FilterMaster, false,
         [](FilterDialogState& d) {
             d.SpellType.fill(false);
             d.SpellType[1] = d.SpellType[2] = d.SpellType[CreatureSpellType] = true;
         },
         W + "([Type] In (\"Instant\", \"Interrupt\") OR " + Likes + ") AND " + PF},
        {"Land and Enchant other", FilterMaster, false,
         [](FilterDialogState& d) {
             d.SpellType.fill(false);
             // One box can stand for several stored type names: entry 3 gives the two Land names
             // and entry 7 the eight that begin with Echt.
             d.SpellType[3] = d.SpellType[7] = true;
         },
         W + "[Type] In (\"Land\", \"Legd Land\", \"Echt Crt\", \"Echt Perm\", \"Echt Art\", \"Echt Dead\", "
             "\"Echt Ech\", \"Echt Land\", \"Echt Wall\", \"Echt World\") AND " + PF},
        {"all but Creature", FilterMaster, false, [](FilterDialogState& d) { d.SpellType[CreatureSpellType] = false; },
         W + "[Type] In (\"Artifact\", \"Mono Artifact\", \"Poly Artifact\", \"Continuous Artifact\", \"Legd Art\", "
             "\"Instant\", \"Interrupt\", \"Land\", \"Legd Land\", \"Sorcery\", \"Enchantment\", \"Character\", "
             "\"Echt Crt\", \"Echt Perm\", \"Echt Art\", \"Echt Dead\", \"Echt Ech\", \"Echt Land\", \"Echt Wall\", "
             "\"Echt World\", \"Mana Source\") AND " + PF},
        {"no spell type: no condition", FilterMaster, false, [](FilterDialogState& d) { d.SpellType.fill(false); },
         W + PF},
        {"common and rare", FilterMaster, false, [](FilterDialogState& d) { d.RarityBox = {true, false, true}; },
         W + "([Rarity] Like \"C*\" OR [Rarity] Like \"R*\") AND " + PF},
        {"uncommon and rare, U1 as rare", FilterMaster, true,
         [](FilterDialogState& d) { d.RarityBox = {false, true, true}; },
         W + "([Rarity] = \"U\" or [Rarity] = \"U2\" or [Rarity] = \"U3\" or [Rarity] = \"U4\" OR "
             "[Rarity] Like \"R*\" or [Rarity] = \"U1\") AND " + PF},
        {"uncommon and rare, U1 as uncommon", FilterMaster, false,
         [](FilterDialogState& d) { d.RarityBox = {false, true, true}; },
         W + "([Rarity] = \"U\" or [Rarity] = \"U1\"  or [Rarity] = \"U2\" or [Rarity] = \"U3\" or "
             "[Rarity] = \"U4\" OR [Rarity] Like \"R*\") AND " + PF},
        {"no rarity", FilterMaster, false, [](FilterDialogState& d) { d.RarityBox.fill(false); },
         W + "([Rarity] IN (\"\")) AND " + PF},
        {"foil only", FilterMaster, false, [](FilterDialogState& d) { d.PFBox = {true, false}; },
         W + "([PrintFormat] = \"F\")"},
        {"no print format", FilterMaster, false, [](FilterDialogState& d) { d.PFBox = {false, false}; },
         W + "([PrintFormat] IN (\"\"))"},
        {"some languages", FilterDeck, false, [](FilterDialogState& d) { d.LangList = {true, false, true}; },
         W + PF + " AND [Lang] IN (\"EN\", \"F\")"},
        {"no language", FilterInventory, false, [](FilterDialogState& d) { d.LangList.assign(3, false); },
         W + PF + " AND [Lang] NOT IN (\"EN\", \"GE\", \"F\")"},
        {"languages only for decks and inventories", FilterMaster, false,
         [](FilterDialogState& d) { d.LangList.assign(3, false); }, W + PF},
        {"groups in their fixed order", FilterInventory, false,
         [](FilterDialogState& d) {
             // The groups are set in the reverse of their order in the SQL, which shows that the
             // order of the clauses does not depend on the order of the choices.
             d.LangList = {false, true, false};
             d.PFBox = {false, true};
             d.RarityBox = {true, false, false};
             d.SpellType.fill(false);
             d.SpellType[4] = true;
             d.Quantity[0] = {true, ">", "1"};
             d.ColorBox = {false, true, false, false, false, false, false, false};
             d.EditionsList = {false, true, false};
         },
         W + "[Edition] IN ('MI') AND [Color] In ('U') AND (Qty > 1) AND [Type] In (\"Sorcery\") AND "
             "([Rarity] Like \"C*\") AND ([PrintFormat] = \"NF\") AND [Lang] IN (\"GE\")"},
    };
    for (const auto& c : cases) {
        // Set for every case, so that a case with U1 as rare does not affect the next one.
        st.Settings.CountU1AsRare = c.u1AsRare ? -1 : 0;
        FilterDialogState d = fullChoice(st);
        c.set(d);
        EXPECT_EQ(BuildSelectFilter(d, c.target, st), c.expected) << c.what;
    }
}

TEST_F(FilterGrammar, NothingChosenForADeck)
{
    // An empty choice still writes a clause for editions, colours, rarities, print formats and
    // languages. Spell types are the exception and add no condition.
    EXPECT_EQ(BuildSelectFilter(nothingChosen(st), FilterDeck, st),
              "WHERE [Edition] NOT IN ('IA', 'MI', 'O''B') AND [Color] In ('') AND ([Rarity] IN (\"\")) AND "
              "([PrintFormat] IN (\"\")) AND [Lang] NOT IN (\"EN\", \"GE\", \"F\")");
}

TEST_F(FilterGrammar, AfterResetEveryTargetKeepsOnlyThePrintFormatClause)
{
    for (int16_t t = 1; t <= 5; ++t) {
        FilterDialogState d = nothingChosen(st);
        // A checked quantity would add a clause for an inventory, so this shows that the reset
        // clears it.
        d.Quantity[0].Checked = true;
        ResetFilterDialog(d, t, st);
        EXPECT_EQ(BuildSelectFilter(d, t, st), "WHERE " + PF) << t;
        EXPECT_FALSE(d.SortList.isEmpty());
    }
}

TEST_F(FilterGrammar, NoEditionsOrLanguagesMeansNoClause)
{
    // With no editions or languages known, the empty lists must not read as "none chosen", which
    // would give a NOT IN with nothing in it. The inventory target is used because it can have a
    // language clause.
    AppState empty;
    EXPECT_EQ(BuildSelectFilter(FilterDialogState{}, FilterInventory, empty), "WHERE " + PF);
}

TEST_F(FilterGrammar, SortListAndTradeListStore)
{
    EXPECT_EQ(BuildSortOrder({"Name", "Edition", "Qty"}), "[Name], [Edition], [Qty]");
    // An empty entry is skipped without leaving a stray comma, and the brackets let a name such as
    // P/T stand as one field.
    EXPECT_EQ(BuildSortOrder({"Name", "", "P/T"}), "[Name], [P/T]");
    EXPECT_EQ(BuildSortOrder({}), "");

    FilterDialogState d = fullChoice(st);
    d.SortList = {"Edition", "Name"};
    // Buy counts 1 and Sell counts 2; with neither checked the result is 3, the same as with both.
    EXPECT_EQ(BuildTradeListBuySell(d), 3);
    d.Quantity[1].Checked = true;
    EXPECT_EQ(BuildTradeListBuySell(d), 1);
    d.Quantity[2].Checked = true;
    EXPECT_EQ(BuildTradeListBuySell(d), 3);
    d.Quantity[1].Checked = false;
    EXPECT_EQ(BuildTradeListBuySell(d), 2);

    // Starts from 0, a value none of the checks above return, so the 2 below must come from
    // StoreFilter.
    st.Settings.TradeListBuySell = 0;
    StoreFilter(st, TradeList, d);
    EXPECT_EQ(st.Settings.TradeListBuySell, 2);
    EXPECT_EQ(st.Paths.SortOrder[5], "[Edition], [Name]");
    // The checked Sell row reaches the trade list only as the flag, not as a condition in its
    // filter. The same dialog stored for an inventory does get (Sell > 0).
    EXPECT_EQ(st.Paths.SelectFilter[5], "WHERE " + PF);

    st.Settings.TradeListBuySell = 1;
    StoreFilter(st, FilterInventory, d);
    EXPECT_EQ(st.Settings.TradeListBuySell, 1) << "only the trade list sets the flags";
    EXPECT_EQ(st.Paths.SelectFilter[2], "WHERE (Sell > 0) AND " + PF);
}

// Only the exact forms once written are replaced, and the two arms around Sell = 0 also change
// places. Conditions that merely resemble them stay as they are, such as [Qty] = NULL or a pair
// naming both Buy and Sell. An upgraded filter passes through unchanged, so repeating the upgrade
// does no harm.
TEST_F(FilterGrammar, OldNullComparisonsAreUpgraded)
{
    const struct {
        QString stored;
        QString upgraded;
    } cases[] = {
        {"WHERE ((Qty < 3 OR Qty = NULL) or (Sell = NULL OR Sell = 0)) AND " + OldPF,
         "WHERE ((Qty < 3 OR Qty IS NULL) or (Sell = 0 OR Sell IS NULL)) AND " + PF},
        // Both formats as earlier versions stored them hid the rows without one.
        {"WHERE " + OldPF, "WHERE " + PF},
        {"WHERE [Color] In ('G') AND " + OldPF + " AND [Lang] IN (\"EN\")",
         "WHERE [Color] In ('G') AND " + PF + " AND [Lang] IN (\"EN\")"},
        {"WHERE " + PF, "WHERE " + PF},
        {"WHERE ([PrintFormat] = \"NF\")", "WHERE ([PrintFormat] = \"NF\")"},
        {"WHERE [Qty] = NULL AND (Buy = NULL OR Sell = 0)", "WHERE [Qty] = NULL AND (Buy = NULL OR Sell = 0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpgradeStoredFilter(c.stored), c.upgraded) << c.stored.toStdString();
}

} // namespace
