#include "print/report_output.h"

#include "db/db_fixture.h"
#include "platform/print/recording_printer.h"
#include "platform/text/vb_error.h"

#include <gtest/gtest.h>

namespace {

using ItemKind = RecordingPrinter::Item::Kind;

int itemsOf(const RecordingPrinter& p, ItemKind kind) { return int(p.ItemsOf(kind).size()); }

} // namespace

// A path goes to the file whatever printer is given; the file is only
// opened by Open, which writes the title between blank lines after what the
// file held, and ends at Finish.
TEST(ReportOutput, AFileTakesTheTitleBetweenBlankLines)
{
    DbTestEnv env;
    const QString path = env.file("report.txt");
    qvtest::writeFile(path, "earlier\r\n");
    RecordingPrinter printer;
    ReportOutput out(&printer, path);
    EXPECT_TRUE(out.ToFile());
    EXPECT_EQ(out.Device(), nullptr);
    out.Open(QStringLiteral("Card Rulings"));
    out.File().WriteLine(QStringLiteral("Bolt"));
    EXPECT_TRUE(out.Finish());
    EXPECT_EQ(qvtest::readFile(path), "earlier\r\n\r\nCard Rulings\r\n\r\nBolt\r\n");
    EXPECT_TRUE(printer.Items.isEmpty());
}

TEST(ReportOutput, AFileThatCannotBeOpenedIsAPathAccessError)
{
    DbTestEnv env;
    ReportOutput out(nullptr, env.file("no such folder/report.txt"));
    try {
        out.Open(QStringLiteral("Title"));
        FAIL() << "opened";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), vberr::PathAccess);
        EXPECT_TRUE(e.description().startsWith("Path/File access error: "));
    }
    // Nothing was begun: nothing to end or report.
    EXPECT_TRUE(out.Finish());
}

// On paper Finish sends the document, and a printer that refuses it makes
// the one message; Abandon drops a begun document without sending it.
TEST(ReportOutput, APrinterSendsOrDropsItsDocument)
{
    struct Case {
        const char* Refusal;
        bool Abandon, Begun;
        int EndDocs, KillDocs;
        bool Ok;
    };
    const Case cases[] = {
        {"", false, true, 1, 0, true},
        {"out of paper", false, true, 1, 0, false},
        {"", true, true, 0, 1, true},
        {"", true, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Refusal) + (c.Abandon ? " abandon" : " finish") + (c.Begun ? " begun" : ""));
        DbTestEnv env;
        RecordingPrinter printer;
        printer.FailEndDoc = QString::fromLatin1(c.Refusal);
        ReportOutput out(&printer, QString());
        EXPECT_FALSE(out.ToFile());
        out.Open(QStringLiteral("Title"));
        if (c.Begun)
            printer.WriteLine(QStringLiteral("Bolt"));
        bool ok = true;
        if (c.Abandon)
            out.Abandon(c.Begun);
        else
            ok = out.Finish();
        EXPECT_EQ(ok, c.Ok);
        EXPECT_EQ(itemsOf(printer, ItemKind::EndDoc), c.EndDocs);
        EXPECT_EQ(itemsOf(printer, ItemKind::KillDoc), c.KillDocs);
        if (!ok) {
            const Outcome notPrinted = out.NotPrinted(QStringLiteral("trade list"));
            EXPECT_EQ(notPrinted.End, Outcome::Ending::Failed);
            EXPECT_EQ(notPrinted.Reason, QStringLiteral("The trade list was not printed\r") + c.Refusal);
            EXPECT_EQ(notPrinted.Style, msgstyle::Critical);
        }
    }
}
