/*
 * Checks the text of search criteria: Find joins the ticked fields into one string and matches it
 * with Like, while the prefix search matches the start of a single column. The database kind
 * decides which of the ten boxes count and which fields they add, and the same rule masks the
 * remembered ticks when the dialog opens. Most expectations compare whole strings, so spacing and
 * parentheses matter as much as the terms.
 */
#include "search/find_criteria.h"
#include "search/prefix_search.h"

#include "platform/dao/jet_sql.h"

#include <gtest/gtest.h>

namespace {

using Checks = std::array<int16_t, FindFieldCount>;

// Boxes not listed stay 0 through the value initialisation. Numbers must be below FindFieldCount,
// since the index is not checked.
Checks only(std::initializer_list<int> boxes)
{
    Checks c{};
    for (int b : boxes)
        c[static_cast<size_t>(b)] = 1;
    return c;
}

TEST(FindCriteria, TermsAndBoxesPerKind)
{
    struct Case {
        DatabaseKind kind;
        // Position i belongs to box i. For a deck, "1110011110" enables boxes 0 to 2 and 5 to 8,
        // which give the seven terms beside it. Boxes and terms need not pair up: a master file
        // has eight enabled boxes but nine terms.
        const char* enabled; // one digit per box
        QString allTerms;    // every enabled box checked, text "x"
    };
    const std::vector<Case> cases{
        {DatabaseKind::Deck, "1110011110", "([Name] & [Type] & [Text] & [Tourney]& [LangName] & [P/T] & [Cost] & ' ' Like '*x*')"},
        {DatabaseKind::Inventory, "1101011000", "([Name] & [Type] & [Artist] & [Misc] & [LangName] & ' ' Like '*x*')"},
        {DatabaseKind::Master, "1111110110",
         "([Name] & [Type] & [Text] & [Artist] & [Flavor] & [Misc] & [Tourney] & [P/T] & [Cost] & ' ' Like '*x*')"},
        {DatabaseKind::Language, "1111111111",
         "([Name] & [German] & [French] & [Italian] & [Spanish] & [Portuguese] & [Chinese] & [Japanese] & "
         "[Korean] & [Note] & ' ' Like '*x*')"},
    };
    for (const auto& c : cases) {
        const auto boxes = FindFieldBoxes(c.kind);
        for (int i = 0; i < FindFieldCount; ++i)
            EXPECT_EQ(boxes[static_cast<size_t>(i)].Enabled, c.enabled[i] == '1') << KindNumber(c.kind) << " box " << i;
        Checks all;
        all.fill(1);
        // Disabled boxes are ticked here too, and must add no term.
        EXPECT_EQ(BuildFindCriteria(c.kind, all, "x", "", "AND"), c.allTerms) << KindNumber(c.kind);
    }
    EXPECT_EQ(FindFieldBoxes(DatabaseKind::Language)[9].Caption, "Note");
    EXPECT_EQ(FindFieldBoxes(DatabaseKind::None)[9].Caption, "Color");
    EXPECT_TRUE(FindFieldBoxes(DatabaseKind::None)[9].Enabled);
    // The tenth box alone starts a search of a language file.
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Language, only({9}), "abc", "", "AND"), "([Note] & ' ' Like '*abc*')");
    // Box 9 is disabled for a deck, so ticking it alone leaves no field and the criteria come back
    // empty.
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Deck, only({9}), "abc", "", "AND"), "");
}

TEST(FindCriteria, TextForms)
{
    const Checks nt = only({0, 1});
    const QString L = "([Name] & [Type] & ' '";
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Master, nt, " elf ", "", "AND"), L + " Like '*elf*')");
    // A lone second text gives the same criteria as a lone first one, and the joining word is not
    // used.
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Master, nt, "", "elf", "AND"), L + " Like '*elf*')");
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Master, nt, "elf", "Does not tap", "OR"),
              "(" + L + " Like '*elf*') OR " + L + " Like '*Does not tap*'))");
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Master, nt, "elf", "orc", "AND"), "(" + L + " Like '*elf*') AND " + L + " Like '*orc*'))");
    // Blank text is matched without asterisks. The joined fields equal a single space only when
    // they are all empty, so this finds rows with nothing in the ticked fields.
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Master, nt, "  ", "", "AND"), L + " Like ' ')");
    // A quote reaches the criteria only inside its literal; wildcards stay.
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Master, only({0}), "O'Brien* ?#", "", "AND"), "([Name] & ' ' Like '*O''Brien* ?#*')");
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Master, only({0}), "x') OR (1=1", "", "AND"), "([Name] & ' ' Like '*x'') OR (1=1*')");
    // A pasted "[" obeys the rule of typed text: it is no character class.
    const QString pasted = BuildFindCriteria(DatabaseKind::Master, only({0}), "[a-c]olt", "", "AND");
    EXPECT_EQ(pasted, "([Name] & ' ' Like '*[[]a-c]olt*')");
    // The trailing space in the subject stands for the ' ' that the criteria append to the joined
    // fields.
    EXPECT_TRUE(JetLike("*[[]a-c]olt*", "[a-c]olt "));
    EXPECT_FALSE(JetLike("*[[]a-c]olt*", "Bolt "));
    // Nothing checked: nothing to search.
    EXPECT_EQ(BuildFindCriteria(DatabaseKind::Master, Checks{}, "elf", "", "AND"), "");
    // Boxes 2, 4 and 7 are all disabled for an inventory, so their ticks do not count as a field
    // to search.
    EXPECT_FALSE(AnyFindFieldChecked(DatabaseKind::Inventory, only({2, 4, 7})));
}

TEST(FindCriteria, StateIsRememberedByBoxPosition)
{
    FindStateType s;
    EXPECT_EQ(s.FieldChecks, (Checks{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.AndOr, "AND");
    // Text is disabled for inventories and shows unchecked there.
    EXPECT_EQ(FindDialogChecks(s, DatabaseKind::Inventory), (Checks{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    Checks all;
    all.fill(1);
    s.FieldChecks = all;
    EXPECT_EQ(FindDialogChecks(s, DatabaseKind::Deck), (Checks{1, 1, 1, 0, 0, 1, 1, 1, 1, 0}));

    const QString longText(70, QLatin1Char('a'));
    StoreFindState(s, only({0}), longText, " b ", "OR");
    // The 70 characters are cut to 60 on storing. Outer spaces are kept, as trimming happens only
    // when the criteria are built.
    EXPECT_EQ(s.Text1.size(), 60);
    EXPECT_EQ(s.Text2, " b ");
    EXPECT_EQ(s.AndOr, "OR");
    EXPECT_EQ(NextFindAndOr("AND"), "OR");
    EXPECT_EQ(NextFindAndOr("OR"), "AND");
    EXPECT_TRUE(FindKeyRefused('\''));
    EXPECT_TRUE(FindKeyRefused('['));
    EXPECT_TRUE(FindKeyRefused('"'));
    EXPECT_FALSE(FindKeyRefused('*'));
    EXPECT_EQ(FindSuggestions().size(), 51);
    EXPECT_EQ(FindSuggestions().at(16), "-");
    EXPECT_EQ(FindSuggestions().last(), "Mountain");
}

TEST(PrefixSearch, CriteriaEscapeTheText)
{
    EXPECT_EQ(BuildPrefixSearchCriteria("Name", "  Ser  "), "[Name] LIKE \"Ser*\"");
    EXPECT_EQ(BuildPrefixSearchCriteria("P/T", "1/1"), "[P/T] LIKE \"1/1*\"");
    // Unlike Find, the prefix search takes typed wildcards literally by bracketing each one. Only
    // the asterisk added at the end still acts as a wildcard.
    EXPECT_EQ(BuildPrefixSearchCriteria("Name", "a*b?c#d[e"), "[Name] LIKE \"a[*]b[?]c[#]d[[]e*\"");
    EXPECT_EQ(BuildPrefixSearchCriteria("Name", "Say \"hi\""), "[Name] LIKE \"Say \"\"hi\"\"*\"");
    EXPECT_EQ(BuildPrefixSearchCriteria("Name", "   "), "");
    // A "]" would end the bracketed column name early, so such a field gives no criteria at all.
    EXPECT_EQ(BuildPrefixSearchCriteria("Na]me", "x"), "");
    EXPECT_EQ(PrefixSearchField(true, "Edition"), "Name");
    EXPECT_EQ(PrefixSearchField(false, "Edition"), "Edition");
}

} // namespace
