/*
 * Checks how the text of a saved query is taken apart into a filter and a sort list. The table
 * cases run SplitSavedQuery on whole queries and compare both results as exact strings, so blanks
 * and letter case count. The second test looks at the separate keys and at column lists without
 * Name.
 */
#include "search/saved_query_split.h"

#include <gtest/gtest.h>

namespace {

// Text and Flavor are here to be left out: no expected sort list holds them, while the other four
// are appended in this order.
const QStringList Columns{"Name", "Edition", "Text", "Value", "Flavor", "Qty"};

TEST(SavedQuerySplit, Cases)
{
    struct Case {
        const char* what;
        QString query;
        QString filter;
        QString sort;
    };
    // Keys come out with a capital first letter and the rest in lower case, hence [Name where x].
    // In "[Value]" the bracket is the first character, which leaves [value]; that differs from the
    // column Value, so Value is appended too.
    const std::vector<Case> cases{
        {"no ORDER BY", "SELECT * FROM Cards WHERE [Qty] > 1", "WHERE [Qty] > 1",
         "[Name], [Edition], [Value], [Qty]"},
        {"empty text", "", "", "[Name], [Edition], [Value], [Qty]"},
        {"no WHERE", "SELECT * FROM Cards ORDER BY Edition", "", "[Edition], [Name], [Value], [Qty]"},
        {"WHERE only after ORDER BY", "SELECT * FROM Cards ORDER BY Name WHERE x", "",
         "[Name where x], [Name], [Edition], [Value], [Qty]"},
        {"lower case, desc in capitals", "select * from cards where qty > 0 order by value DESC, name",
         "where qty > 0 ", "[Value], [Name], [Edition], [Qty]"},
        {"asc in any case", "SELECT * FROM Cards ORDER BY Qty AsC", "", "[Qty], [Name], [Edition], [Value]"},
        {"bracketed key", "SELECT * FROM Cards ORDER BY [Value]", "", "[value], [Name], [Edition], [Value], [Qty]"},
        {"four keys", "SELECT * FROM Cards WHERE [Qty]>0 ORDER BY Qty, Value, Edition, Name", "WHERE [Qty]>0 ",
         "[Qty], [Value], [Edition], [Name]"},
        {"line break after the keys", "SELECT * FROM Cards\r\nWHERE [Qty] > 0\r\nORDER BY Value, Qty\r\n",
         "WHERE [Qty] > 0\r\n", "[Value], [Qty], [Name], [Edition]"},
        {"keys with blanks", "SELECT * FROM Cards ORDER BY   edition ,  qty  ", "", "[Edition], [Qty], [Name], [Value]"},
    };
    for (const auto& c : cases) {
        const SavedQuerySplit s = SplitSavedQuery(c.query, Columns);
        EXPECT_EQ(s.SelectFilter, c.filter) << c.what;
        EXPECT_EQ(s.SortOrder, c.sort) << c.what;
    }
}

TEST(SavedQuerySplit, KeysAndColumnsExactly)
{
    const auto s = SplitSavedQuery("SELECT * FROM Cards ORDER BY Value desc, [name] , qty asc", Columns);
    EXPECT_EQ(s.Keys, (std::array<QString, 3>{"Value", "name", "Qty"}));
    // "name" in lower case differs from the column Name, which is appended again.
    EXPECT_EQ(s.SortOrder, "[Value], [name], [Qty], [Name], [Edition]");
    // Text and Flavor are never appended, also without any key.
    EXPECT_EQ(SplitSavedQuery("", {"Text", "Flavor"}).SortOrder, "[Name]");
    EXPECT_EQ(SplitSavedQuery("", {}).SortOrder, "[Name]");
}

} // namespace
