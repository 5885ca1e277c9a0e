#include "grid_fixture.h"

#include "platform/grid/grid_export.h"
#include "platform/text/vb_error.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using gridtest::BoundGrid;

TEST(DataControlRefresh, RefusedQueryRaisesAndDropsTheRows)
{
    BoundGrid g(5);
    ASSERT_EQ(g.grid->Rows(), 5);
    g.control.SetRecordSource("SELECT * FROM NoSuchTable");
    try {
        g.control.Refresh();
        FAIL() << "no error";
    } catch (const VbError& e) {
        EXPECT_NE(e.number(), 0);
        EXPECT_FALSE(e.description().isEmpty());
    }
    EXPECT_EQ(g.grid->Rows(), 0);
    EXPECT_TRUE(g.control.Database());  // the file stays open

    // An untrusted source must be one read-only SELECT.
    g.control.SetRecordSourceOptions(RecordsetOption::Untrusted);
    g.control.SetRecordSource("DELETE FROM Cards");
    EXPECT_THROW(g.control.Refresh(), VbError);
    EXPECT_EQ(g.stored("SELECT Count(*) FROM Cards").toInt(), 5);

    g.control.SetRecordSource("SELECT * FROM Cards WHERE Qty = 1");
    g.control.Refresh();
    EXPECT_EQ(g.grid->Rows(), 1);

    // A table name as the record source.
    g.control.SetRecordSourceOptions(RecordsetOption::None);
    g.control.SetRecordSource("Cards");
    g.control.Refresh();
    EXPECT_EQ(g.grid->Rows(), 5);
    EXPECT_EQ(g.grid->Cols(), 5);
}

TEST(DataControlRefresh, GridRefreshShowsRowsAddedThroughTheRecordset)
{
    BoundGrid g(3);
    g.grid->SetAllowAddNew(true);
    g.grid->MoveNext();
    // A handler adds a record through the data control's recordset.
    g.rs()->AddNew();
    g.rs()->SetValue("Name", "Added");
    g.rs()->Update();
    g.control.Database()->Execute("UPDATE Cards SET Qty = 42 WHERE Name = 'Card 00001'");
    g.grid->Refresh();
    EXPECT_EQ(g.grid->Rows(), 4);
    EXPECT_TRUE(g.model()->IsAddRow(4));
    EXPECT_EQ(g.model()->Text(3, 0), "Added");
    EXPECT_EQ(g.model()->Text(0, 2), "42");
    EXPECT_EQ(g.grid->Row(), 1);
}

TEST(DataControlRefresh, CloseEmptiesTheGrid)
{
    BoundGrid g(5);
    g.control.Close();
    EXPECT_EQ(g.grid->Rows(), 0);
    EXPECT_FALSE(g.control.Database());
    g.control.Refresh();  // opens the file again from its name
    EXPECT_EQ(g.grid->Rows(), 5);
}

TEST(DataGridWholeSet, ExportReadsTheStoreNotTheLoadedRows)
{
    BoundGrid g(4, "SELECT Name, Edition, Qty, [Value] FROM Cards");
    g.grid->Column(1).SetVisible(false);
    g.grid->Column(3).SetAlignment(ColumnAlignment::Right);
    g.grid->Column(3).SetDataType(ColumnType::Single);
    g.grid->Column(2).SetPosition(0);  // Qty Name (Edition) Value
    g.grid->SetCaption("My <deck>");
    // A change in the file after the rows were loaded reaches the export.
    g.control.Database()->Execute("UPDATE Cards SET Name = 'Fire & <Ice>' WHERE Name = 'Card 00002'");

    const QString txt = g.dir.file("out.txt");
    g.grid->ExportRows(GridExport::TypeText, 0x147, txt);
    EXPECT_EQ(QString::fromUtf8(qvtest::readFile(txt)),
              "Qty\tName\tValue\r\n"
              "1\tCard 00001\t0.01\r\n"
              "2\tFire & <Ice>\t0.02\r\n"
              "3\tCard 00003\t0.03\r\n"
              "4\tCard 00004\t0.04\r\n");

    // Selected rows, in selection order; an existing file needs the overwrite flag.
    g.grid->SelBookmarkAdd(g.grid->RowBookmark(3));
    g.grid->SelBookmarkAdd(g.grid->RowBookmark(1));
    const QString tpl = g.dir.file("tpl.htm");
    qvtest::writeFile(tpl, "{{html}}{{h1}}__CAPTION__{{/h1}}\r\n__ROWS__{{/html}}");
    const QString html = g.dir.file("out.htm");
    g.grid->ExportRows(GridExport::TypeHtml, 0x142, html, tpl);
    EXPECT_EQ(QString::fromUtf8(qvtest::readFile(html)),
              "{{html}}{{h1}}My &lt;deck&gt;{{/h1}}\r\n"
              "<table border=\"1\">\r\n"
              "<tr><td>Qty</td><td>Name</td><td>Value</td></tr>\r\n"
              "<tr><td>4</td><td>Card 00004</td><td align=\"right\">0.04</td></tr>\r\n"
              "<tr><td>2</td><td>Fire &amp; &lt;Ice&gt;</td><td align=\"right\">0.02</td></tr>\r\n"
              "</table>\r\n"
              "{{/html}}");

    auto errorOf = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const VbError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(errorOf([&] { g.grid->ExportRows(GridExport::TypeText, 0x047, txt); }), 58);
    EXPECT_EQ(errorOf([&] { g.grid->ExportRows(GridExport::TypeHtml, 0x147, html, g.dir.file("missing.htm")); }), 53);

    // Every row, read from the file.
    int n = 0;
    g.grid->ForEachRecord(false, [&](Bookmark, const QVariantList& values) {
        ++n;
        return values.size() == 4;
    });
    EXPECT_EQ(n, 4);
}

TEST(DataControlRefresh, DatabaseClosedUnderTheGridIsSurvivedAndReopened)
{
    BoundGrid g(300);
    g.control.Database()->Close();  // as the slot code does before a tool rewrites the file
    g.grid->MoveLast();
    g.paint();  // rows that can no longer be read show empty
    EXPECT_EQ(g.model()->Text(299, 0), "");
    g.grid->Reset();
    EXPECT_EQ(g.grid->Rows(), 0);
    g.grid->SetDataMode(DataGrid::DataMode::Bound);
    g.control.Refresh();  // opens the file again
    EXPECT_EQ(g.grid->Rows(), 300);
    EXPECT_EQ(g.model()->Text(299, 0), "Card 00300");
}
