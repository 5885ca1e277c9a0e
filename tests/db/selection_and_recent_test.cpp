#include "app/settings_file.h"
#include "db/database_kind.h"
#include "db/db_test_util.h"
#include "db/record_selection_sql.h"
#include "db/recent_files.h"
#include "platform/text/vb_error.h"
#include "support/test_support.h"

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

TEST(RecordSelectionSql, SortEntriesNameFieldsOrAreRefused)
{
    const QStringList fields{"Name", "Edition", "P/T", "Qty"};
    EXPECT_EQ(CheckedSortOrder("", fields), "");
    EXPECT_EQ(CheckedSortOrder("[name], Edition ,[P/T] DESC, qty asc", fields), "[Name], [Edition], [P/T] DESC, [Qty] ASC");
    const char* refused[] = {
        "[Name] LIMIT 0 --",
        "[Name] LIMIT 0 --]",
        "[Name], [Edition], (SELECT count(*) FROM sqlite_master) --]",
        "[Name], [Nope]",
        "[Name]]",
        "[Na]me]",
        "Name; DROP TABLE Cards",
        "[Name],",
    };
    for (const char* sort : refused) {
        int number = 0;
        try {
            CheckedSortOrder(QString::fromUtf8(sort), fields);
        } catch (const VbError& e) {
            number = e.number();
        }
        EXPECT_EQ(number, vberr::SyntaxInExpression) << sort;
    }
}

TEST(RecordSelectionSql, CountStrings)
{
    EXPECT_EQ(CountCardsSql(DatabaseKind::Deck, "", ""), "SELECT Sum(Qty) AS [CardCount] FROM Cards ");
    EXPECT_EQ(CountCardsSql(DatabaseKind::Inventory, "WHERE [Buy] > 0", ""), "SELECT Sum(Qty) AS [CardCount] FROM Cards WHERE [Buy] > 0");
    EXPECT_EQ(CountCardsSql(DatabaseKind::Master, "", "[Color] = 'R'"), "SELECT Count(*) AS [CardCount] FROM Cards  WHERE [Color] = 'R'");
    EXPECT_EQ(CountCardsSql(DatabaseKind::Language, "WHERE [German] Is Null", "[Name] > 'M'"),
              "SELECT Count(*) AS [CardCount] FROM Cards WHERE [German] Is Null AND ([Name] > 'M')");
    // Any record source of a grid: a table by name, or a SELECT counted as a sub-query.
    EXPECT_EQ(CountRecordSourceSql(DatabaseKind::Deck, " Cards "), "SELECT Sum(Qty) AS [CardCount] FROM (SELECT * FROM [Cards])");
    EXPECT_EQ(CountRecordSourceSql(DatabaseKind::Master, "select * from Cards WHERE [Color] = 'R' ORDER BY [Name]"),
              "SELECT Count(*) AS [CardCount] FROM (select * from Cards WHERE [Color] = 'R' ORDER BY [Name])");
}

TEST(DatabaseKinds, FieldCountsAndCaptions)
{
    const int kinds[] = {-1, 0, 1, 2, 3, 4, 5};
    const int counts[] = {0, 0, 18, 17, 17, 10, 0};
    for (size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(GetFieldCount(KindFromNumber(kinds[i])), counts[i]) << kinds[i];
    EXPECT_EQ(KindCaptionPrefix(DatabaseKind::Deck), "Deck  -  ");
    EXPECT_EQ(KindCaptionPrefix(DatabaseKind::Inventory), "Inventory  -  ");
    EXPECT_EQ(KindCaptionPrefix(DatabaseKind::Master), "Master Database  -  ");
    EXPECT_EQ(KindCaptionPrefix(DatabaseKind::Language), "Languages -  ");
}

namespace {

std::vector<QString> paths(const RecentFilePaths& l) { return std::vector<QString>(l.begin() + 1, l.end()); }

} // namespace

TEST(RecentFiles, SixFilesKeepTheLastFiveNewestFirst)
{
    qvtest::TempDir dir;
    RecentFilePaths list;
    const QString master = dir.file("master.mdb");
    for (int i = 1; i <= 6; ++i)
        AddRecentFile(list, dir.file(QStringLiteral("f%1.mdb").arg(i)), master);
    EXPECT_EQ(paths(list), (std::vector<QString>{dir.file("f6.mdb"), dir.file("f5.mdb"), dir.file("f4.mdb"),
                                                 dir.file("f3.mdb"), dir.file("f2.mdb")}));
    EXPECT_EQ(RecentFileCaption(1, list[1]), "&1  " + dir.file("f6.mdb"));
}

TEST(RecentFiles, ListedFileMovesUpKeepingItsSpelling)
{
    qvtest::TempDir dir;
    RecentFilePaths list;
    const QString master = dir.file("master.mdb");
    for (const char* p : {"e.mdb", "d.mdb", "c.mdb", "b.mdb", "a.mdb"})
        AddRecentFile(list, dir.file(QString::fromUtf8(p)), master);
    // The same file written another way is the same entry, and keeps the text it was listed with.
    AddRecentFile(list, dir.path() + "/./sub/../c.mdb", master);
    EXPECT_EQ(paths(list), (std::vector<QString>{dir.file("c.mdb"), dir.file("a.mdb"), dir.file("b.mdb"),
                                                 dir.file("d.mdb"), dir.file("e.mdb")}));

    // The master list is never listed, however its path is written.
    AddRecentFile(list, dir.path() + "/./master.mdb", master);
    EXPECT_EQ(list[1], dir.file("c.mdb"));

    // File names are case-sensitive here: another letter case is another file.
    AddRecentFile(list, dir.file("C.mdb"), master);
    EXPECT_EQ(list[1], dir.file("C.mdb"));
    EXPECT_EQ(list[2], dir.file("c.mdb"));
}

TEST(RecentFiles, FirstEntryGoesOnTopOfAnEmptyList)
{
    RecentFilePaths list;
    AddRecentFile(list, QStringLiteral("/d/one.mdb"), QString());
    EXPECT_EQ(list[1], "/d/one.mdb");
    EXPECT_EQ(list[2], QString());
}
