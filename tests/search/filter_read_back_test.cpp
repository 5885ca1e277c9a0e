/*
 * Checks that a filter dialog's state survives being written as stored WHERE text, sort text and
 * trade list flags, then read back. The usual path starts from fullChoice, changes a few groups,
 * builds the text with BuildSelectFilter and BuildSortOrder, and compares what ReadBackFilter
 * makes of it with the state it came from. Other tests feed hand-written text, to pin down older
 * null forms, values shared between groups and filters from saved queries. Writer and reader take
 * the same AppState, so its editions, languages and settings must not change between the two
 * calls.
 */
#include "search/filter_grammar.h"
#include "search/filter_read_back.h"
#include "search_test_util.h"

#include <gtest/gtest.h>
#include <functional>

using namespace searchtest;

namespace {

// The print format clause written when both formats are chosen. It also admits rows with no format
// stored, so hand-written filters that end in it read back with the full print format choice.
const QString PF = QStringLiteral("([PrintFormat] = \"F\" OR [PrintFormat] = \"NF\" OR [PrintFormat] IS NULL)");

// googletest builds a new fixture for each test, so a test may add an edition to st or switch a
// setting without affecting the next. SetUp must fill the definitions before fullChoice runs,
// because the edition and language lists are matched against them.
class FilterReadBack : public ::testing::Test {
protected:
    AppState st;
    void SetUp() override
    {
        addEditions(st);
        addLanguages(st);
    }
};

// Dialog states the dialog can reach, per target, each written, read back
// and written again.
TEST_F(FilterReadBack, EveryStoredFormRoundTrips)
{
    // Each set function changes only what differs from a full choice, so a failure points at the
    // group named in what.
    struct Case {
        const char* what;
        int16_t target;
        std::function<void(FilterDialogState&)> set;
    };
    const std::vector<Case> cases{
        {"full choice", FilterInventory, [](FilterDialogState&) {}},
        {"some editions", FilterDeck, [](FilterDialogState& d) { d.EditionsList = {true, false, true}; }},
        {"edition with a quote alone", FilterMaster, [](FilterDialogState& d) { d.EditionsList = {false, false, true}; }},
        {"no edition", FilterMaster,
         [](FilterDialogState& d) {
             d.EditionsList = {false, false, false};
             // Option 0 is the quick choice that clears the editions, so it goes together with the
             // empty list.
             d.EditionQuickChoice = 0;
         }},
        {"colours", FilterMaster,
         [](FilterDialogState& d) { d.ColorBox = {true, false, true, false, false, true, false, true}; }},
        {"no colour", FilterMaster, [](FilterDialogState& d) { d.ColorBox.fill(false); }},
        {"each quantity form", FilterInventory,
         [](FilterDialogState& d) {
             d.Quantity[0] = {true, "<", "3"};
             d.Quantity[1] = {true, "=", "0"};
             d.Quantity[2] = {true, ">", "12"};
             // AndOrBtn[i] holds the word that joins row i to the rows before it, so entry 0 is
             // not set here.
             d.AndOrBtn[1] = "and";
             d.AndOrBtn[2] = "or";
         }},
        {"Qty = 0 alone", FilterInventory, [](FilterDialogState& d) { d.Quantity[0] = {true, "=", "0"}; }},
        {"Buy and Sell", FilterInventory,
         [](FilterDialogState& d) {
             d.Quantity[1] = {true, "=", "4"};
             d.Quantity[2] = {true, "<", "1"};
             d.AndOrBtn[2] = "and";
         }},
        {"spell types with Creature", FilterMaster,
         [](FilterDialogState& d) { d.SpellType = {true, false, true, true, false, true, false, true, true}; }},
        {"only Creature", FilterDeck,
         [](FilterDialogState& d) {
             d.SpellType.fill(false);
             d.SpellType[CreatureSpellType] = true;
         }},
        {"all but Creature", FilterMaster, [](FilterDialogState& d) { d.SpellType[CreatureSpellType] = false; }},
        {"rarities", FilterMaster, [](FilterDialogState& d) { d.RarityBox = {false, true, false}; }},
        {"no rarity", FilterMaster, [](FilterDialogState& d) { d.RarityBox.fill(false); }},
        {"print formats", FilterMaster, [](FilterDialogState& d) { d.PFBox = {false, true}; }},
        {"no print format", FilterMaster, [](FilterDialogState& d) { d.PFBox = {false, false}; }},
        {"languages (one abbreviation F)", FilterInventory, [](FilterDialogState& d) { d.LangList = {false, true, false}; }},
        {"no language", FilterDeck, [](FilterDialogState& d) { d.LangList = {false, false, false}; }},
        {"trade list", TradeList,
         [](FilterDialogState& d) {
             // For a trade list, the ticked Buy or Sell row comes back through the flags from
             // BuildTradeListBuySell, not through a quantity condition in the filter.
             d.Quantity[2].Checked = true;
             d.EditionsList = {true, false, false};
             d.SortList = {"Edition", "Rarity", "Name"};
         }},
        {"everything at once", FilterInventory,
         [](FilterDialogState& d) {
             d.EditionsList = {false, true, true};
             d.ColorBox = {true, true, false, false, false, false, false, false};
             d.Quantity[0] = {true, ">", "2"};
             d.Quantity[2] = {true, "=", "0"};
             d.AndOrBtn[2] = "and";
             d.SpellType = {false, true, false, false, false, true, false, false, false};
             d.RarityBox = {true, false, true};
             d.PFBox = {true, false};
             d.LangList = {true, false, true};
             d.SortList = {"Name", "Edition", "P/T", "Qty"};
         }},
    };
    for (bool u1 : {false, true}) {
        // Settings store true as -1. Both values are tried because the reader has to undo whatever
        // the writer did under the same setting.
        st.Settings.CountU1AsRare = u1 ? -1 : 0;
        for (const auto& c : cases) {
            // A fresh state for each case keeps the changes of one from leaking into the next.
            FilterDialogState d = fullChoice(st);
            d.SortList = {"Name", "Edition"};
            c.set(d);
            const QString filter = BuildSelectFilter(d, c.target, st);
            const QString sort = BuildSortOrder(d.SortList);
            const int16_t flags = BuildTradeListBuySell(d);
            const FilterDialogState back = ReadBackFilter(c.target, filter, sort, flags, st);
            EXPECT_EQ(back, d) << c.what << ": " << filter.toStdString();
            // Writing the state again must give the identical text, so opening the dialog and
            // accepting it unchanged leaves the stored filter as it was.
            EXPECT_EQ(BuildSelectFilter(back, c.target, st), filter) << c.what;
            EXPECT_EQ(BuildSortOrder(back.SortList), sort) << c.what;
        }
    }
}

TEST_F(FilterReadBack, EveryCombinationOfTheFixedGroupsRoundTrips)
{
    for (bool u1 : {false, true}) {
        st.Settings.CountU1AsRare = u1 ? -1 : 0;
        // Starts at 1 because a state with no spell type cannot round trip: it reads back as every
        // type, as the next test shows.
        for (int bits = 1; bits < (1 << SpellTypeCount); ++bits) {
            FilterDialogState d = fullChoice(st);
            for (int i = 0; i < SpellTypeCount; ++i)
                d.SpellType[static_cast<size_t>(i)] = (bits >> i) & 1;
            // The groups reuse the same low bits and so change together. With bits = 5, spell
            // types, rarities and colours 0 and 2 are on, and both print formats are off.
            d.RarityBox = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            d.PFBox = {(bits & 8) != 0, (bits & 16) != 0};
            for (int i = 0; i < FilterColorCount; ++i)
                d.ColorBox[static_cast<size_t>(i)] = (bits >> i) & 1;
            const QString filter = BuildSelectFilter(d, FilterMaster, st);
            EXPECT_EQ(ReadBackFilter(FilterMaster, filter, "", 0, st), d) << filter.toStdString();
        }
    }
}

// Clearing all spell types is lost in storage, so the state that comes back differs from the one
// written.
TEST_F(FilterReadBack, NoSpellTypeReadsBackAsEveryType)
{
    FilterDialogState d = fullChoice(st);
    d.SpellType.fill(false);
    const auto back = ReadBackFilter(FilterMaster, BuildSelectFilter(d, FilterMaster, st), "", 0, st);
    for (bool b : back.SpellType)
        EXPECT_TRUE(b);
}

TEST_F(FilterReadBack, EmptyFilterOpensAsDesigned)
{
    const auto d = ReadBackFilter(FilterInventory, "", "", 0, st);
    EXPECT_EQ(d, fullChoice(st));
    // Unchecked rows still carry a starting operator and value, which must be there when the user
    // ticks the box.
    EXPECT_EQ(d.Quantity[0].Operator, ">");
    EXPECT_EQ(d.Quantity[1].Text, "0");
    EXPECT_EQ(d.AndOrBtn[2], "or");
    EXPECT_EQ(d.EditionQuickChoice, 5);
}

TEST_F(FilterReadBack, InventoryAndOrExampleAndOldNullForms)
{
    // As stored by earlier versions, with "= NULL".
    const auto d = ReadBackFilter(FilterInventory, "WHERE ((Qty < 3 OR Qty = NULL) or Sell > 12) AND " + PF, "", 0, st);
    // The null test belongs to the Qty condition, because a blank quantity counts as 0 and so is
    // below 3. It must not be taken for another row or for a joining word.
    EXPECT_EQ(d.Quantity[0], (QuantityRow{true, "<", "3"}));
    EXPECT_FALSE(d.Quantity[1].Checked);
    EXPECT_EQ(d.Quantity[2], (QuantityRow{true, ">", "12"}));
    EXPECT_EQ(d.AndOrBtn[2], "or");
    // Writing the state again replaces "= NULL" with "IS NULL". In SQL a comparison with NULL is
    // never true, so the old form could not select blank quantities.
    EXPECT_EQ(BuildSelectFilter(d, FilterInventory, st),
              "WHERE ((Qty < 3 OR Qty IS NULL) or Sell > 12) AND " + PF);

    const auto z = ReadBackFilter(FilterInventory, "WHERE ((Qty = NULL OR Qty = 0)) AND " + PF, "", 0, st);
    // Here the null test comes first, so the operator and value have to be taken from the part
    // that holds the number.
    EXPECT_EQ(z.Quantity[0], (QuantityRow{true, "=", "0"}));

    // The joining word of a condition that opens with its own parenthesis.
    const auto w = ReadBackFilter(FilterInventory, "WHERE (Qty > 2 and (Sell = NULL OR Sell = 0)) AND " + PF, "", 0, st);
    EXPECT_EQ(w.Quantity[2], (QuantityRow{true, "=", "0"}));
    EXPECT_EQ(w.AndOrBtn[2], "and");

    // Quantity rows are read for inventories only.
    const auto deck = ReadBackFilter(FilterDeck, "WHERE (Qty > 2) AND " + PF, "", 0, st);
    // The same text that ticks the Qty row for an inventory is passed over for a deck.
    EXPECT_FALSE(deck.Quantity[0].Checked);
}

TEST_F(FilterReadBack, ValuesOfOneGroupAreNotTakenForAnother)
{
    // An edition coded "B" next to the colour black, a language coded "F"
    // next to the foil print format.
    EditionInfo b;
    b.Name = "Bee";
    b.Abbr = "B";
    // The new edition goes in at the old count, which then grows by one. This must come before
    // fullChoice, and the edition list below needs four entries instead of three.
    st.EditionDefs[static_cast<size_t>(st.EditionCount++)] = b;
    FilterDialogState d = fullChoice(st);
    d.EditionsList = {true, false, false, false};
    d.ColorBox = {true, false, false, false, false, false, false, false};
    d.PFBox = {true, false};
    d.LangList = {true, false, false};
    const QString filter = BuildSelectFilter(d, FilterDeck, st);
    // Only one edition is ticked, so a colour code mistaken for an edition would show up as an
    // extra ticked box.
    EXPECT_EQ(ReadBackFilter(FilterDeck, filter, "", 0, st), d) << filter.toStdString();
}

TEST_F(FilterReadBack, TradeListFlags)
{
    // The filter has no quantity condition, so the flag value 2 alone decides that row 2 is ticked
    // and the others are not.
    const auto d = ReadBackFilter(TradeList, "WHERE " + PF, "", 2, st);
    EXPECT_FALSE(d.Quantity[0].Checked);
    EXPECT_FALSE(d.Quantity[1].Checked);
    EXPECT_TRUE(d.Quantity[2].Checked);
    EXPECT_EQ(FilterDialogCaption(TradeList), "Choose Tradelist Edition & Sort order");
    EXPECT_EQ(FilterDialogCaption(FilterDeck), "Card Filter");
    EXPECT_FALSE(SpellTypeListEnabled(TradeList));
    EXPECT_FALSE(LanguageListEnabled(TradeList));
}

TEST_F(FilterReadBack, SortLists)
{
    QStringList twenty;
    QString stored;
    for (int i = 0; i < 20; ++i) {
        twenty << QStringLiteral("F%1").arg(i);
        stored += (i ? ", [F" : "[F") + QString::number(i) + "]";
    }
    const auto d = ReadBackFilter(FilterInventory, "", stored, 0, st);
    // A longer stored list is cut from the end: an inventory keeps the first 17 of the 20 fields,
    // a language file the first 10.
    EXPECT_EQ(d.SortList, twenty.mid(0, 17));
    EXPECT_EQ(ReadBackFilter(FilterLanguage, "", stored, 0, st).SortList.size(), 10);

    // Brackets are optional and spaces around the commas are dropped, while the slash in P/T stays
    // part of the name.
    EXPECT_EQ(SplitSortOrder("[Name], [P/T],[Edition] , Qty", 17), (QStringList{"Name", "P/T", "Edition", "Qty"}));
    EXPECT_TRUE(SplitSortOrder("", 17).isEmpty());

    const QStringList columns{"Name", "Edition", "Qty", "Text", "Flavor", "Buy"};
    // The default order leaves out the Text and Flavor columns and keeps the rest in column order.
    // A language file gets Name alone, as does a kind with no columns.
    EXPECT_EQ(DefaultSortOrder(FilterInventory, columns), "[Name], [Edition], [Qty], [Buy]");
    EXPECT_EQ(DefaultSortOrder(FilterLanguage, columns), "[Name]");
    EXPECT_EQ(DefaultSortOrder(FilterMaster, {}), "[Name]");
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QStringLiteral("C%1").arg(i);
    // The split limit of 30 is above the 20 columns, so the sizes 19 and 18 come from
    // DefaultSortOrder's own caps.
    EXPECT_EQ(SplitSortOrder(DefaultSortOrder(FilterDeck, many), 30).size(), 19);
    EXPECT_EQ(SplitSortOrder(DefaultSortOrder(FilterMaster, many), 30).size(), 18);

    FilterDialogState r = fullChoice(st);
    ResetFilterDialog(r, FilterInventory, st);
    EXPECT_EQ(r.SortList.size(), 16);
    ResetFilterDialog(r, TradeList, st);
    EXPECT_EQ(r.SortList.at(3), "qty");
}

TEST_F(FilterReadBack, QuickEditionChoicesAreLegalityBitTests)
{
    // One state goes through all the options, so each choice must replace the list, not add to it.
    // Options 1 and 4 give the same list here, as do 2 and 5, which is why the option itself is
    // checked too.
    FilterDialogState d = fullChoice(st);
    const std::vector<std::pair<int16_t, std::vector<bool>>> choices{
        {0, {false, false, false}}, {1, {false, true, false}}, {2, {true, true, true}},
        {3, {true, true, false}},   {4, {false, true, false}}, {5, {true, true, true}}};
    for (const auto& [option, expected] : choices) {
        ApplyQuickEditionChoice(d, option, st);
        EXPECT_EQ(d.EditionsList, expected) << option;
        EXPECT_EQ(d.EditionQuickChoice, option);
    }
}

TEST_F(FilterReadBack, ButtonCaptionsCycle)
{
    EXPECT_EQ(NextQtyOperator("<"), "=");
    EXPECT_EQ(NextQtyOperator("="), ">");
    EXPECT_EQ(NextQtyOperator(">"), "<");
    EXPECT_EQ(NextAndOrWord("and"), "or");
    EXPECT_EQ(NextAndOrWord("or"), "and");
    // An empty caption counts as not yet set and moves to "and".
    EXPECT_EQ(NextAndOrWord(""), "and");
}

TEST_F(FilterReadBack, SavedQueryFiltersReadAsFarAsTheirMarkers)
{
    // A filter from a saved query: one top-level clause, read by its markers.
    const auto d = ReadBackFilter(FilterMaster,
                                  "WHERE\r\n[Edition] = 'MI' and [Type] Like \"Instant*\" and [Rarity] = \"U\"", "", 0, st);
    EXPECT_EQ(d.EditionsList, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(d.SpellType[1]);
    EXPECT_FALSE(d.SpellType[0]);
    EXPECT_EQ(d.RarityBox, (std::array<bool, 3>{false, true, false}));
    // The query says nothing about colour, so that group keeps its full choice instead of being
    // cleared.
    EXPECT_EQ(d.ColorBox, fullChoice(st).ColorBox);
}

} // namespace
