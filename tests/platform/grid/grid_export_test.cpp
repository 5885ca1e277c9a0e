/*
 * Pins the exact text an export is built from: tab-separated lines, escaped HTML cells and rows,
 * and the two halves of a template. The functions get literal input, so no grid or file is needed.
 */
#include "platform/grid/grid_export.h"

#include <gtest/gtest.h>

using namespace GridExport;

TEST(GridExportFormat, TextLineJoinsCellsByTabAndKeepsOneLinePerRow)
{
    // The empty last cell still leaves its TAB before the line end, so each row keeps its number
    // of columns.
    EXPECT_EQ(TextLine({"Shivan Dragon", "4", ""}), "Shivan Dragon\t4\t\r\n");
    // A cell's own TAB or line break would split the record.
    EXPECT_EQ(TextLine({"a\tb", "line 1\r\nline 2"}), "a b\tline 1  line 2\r\n");
    EXPECT_EQ(TextLine({}), "\r\n");
}

TEST(GridExportFormat, HtmlCellsCannotCarryMarkup)
{
    // Braces are escaped like angle brackets, so a cell cannot form a {{...}} mark. An empty cell
    // becomes a non-breaking space.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "&nbsp;"},
        {"Plain", "Plain"},
        {"{T}: Add <G> & more", "&#123;T&#125;: Add &lt;G&gt; &amp; more"},
        {"</td><script>", "&lt;/td&gt;&lt;script&gt;"},
        {"{{b}}bold{{/b}}", "&#123;&#123;b&#125;&#125;bold&#123;&#123;/b&#125;&#125;"},
        {"two\r\nlines", "two lines"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlEscape(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(GridExportFormat, HtmlRowsAlignRightWhereAsked)
{
    EXPECT_EQ(HtmlRow({"Bolt", "0.25"}, {false, true}), "<tr><td>Bolt</td><td align=\"right\">0.25</td></tr>\r\n");
    // Without a list of alignments, cells get no align attribute.
    EXPECT_EQ(HtmlRow({"x"}), "<tr><td>x</td></tr>\r\n");
    EXPECT_EQ(HtmlTableStart(), "<table border=\"1\">\r\n");
    EXPECT_EQ(HtmlTableEnd(), "</table>\r\n");
}

TEST(GridExportFormat, TemplateSplitsAtRowsPlaceholder)
{
    // The caption is escaped; the template's own marks pass unchanged.
    const TemplateParts p = SplitTemplate("{{html}}<h1>__CAPTION__</h1>__ROWS__{{/html}}", "A & B");
    EXPECT_EQ(p.before, "{{html}}<h1>A &amp; B</h1>");
    EXPECT_EQ(p.after, "{{/html}}");

    // Without a placeholder the rows go at the end.
    const TemplateParts q = SplitTemplate("head only", "x");
    EXPECT_EQ(q.before, "head only");
    EXPECT_EQ(q.after, "");
}
