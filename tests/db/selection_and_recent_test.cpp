#include "db/database_kind.h"
#include "db/db_test_util.h"
#include "db/record_selection_sql.h"
#include "db/recent_files.h"

#include <gtest/gtest.h>

TEST(RecordSelectionSql, SelectStrings)
{
    struct Case {
        const char* filter;
        const char* sort;
        const char* condition;
        const char* want;
    };
    const Case cases[] = {
        {"", "", "", "SELECT * FROM Cards "},
        {"", "[Name]", "", "SELECT * FROM Cards  ORDER BY [Name]"},
        {"WHERE [Qty] > 1", "", "", "SELECT * FROM Cards WHERE [Qty] > 1"},
        {"WHERE [Qty] > 1", "[Name], [Edition]", "[Sideboard] > 0",
         "SELECT * FROM Cards WHERE [Qty] > 1 AND ([Sideboard] > 0) ORDER BY [Name], [Edition]"},
        {"", "", "[Name] LIKE 'a*' OR [Qty] = 1", "SELECT * FROM Cards WHERE [Name] LIKE 'a*' OR [Qty] = 1"},
        {"", "[Name]", "[Qty] = 1", "SELECT * FROM Cards WHERE [Qty] = 1 ORDER BY [Name]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectRecordsSql(QString::fromUtf8(c.filter), QString::fromUtf8(c.sort), QString::fromUtf8(c.condition)),
                  QString::fromUtf8(c.want));
}

TEST(RecordSelectionSql, CountStrings)
{
    EXPECT_EQ(CountCardsSql(Deck, "", ""), "SELECT Sum(Qty) AS [CardCount] FROM Cards ");
    EXPECT_EQ(CountCardsSql(Inventory, "WHERE [Buy] > 0", ""), "SELECT Sum(Qty) AS [CardCount] FROM Cards WHERE [Buy] > 0");
    EXPECT_EQ(CountCardsSql(Master, "", "[Color] = 'R'"), "SELECT Count(*) AS [CardCount] FROM Cards  WHERE [Color] = 'R'");
    EXPECT_EQ(CountCardsSql(Language, "WHERE [German] Is Null", "[Name] > 'M'"),
              "SELECT Count(*) AS [CardCount] FROM Cards WHERE [German] Is Null AND ([Name] > 'M')");
}

TEST(DatabaseKinds, FieldCountsAndCaptions)
{
    const int kinds[] = {-1, 0, 1, 2, 3, 4, 5};
    const int counts[] = {0, 0, 18, 17, 17, 10, 0};
    for (size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(GetFieldCount(kinds[i]), counts[i]) << kinds[i];
    EXPECT_EQ(KindCaptionPrefix(Deck), "Deck  -  ");
    EXPECT_EQ(KindCaptionPrefix(Inventory), "Inventory  -  ");
    EXPECT_EQ(KindCaptionPrefix(Master), "Master Database  -  ");
    EXPECT_EQ(KindCaptionPrefix(Language), "Languages -  ");
}

namespace {

std::vector<QString> paths(const RecentFileList& l)
{
    std::vector<QString> out;
    for (int i = 1; i <= 5; ++i)
        out.push_back(l.path(i));
    return out;
}

} // namespace

TEST(RecentFiles, SixFilesKeepTheLastFiveNewestFirst)
{
    RecentFileList list;
    for (int i = 1; i <= 6; ++i)
        AddRecentFile(list, QStringLiteral("/d/f%1.mdb").arg(i), QStringLiteral("/d/master.mdb"));
    EXPECT_EQ(paths(list), (std::vector<QString>{"/d/f6.mdb", "/d/f5.mdb", "/d/f4.mdb", "/d/f3.mdb", "/d/f2.mdb"}));
    EXPECT_EQ(list.Caption[1], "&1  /d/f6.mdb");
    EXPECT_EQ(list.Caption[5], "&5  /d/f2.mdb");
    for (bool v : list.Visible)
        EXPECT_TRUE(v);
}

TEST(RecentFiles, KnownPathMovesUpKeepingItsCase)
{
    RecentFileList list;
    for (const char* p : {"/d/e.mdb", "/d/d.mdb", "/d/C.mdb", "/d/b.mdb", "/d/a.mdb"})
        AddRecentFile(list, QString::fromUtf8(p), QStringLiteral("/d/master.mdb"));
    AddRecentFile(list, QStringLiteral("/D/c.MDB"), QStringLiteral("/d/master.mdb"));
    EXPECT_EQ(paths(list), (std::vector<QString>{"/d/C.mdb", "/d/a.mdb", "/d/b.mdb", "/d/d.mdb", "/d/e.mdb"}));
    EXPECT_EQ(list.Caption[3], "&3  /d/b.mdb");

    // The master list is never listed, in any letter case.
    AddRecentFile(list, QStringLiteral("/D/MASTER.mdb"), QStringLiteral("/d/master.mdb"));
    EXPECT_EQ(list.path(1), "/d/C.mdb");
}

TEST(RecentFiles, FirstEntryShowsTheSeparator)
{
    RecentFileList list;
    AddRecentFile(list, QStringLiteral("/d/one.mdb"), QString());
    EXPECT_TRUE(list.Visible[0]);
    EXPECT_TRUE(list.Visible[1]);
    EXPECT_FALSE(list.Visible[2]);
    EXPECT_EQ(list.Caption[2], QString());
}
