/*
 * Pins down how a list is saved under another type: the file name that results, the HTML made from
 * a template page, the decoding of template bytes, and the export to an Access database. The first
 * three call functions on literal input and compare results. The last hands the exporter a
 * callback that delivers the rows, then reads the written file back; a failure there comes back in
 * the RowsOutcome while env.Ui stays silent.
 */
#include "maintenance/maintenance_fixture.h"
#include "maintenance/save_as.h"
#include "platform/grid/grid_export.h"

#include <QFile>
#include <gtest/gtest.h>

// An extension is swapped only when it does not fit the type already, so .html and .HTM both
// survive SaveAsHtml. A dot counts only inside the last path part and not at its start:
// my.folder/cardlist and .profile have no extension and stay whole.
TEST(SaveAs, FileNameFollowsTheType)
{
    struct Case {
        const char* Before;
        int Type;
        const char* After;
    };
    const Case cases[] = {
        {"/home/u/cardlist.htm", SaveAsText, "/home/u/cardlist.txt"},
        {"/home/u/cardlist.txt", SaveAsDatabase, "/home/u/cardlist.mdb"},
        {"/home/u/cardlist.mdb", SaveAsHtml, "/home/u/cardlist.htm"},
        {"/home/u/cardlist.html", SaveAsHtml, "/home/u/cardlist.html"},
        {"/home/u/cardlist.HTM", SaveAsHtml, "/home/u/cardlist.HTM"},
        {"/home/u/my.folder/cardlist", SaveAsText, "/home/u/my.folder/cardlist"},
        {"C:\\my.folder\\cardlist", SaveAsText, "C:\\my.folder\\cardlist"},
        {".profile", SaveAsText, ".profile"},
        {"cardlist", SaveAsText, "cardlist"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveAsFileName(c.Before, c.Type), QString(c.After)) << c.Before;
}

// The post-processing table, over a page made the way the grid's export
// makes it: the template's own tags in braces become tags, the kept table,
// row, cell and font tags stay, and hostile cell text stays text.
TEST(SaveAs, TemplateMarkupKeepsCellTextAsText)
{
    using namespace GridExport;
    const QString templ = "{{b}}Cards{{/b}} of __DATE__ <i>plain</i>\r\n" + RowsPlaceholder + "\r\nEnd.  Bye";
    // The date goes in before the split, so only the template's own __DATE__ is replaced, month
    // first; the cell holding __DATE__ joins the page later and keeps its text.
    const TemplateParts parts = SplitTemplate(TemplateWithDate(templ, QDate(2026, 3, 7)), QString());
    // The two flags cover the first two of seven cells: Fire & Ice is aligned right, and cells
    // past the end of the list get no alignment.
    const QString page = parts.before + HtmlTableStart() +
                         HtmlRow({"<script>alert(1)</script>", "Fire & Ice", "say \"hi\">", "{{b}}x{{/b}}",
                                  "a &amp; b", "{R}{G}", "__DATE__"},
                                 {false, true}) +
                         HtmlTableEnd() + "<FONT size=\"2\">x</font>" + parts.after;
    const QString out = ApplyTemplateMarkup(page);

    EXPECT_TRUE(out.startsWith("<b>Cards</b> of 03-07-2026 &lt;i&gt;plain</i&gt;\r\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("<table border=\"1\">\r\n<tr><td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"
                             "<td align=\"right\">Fire &amp; Ice</td><td>say \"hi\"&gt;</td>"
                             "<td>&#123;&#123;b&#125;&#125;x&#123;&#123;/b&#125;&#125;</td>"
                             "<td>a &amp;amp; b</td><td>&#123;R&#125;&#123;G&#125;</td><td>__DATE__</td></tr>\r\n</table>"))
        << out.toStdString();
    EXPECT_TRUE(out.contains("<font size=\"2\">x</font>")) << out.toStdString();
    // The two spaces in the template become a line break.
    EXPECT_TRUE(out.endsWith("End.<BR>Bye"));
    EXPECT_FALSE(out.contains("<script"));
    // Holds for the cell text too: its braces have become character references, or a {{b}} in a
    // card's text would turn into a tag.
    EXPECT_FALSE(out.contains("{{"));
}

TEST(SaveAs, TemplateTextReadsUtf8AndWindows1252)
{
    EXPECT_EQ(TemplateText(QByteArray("Jötun \xc3\xa9")), QString::fromUtf8("J\xc3\xb6tun \xc3\xa9"));
    // A 0xE9 followed by a space is not valid UTF-8, so the bytes are read as Windows-1252, where
    // 0x80 is the euro sign.
    EXPECT_EQ(TemplateText(QByteArray("caf\xe9 \x80")), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"));
}

// The database form: the rows in the order given, one empty Info row, the
// file put in place only when complete; a language grid is refused.
TEST(SaveAs, ExportToAccessDatabase)
{
    MaintEnv env;
    const QString target = env.file("out.mdb");
    qvtest::writeFile(target, "an older file the user agreed to replace");
    const QList<QVariantList> rows = {{3, "Shock"}, {1, "Bolt"}};
    // The exporter calls this with its own store function; a false from that ends the delivery.
    auto source = [&](const auto& store) {
        for (const QVariantList& r : rows)
            if (!store(r))
                return;
    };
    // Deck fields by name (the rest stay empty).
    EXPECT_EQ(ExportToAccessDatabase(NoQuestions(), DatabaseKind::Deck, target, {"Qty", "Name"}, source).Rows, 2);
    EXPECT_TRUE(env.Ui.Messages.empty());
    const auto stored = TransferEnv::rows(target);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].at("Name").toString(), "Shock");
    EXPECT_EQ(stored[1].at("Qty").toInt(), 1);
    EXPECT_EQ(MaintEnv::value(target, "SELECT Count(*) FROM Info WHERE Title = '' AND Comments = ''").toInt(), 1);
    EXPECT_EQ(env.files().filter(".tmp").size(), 0);

    RowsOutcome refused = ExportToAccessDatabase(NoQuestions(), DatabaseKind::Language, env.file("lang.mdb"), {"Qty", "Name"}, source);
    EXPECT_EQ(refused.Rows, -1);
    EXPECT_TRUE(refused.End.End == Outcome::Ending::Refused);
    EXPECT_EQ(refused.End.Reason, "Cannot create target database");
    EXPECT_EQ(refused.End.Style, msgstyle::Exclamation);
    EXPECT_FALSE(QFile::exists(env.file("lang.mdb")));

    // A failing row leaves the earlier file in place.
    env.Ui.Messages.clear();
    const QList<QVariantList> bad = {{"not a number", "Shock"}};
    // Ignores what store returns, so the exporter itself has to remember the failure.
    auto badSource = [&](const auto& store) { store(bad[0]); };
    const RowsOutcome failed = ExportToAccessDatabase(NoQuestions(), DatabaseKind::Deck, target, {"Qty", "Name"}, badSource);
    EXPECT_EQ(failed.Rows, -1);
    EXPECT_TRUE(failed.End.End == Outcome::Ending::Failed);
    EXPECT_EQ(failed.End.Style, msgstyle::Critical);
    EXPECT_TRUE(failed.End.Reason.startsWith("Export MDB Error\r"));
    EXPECT_TRUE(env.Ui.Messages.empty());
    // These are still the two rows of the first export.
    EXPECT_EQ(TransferEnv::rows(target).size(), 2u);
    EXPECT_EQ(env.files().filter(".tmp").size(), 0);
}
