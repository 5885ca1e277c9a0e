/*
 * Checks the text form of a single card field, one record of name, edition and value each, in both
 * directions. The plain tests look at how a line and a value are written and how FieldTextReader
 * splits a text into records. The fixture tests then run whole exports and imports against a small
 * master database built by the constructor. An import finds its rows by name and edition, stores
 * the value, logs what it could not use and returns counts with an ending, which the tests compare
 * with the database as read back afterwards.
 */
#include "app/ui/ui_command_questions.h"
#include "transfer/field_text.h"
#include "transfer/field_text_commands.h"
#include "transfer/transfer_fixture.h"

#include "support/card_file_builder.h"
#include "transfer/database_text_commands.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

std::vector<FieldTextRecord> readAll(const QString& text)
{
    std::vector<FieldTextRecord> out;
    FieldTextReader r(text);
    // One record is reused for all calls, so Next must set every field, also those the line lacks.
    // In the reader table "C",RV follows a record with the value "1"; a field left alone would
    // bring that 1 back.
    FieldTextRecord rec;
    while (r.Next(&rec))
        out.push_back(rec);
    return out;
}

// The bases are constructed before the members, so State and file() are ready when Questions and
// the master database are set up.
struct FieldTextTest : TransferEnv, ::testing::Test {
    UiCommandQuestions Questions{State};
    QString master;
    FieldTextTest()
    {
        // The rows are chosen for the lookups: "Serra Angel (1)" belongs to "Serra Angel" when a
        // line gives no edition, "Serra Angel's Friend" does not. Shock has neither Value nor
        // Artist, and two rows carry commas and quotes that the text form has to replace.
        master = qvtest::CardFileBuilder(file("cards.mdb"))
                     .Create([](const QString& p) { CreateMasterDB(p); })
                     .Defaults({{"Rarity", "C"}, {"PrintFormat", "NF"}})
                     .Row({{"Name", "Serra Angel"}, {"Edition", "4E"}, {"Value", 2.5}, {"Artist", "A, \"B\""}})
                     .Row({{"Name", "Serra Angel (1)"}, {"Edition", "RV"}, {"Value", 1}})
                     .Row({{"Name", "Serra Angel's Friend"}, {"Edition", "4E"}, {"Value", 3}})
                     .Row({{"Name", "Shock"}, {"Edition", "TE"}})
                     .Row({{"Name", "Ertai, Wizard \"Adept\""}, {"Edition", "EX"}, {"Value", 4}, {"Artist", "x"}})
                     .Build();
    }
    // Reads the rows anew on each call, so it sees what an import stored. Name and edition must
    // match exactly, case included, and the first match counts. A missing row gives "<no row>",
    // which a text comparison can tell from an empty field.
    QVariant value(const QString& name, const QString& edition, const char* field = "Value")
    {
        for (const auto& r : rows(master))
            if (r.at("Name") == name && r.at("Edition") == edition)
                return r.at(QString::fromLatin1(field));
        return QStringLiteral("<no row>");
    }
    QStringList log() const
    {
        // The split leaves an empty last entry when the file ends with a line end, so expected
        // lists close with "".
        return QString::fromUtf8(qvtest::readFile(State.AppDir + "ImportErr.txt")).split("\r\n");
    }
};

TEST(FieldText, LinesAndValues)
{
    // Commas separate the fields and quotes enclose them, so inside a name or value they become ~
    // and `. The edition is written bare.
    EXPECT_EQ(FieldTextLine("Ertai, Wizard \"Adept\"", "EX", "a,b"), "\"Ertai~ Wizard `Adept`\",EX,\"a~b\"");
    // An empty edition keeps its comma; without it the value would be read as the edition.
    EXPECT_EQ(FieldTextLine("Shock", "", ""), "\"Shock\",,\"\"");
    // Only Value falls back to 0.00, for an empty as well as a non-numeric input, and its field
    // name is matched without regard to case. An empty Artist stays empty.
    EXPECT_EQ(FieldTextValue("Value", QVariant()), "0.00");
    EXPECT_EQ(FieldTextValue("value", "abc"), "0.00");
    EXPECT_EQ(FieldTextValue("Value", 2.5), "2.5");
    EXPECT_EQ(FieldTextValue("Artist", QVariant()), "");
    EXPECT_EQ(FieldTextValue("Qty", 4), "4");
    EXPECT_EQ(FieldTextValue("Note", "as is"), "as is");
}

TEST(FieldText, ReaderTable)
{
    struct Case {
        const char* Text;
        // Name, edition and value of each record expected, in the order of the text.
        std::vector<std::array<const char*, 3>> Records;
    };
    const Case cases[] = {
        {"\"Shock\",TE,\"1.5\"\r\n\r\n\r\n", {{"Shock", "TE", "1.5"}}},
        // The last record counts without a line end.
        {"\"Shock\",TE,\"1.5\"", {{"Shock", "TE", "1.5"}}},
        // An empty line does not end the records.
        {"\"A\",4E,\"1\"\r\n\r\n\"B\",,\"2\"\n", {{"A", "4E", "1"}, {"B", "", "2"}}},
        // Commas and quotes written as ~ and ` read back.
        {"\"Ertai~ Wizard `Adept`\",EX,\"a~b`c`\"\r\n", {{"Ertai, Wizard \"Adept\"", "EX", "a,b\"c\""}}},
        // Blanks around fields, text after a closing quote, unquoted fields.
        {"  \" Shock \"x , TE ,  plain value  \r\n", {{"Shock", "TE", "plain value"}}},
        // Missing fields are empty; extra fields go with their line.
        {"\"A\"\r\n\"B\",4E,\"1\",\"extra\",more\r\n\"C\",RV\n", {{"A", "", ""}, {"B", "4E", "1"}, {"C", "RV", ""}}},
        // A quoted value runs over line ends.
        {"\"A\",4E,\"line one\r\nline two\"\r\n\"B\",4E,\"x\"", {{"A", "4E", "line one\r\nline two"}, {"B", "4E", "x"}}},
        // An unclosed quote runs to the end.
        {"\"A\",4E,\"open", {{"A", "4E", "open"}}},
        {"", {}},
        {"\r\n  \r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto got = readAll(QString::fromUtf8(c.Text));
        // The loop below indexes the expected records by the number read, so a differing count has
        // to stop the test here.
        ASSERT_EQ(got.size(), c.Records.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].Name, QString::fromUtf8(c.Records[i][0]));
            EXPECT_EQ(got[i].Edition, QString::fromUtf8(c.Records[i][1]));
            EXPECT_EQ(got[i].Value, QString::fromUtf8(c.Records[i][2]));
        }
    }
    const auto lines = readAll("\"A\",4E,\"x\ny\"\n\n\"B\",4E,\"1\"\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Line, 4);
}

// A field text's print formats are stored as their codes; one that names
// none is logged with its line and its card keeps the code it had.
TEST_F(FieldTextTest, PrintFormatsAreReadAsTheirCodesAndOthersAreLoggedNotStored)
{
    const QString text = file("formats.txt");
    qvtest::writeFile(text, "\"Serra Angel\",4E,\"Foil\"\r\n"
                            "\"Shock\",TE,\"Shiny\"\r\n"
                            "\"Lone Card\",4E,\"Etched\"\r\n");
    // Starts as NF so that the change to F shows: "Etched" is stored under the same code as
    // "Foil".
    AddRow(master, {{"Name", "Lone Card"}, {"Edition", "4E"}, {"PrintFormat", "NF"}});
    const FieldImportResult r = ImportFieldText(State, Questions, text, master, "PrintFormat");
    EXPECT_TRUE(r.End.Done());
    EXPECT_EQ(r.Refused, 1);
    EXPECT_EQ(value("Serra Angel", "4E", "PrintFormat"), "F");
    EXPECT_EQ(value("Lone Card", "4E", "PrintFormat"), "F");
    // NF is the default given when the database was built; the refused "Shiny" left it in place.
    EXPECT_EQ(value("Shock", "TE", "PrintFormat"), "NF");
    EXPECT_TRUE(QString::fromUtf8(qvtest::readFile(r.LogPath))
                    .contains("Line 2: Shock: The print format \"Shiny\" is none of F (Foil) and NF (Non-Foil)."));
    EXPECT_TRUE(FieldImportCompleteQuestion(r).contains("1 line was not read: its value is none the field takes"));
}

TEST_F(FieldTextTest, ExportThenImportRoundTripsAndSkipsIdenticalRows)
{
    const QString text = file("artist.txt");
    // One line is written for each of the five rows, including the three without an artist.
    ASSERT_EQ(WriteFieldText(State, master, "Artist", text).Rows, 5);
    const QString written = QString::fromUtf8(qvtest::readFile(text));
    EXPECT_TRUE(written.startsWith("\"Serra Angel\",4E,\"A~ `B`\"\r\n")) << written.toStdString();
    // The file closes with two empty lines after the last record's own line end.
    EXPECT_TRUE(written.endsWith("\"\r\n\r\n\r\n"));

    // Back into a copy whose artists were lost: every row gets its own again.
    AddRow(master, {{"Name", "Lone"}, {"Edition", "4E"}});
    {
        // The block closes and releases this connection before the import opens the same file.
        DatabasePtr db = OpenDatabase(master);
        db->Execute("UPDATE Cards SET Artist = Null");
        db->Close();
    }
    const FieldImportResult r = ImportFieldText(State, Questions, text, master, "Artist");
    // Lone has no line in the text and is not counted. The other five are, even the three whose
    // exported artist was empty, so the count is one of matched rows rather than of changed ones.
    EXPECT_EQ(r.Updated, 5);
    EXPECT_TRUE(r.End.Done());
    EXPECT_EQ(value("Serra Angel", "4E", "Artist"), "A, \"B\"");
    EXPECT_EQ(value("Ertai, Wizard \"Adept\"", "EX", "Artist"), "x");
    EXPECT_EQ(FieldImportCompleteQuestion(r), "Update Complete\r5 cards were updated\r\n\r\nDo you want to view the error file?");

    // The Value of an empty row is written as 0.00 and read back as 0.
    const QString values = file("values.txt");
    // Six rows now that Lone was added; like Shock it has no Value.
    ASSERT_EQ(WriteFieldText(State, master, "Value", values).Rows, 6);
    EXPECT_TRUE(QString::fromUtf8(qvtest::readFile(values)).contains("\"Shock\",TE,\"0.00\""));
    EXPECT_EQ(ImportFieldText(State, Questions, values, master, "Value").Updated, 6);
    EXPECT_DOUBLE_EQ(value("Shock", "TE").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(value("Serra Angel", "4E").toDouble(), 2.5);
}

// The two exports write a stored value by one rule: its shortest plain form
// with the four decimals a Value keeps, no exponent.
TEST_F(FieldTextTest, BothExportsWriteAValueAlike)
{
    // The cases press on both ends of the form: 0.0001 is the smallest step of four decimals,
    // 123456789012.3456 needs 16 digits, and 9e14 would turn into an exponent under a general
    // number format.
    const struct {
        double Stored;
        const char* Written;
    } values[] = {
        {0.5, "0.5"}, {3, "3"}, {1234.5678, "1234.5678"}, {0.0001, "0.0001"},
        {123456789012.3456, "123456789012.3456"}, {9e14, "900000000000000"},
    };
    qvtest::CardFileBuilder b(file("values.mdb"));
    b.Create([](const QString& p) { CreateMasterDB(p); }).Defaults({{"Rarity", "C"}, {"PrintFormat", "NF"}});
    // Numbers the cards while building, then serves as the expected row count, and starts again
    // from 0 below so that each value meets the name it was stored under.
    int n = 0;
    for (const auto& v : values)
        b.Row({{"Name", QStringLiteral("Card %1").arg(++n)}, {"Edition", "4E"}, {"Value", v.Stored}});
    const QString path = b.Build();
    const QString fieldText = file("field.txt"), wholeText = file("whole.txt");
    ASSERT_EQ(WriteFieldText(State, path, "Value", fieldText).Rows, n);
    ASSERT_EQ(WriteDatabaseText(State, path, DatabaseKind::Master, "SELECT * FROM Cards", wholeText).Rows, n);
    const QString field = QString::fromUtf8(qvtest::readFile(fieldText));
    const QString whole = QString::fromUtf8(qvtest::readFile(wholeText));
    n = 0;
    for (const auto& v : values) {
        SCOPED_TRACE(v.Written);
        const QString name = QStringLiteral("Card %1").arg(++n);
        EXPECT_TRUE(field.contains("\"" + name + "\",4E,\"" + v.Written + "\"\r\n")) << field.toStdString();
        // In the whole-database text the value stands unquoted between commas. The class without
        // line ends keeps the match on this card's line, and escaping makes the decimal point
        // match only a point.
        EXPECT_TRUE(whole.contains(QRegularExpression("\"" + name + "\"[^\r\n]*," + QRegularExpression::escape(v.Written) + ",")))
            << whole.toStdString();
    }
}

TEST_F(FieldTextTest, ImportLooksUpNamesAndEditionsAndLogsTheMissing)
{
    const QString text = file("in.txt");
    qvtest::writeFile(text, "\"Serra Angel\",,\"9\"\r\n"       // every edition of Serra Angel, not her friend
                            "\"shock\",te,\"5\"\r\n"            // case ignored
                            "\"Serra*\",,\"1\"\r\n"             // a name is never a pattern
                            "\"Ertai~ Wizard `Adept`\",EX,\"4\"\r\n" // identical: counted, not written
                            "\"Shock\",4E,\"7\"\r\n"            // not in that edition
                            "\"A Card With A Very Long Name Here\",,\"1\"\r\n"
                            "\"Shock\",TE,\"lots\"");           // last line without line end: a type mismatch
    const FieldImportResult r = ImportFieldText(State, Questions, text, master, "Value");
    // Counts matched rows: two for Serra Angel without an edition, one for shock, one for the
    // identical Ertai, and one for the last Shock line, although its value was not stored.
    EXPECT_EQ(r.Updated, 5);
    EXPECT_DOUBLE_EQ(value("Serra Angel", "4E").toDouble(), 9);
    EXPECT_DOUBLE_EQ(value("Serra Angel (1)", "RV").toDouble(), 9);
    EXPECT_DOUBLE_EQ(value("Serra Angel's Friend", "4E").toDouble(), 3);
    // The 5 from the second line stays, since "lots" is not a number.
    EXPECT_DOUBLE_EQ(value("Shock", "TE").toDouble(), 5);
    // A value of the wrong type is told in a prompt and does not undo the other updates.
    const QStringList p = prompts();
    EXPECT_TRUE(p.contains("Could not update this card:\rShock\rType mismatch")) << p.join("|").toStdString();
    // Names fill a column of 29: "Serra*" is 6 characters plus 23 blanks. The long name has 33, so
    // the rest of its entry moves to a new line behind 29 blanks.
    const QString pad29(29, ' ');
    EXPECT_EQ(log(), QStringList({"Error Log of Cards that could not be imported", "",
                                  "Serra*" + QString(23, ' ') + "Edition=(none)" + QString(16, ' ') + "Card not found.",
                                  "Shock" + QString(24, ' ') + "Edition=4E" + QString(5, ' ') + "Card not found in " +
                                      master + ".",
                                  "A Card With A Very Long Name Here", pad29 + "Edition=(none)" + QString(16, ' ') +
                                      "Card not found.",
                                  "Shock", "--- end of list ---", ""}));
}

TEST_F(FieldTextTest, FailureOrCancelRollsTheImportBack)
{
    const QString text = file("in.txt");
    qvtest::writeFile(text, "\"Serra Angel\",4E,\"9\"\r\n\"Shock\",TE,\"5\"\r\n");
    // Presses the button only once the step number passes 3, so the import is already under way
    // when it is cancelled.
    Ui.Box.OnStep = [this](int n) {
        if (n > 3)
            Ui.Box.ButtonClicked();
    };
    FieldImportResult r = ImportFieldText(State, Questions, text, master, "Value");
    // -1 stands for an import that kept nothing, unlike 0 for one that matched no row.
    EXPECT_EQ(r.Updated, -1);
    EXPECT_TRUE(r.End.Cancelled());
    EXPECT_EQ(r.End.Reason, "Update canceled\rNo cards were updated");
    EXPECT_DOUBLE_EQ(value("Serra Angel", "4E").toDouble(), 2.5);
    // The hook would cancel the next imports as well.
    Ui.Box.OnStep = nullptr;

    // A field the file lacks.
    r = ImportFieldText(State, Questions, text, master, "Qty");
    EXPECT_EQ(r.Updated, -1);
    // An unknown field ends as Failed with a critical style, while Name below ends as Refused:
    // name and edition are what a line finds its card by.
    EXPECT_EQ(r.End.End, Outcome::Ending::Failed);
    EXPECT_EQ(r.End.Style, msgstyle::Critical);
    EXPECT_TRUE(r.End.Reason.startsWith("Update Field Error\r"));
    r = ImportFieldText(State, Questions, text, master, "Name");
    EXPECT_EQ(r.Updated, -1);
    EXPECT_EQ(r.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(r.End.Reason, "The fields Name and Edition cannot be updated from a text file.");
    EXPECT_DOUBLE_EQ(value("Serra Angel", "4E").toDouble(), 2.5);
}

} // namespace
