/*
 * Checks the text form of whole card databases: how values and lines are written, how a reader
 * splits a text into records, and how import and export carry rows between text files and card
 * files. The first tests work on strings, recordsets and a bare reader; the later ones share a
 * fixture that writes files into a temporary folder. A typical path fills a card file, exports it
 * with WriteDatabaseText, reads it back with ImportTextFile and compares the rows. Import and
 * export hand back their message in an outcome, so many tests check its exact words and also that
 * no prompt was shown. Cancels come from a callback on the scripted progress box, and chooser
 * answers from scripted questions.
 */
#include "db/grid_slot.h"
#include "support/told_files.h"
#include "transfer/database_text.h"
#include "transfer/database_text_commands.h"
#include "transfer/transfer_fixture.h"
#include "transfer/deck_list_commands.h"
#include "maintenance/database_copy.h"

#include "db/card_database.h"
#include "db/database_kind.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/text/text_codec.h"
#include "support/card_file_builder.h"
#include "support/scripted_questions.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <sys/mount.h>
#include <gtest/gtest.h>

namespace {

// Decodes the literals as UTF-8, so expected fields can be listed as plain strings and compared
// with the QStrings the reader gives.
std::vector<QString> fieldsOf(std::initializer_list<const char*> list)
{
    std::vector<QString> out;
    for (const char* f : list)
        out.push_back(QString::fromUtf8(f));
    return out;
}

} // namespace

TEST(DatabaseText, ValuesInTheFilesForm)
{
    // Null becomes an empty string here. Whether a column then shows nothing or a pair of quotes
    // is settled when the line is written, as the expected deck lines of the next test show.
    EXPECT_EQ(DatabaseTextValue(QVariant()), QString());
    EXPECT_EQ(DatabaseTextValue(0.5), "0.5");
    EXPECT_EQ(DatabaseTextValue(12.75), "12.75");
    // A whole amount loses its fraction, so 3.0 and a stored 3 give the same text.
    EXPECT_EQ(DatabaseTextValue(3.0), "3");
    EXPECT_EQ(DatabaseTextValue(0.0), "0");
    EXPECT_EQ(DatabaseTextValue(-1.25), "-1.25");
    // Guards against a default six-digit conversion, which would turn this amount into 1.23457e+06
    // and lose the four decimal places.
    EXPECT_EQ(DatabaseTextValue(1234567.1234), "1234567.1234");
    EXPECT_EQ(DatabaseTextValue(-4), "-4");
    // The comma comes back unquoted: quoting and the doubling of quotes belong to
    // AppendDatabaseTextLine, not to the value.
    EXPECT_EQ(DatabaseTextValue(QStringLiteral("a,b")), "a,b");
}

// A deck file's rows as lines, read as a walk reads them (straight from
// its statement) and as a dynaset gives them: every field in the text's
// order, quoted or bare, a quote written twice, Null empty, a currency
// value in its shortest form (3 is stored as the whole number it is).
TEST(DatabaseText, DeckLinesAndHeaders)
{
    TransferEnv env;
    // The first row fills nearly all fields and the second leaves many Null, so both forms of a
    // Null are met: nothing at all in a bare column and "" in a quoted one.
    const QString deck = qvtest::CardFileBuilder(env.file(QStringLiteral("lines.mdb")))
                             .Create([&](const QString& p) { CreateDeckDB(p, NoQuestions()); })
                             .Row({{"Qty", 4}, {"Name", "Serra Angel"}, {"Color", "W"}, {"Cost", "3WW"},
                                   {"Type", "Creature - Angel"}, {"P/T", "4/4"}, {"Sideboard", QVariant()},
                                   {"Note", "say \"hi\", twice"}, {"Rarity", "U"}, {"Edition", "4E"}, {"Value", 0.5},
                                   {"Text", "Flying, vigilance"}, {"Tourney", "1"}, {"Misc", QVariant()}, {"Mana", 5},
                                   {"LangName", "Serra Angel"}, {"Lang", "EN"}, {"PrintFormat", "NF"}})
                             .Row({{"Qty", 2}, {"Name", "Island (2)"}, {"Color", "Lnd"}, {"Cost", QVariant()},
                                   {"Type", "Land"}, {"P/T", QVariant()}, {"Sideboard", 1}, {"Note", QVariant()},
                                   {"Rarity", "C"}, {"Edition", "4E"}, {"Value", 3.0}, {"Text", QVariant()},
                                   {"Tourney", QVariant()}, {"Misc", QVariant()}, {"Mana", QVariant()},
                                   {"LangName", QVariant()}, {"Lang", "EN"}, {"PrintFormat", "NF"}})
                             .Build();
    // Quoting follows the column, not the value. "Land" is quoted though it holds no comma, W and
    // 4E stay bare, and Mana, given as the number 5, is written as "5". In the second row the Null
    // Cost leaves nothing between its commas, while the Null Note leaves "".
    const QStringList expected{
        QStringLiteral("4,\"Serra Angel\",W,3WW,\"Creature - Angel\",4/4,,\"say \"\"hi\"\", twice\",U,4E,0.5,"
                       "\"Flying, vigilance\",\"1\",\"\",\"5\",\"Serra Angel\",\"EN\",\"NF\""),
        QStringLiteral("2,\"Island (2)\",Lnd,,\"Land\",,1,\"\",C,4E,3,\"\",\"\",\"\",\"\",\"\",\"EN\",\"NF\""),
    };
    DatabasePtr db = OpenDatabase(deck, false, true);
    // Both recordsets must give the same lines. The walk is told the field names of the text, the
    // dynaset takes them as SELECT * gives them, so the line writer has to find its columns by the
    // recordset it is handed.
    for (const RecordsetPtr& rs : {db->OpenWalk(QStringLiteral("SELECT * FROM Cards"), DatabaseTextFieldNames(DatabaseKind::Deck)),
                                   db->OpenRecordset(QStringLiteral("SELECT * FROM Cards"), RecordsetType::Dynaset)}) {
        // The columns are worked out once for each recordset, before its rows, and belong to that
        // recordset alone.
        const std::vector<DatabaseTextColumn> columns = DatabaseTextColumns(DatabaseKind::Deck, *rs);
        QStringList lines;
        for (; !rs->Eof(); rs->MoveNext()) {
            // AppendDatabaseTextLine adds to the string it is given, so each row starts with an
            // empty one. It adds no line break: the expected lines have none.
            std::string line;
            AppendDatabaseTextLine(line, DatabaseKind::Deck, *rs, columns);
            lines << QString::fromStdString(line);
        }
        EXPECT_EQ(lines, expected);
    }
    EXPECT_EQ(DatabaseTextHeader(DatabaseKind::Language), ";Language DB");
    // These sizes are the field counts an import asks of each line. An inventory line that ends
    // quoted after four fields is refused with "4 fields where 17 are expected".
    EXPECT_EQ(DatabaseTextOrder(DatabaseKind::Deck).size(), 18u);
    EXPECT_EQ(DatabaseTextOrder(DatabaseKind::Inventory).size(), 17u);
    EXPECT_EQ(DatabaseTextOrder(DatabaseKind::Master).size(), 17u);
    EXPECT_EQ(DatabaseTextOrder(DatabaseKind::Language).size(), 10u);
    // Letter case and the words after the kind do not matter, and the kind itself may be cut
    // short: ";Lan" is enough for Language.
    EXPECT_EQ(DatabaseTextKindOfHeader(";dEcK whatever"), KindNumber(DatabaseKind::Deck));
    EXPECT_EQ(DatabaseTextKindOfHeader(";Lan"), KindNumber(DatabaseKind::Language));
    EXPECT_EQ(DatabaseTextKindOfHeader(";Master DB"), KindNumber(DatabaseKind::Master));
    // A semicolon with an unknown kind gives 0, and a text that does not start with a semicolon
    // gives -1, so a caller can tell the two apart.
    EXPECT_EQ(DatabaseTextKindOfHeader(";Other"), 0);
    EXPECT_EQ(DatabaseTextKindOfHeader("Deck DB"), -1);
}

// NextRecord is asked for three fields and returns how many it counts. Surplus fields are dropped.
// A record that ends in a bare value is filled up with "--" and counted as complete, while one
// that ends in a quoted value keeps its smaller count, which lets the import refuse it as too
// short.
TEST(DatabaseText, ReaderCountsFieldsAsTheOlderFilesExpect)
{
    struct Case {
        const char* Text;
        // Can be higher than the number of values in the text: "1,x" holds two, but it ends bare
        // and so counts 3, with "--" as the third.
        int Count;
        // May be shorter than what the reader fills in; just the fields listed here are compared,
        // and an empty list compares none.
        std::vector<QString> Fields; // first fields expected
        int NextLine;                // line number of the record after it
    };
    const Case cases[] = {
        {"1,\"a\",\"b\"\r\n", 3, fieldsOf({"1", "a", "b"}), 2},
        {"1,\"a\",\"b\",\"extra\"\r\n", 3, fieldsOf({"1", "a", "b"}), 2},
        {"1,\"a\"\r\n", 2, fieldsOf({"1", "a"}), 2},                    // ends quoted: fewer
        {"1,\"a\",x\r\n", 3, fieldsOf({"1", "a", "x"}), 2},
        {"1,x\r\n", 3, fieldsOf({"1", "x", "--"}), 2},                   // ends bare: filled
        {"   \r\n", 3, fieldsOf({"", "--", "--"}), 2},
        {"\r\n", 0, {}, 2},
        {" 7 , \" padded \" ,\"z\"\r\n", 3, fieldsOf({"7", " padded ", "z"}), 2},
        {"1,\"say \"\"hi\"\"\",\"\"\r\n", 3, fieldsOf({"1", "say \"hi\"", ""}), 2},
        {"1,\"5\" tall\",\"\"\r\n", 3, fieldsOf({"1", "5\" tall", ""}), 2},   // older file: quote inside
        {"1,\"two\r\nlines, here\",\"c\"\r\n", 3, fieldsOf({"1", "two\r\nlines, here", "c"}), 3},
        {"1,\"tab\there\",\"c\"\n", 3, fieldsOf({"1", "tab\there", "c"}), 2},
        {"1,\"never closed\r\n2,3\r\n", 3, fieldsOf({"1", "", ""}), 2},
        {"1,\"a\",\r\n", 2, fieldsOf({"1", "a"}), 2},
    };
    for (const Case& c : cases) {
        // Names the text in a failure message, since the checks below are the same for each case.
        SCOPED_TRACE(c.Text);
        DatabaseTextReader r(QString::fromUtf8(c.Text));
        std::vector<QString> fields;
        EXPECT_EQ(r.NextRecord(3, fields), c.Count);
        for (size_t i = 0; i < c.Fields.size(); ++i)
            EXPECT_EQ(fields[i], c.Fields[i]) << i;
        // LineNumber tells where the record just read starts, counted from 1, not where it ends.
        // For the value with a line break it is therefore still 1.
        EXPECT_EQ(r.LineNumber(), 1);
        // Another record can be read only where text remains. The unclosed value is such a case:
        // "2,3" is left over and must be numbered 2.
        if (!r.AtEnd()) {
            r.NextRecord(3, fields);
            EXPECT_EQ(r.LineNumber(), c.NextLine);
        }
    }
}

// A text read in pieces of every small size gives the records, fields and
// line numbers that the whole text gives: a record cut anywhere (inside a
// quoted value with a line break, between CR and LF, inside a value never
// closed) is read again with the piece after it.
TEST(DatabaseText, ReaderInPiecesReadsAsTheWholeText)
{
    // Between them the texts hold blank lines, CR LF and lone LF endings, doubled and undoubled
    // quotes, an unclosed value, characters beyond ASCII, a last record with no line break and a
    // text that ends in a lone CR.
    const char* texts[] = {
        ";Master DB\r\n1,\"a\",\"b\"\r\n\r\n2,\"two\r\nlines, here\",x\r\n3,\"say \"\"hi\"\"\",\"\"\r\n",
        ";Deck DB\r\n1,\"never closed\r\n2,3\r\n4,\"5\" tall\",\"z\"\n5,x",
        ";Inventory DB\n\n\n 7 , \" padded \" ,\"z\"\r\n1,\"a\",\r\n\"J\u00f6tunn \u65e5\u672c\",y\r",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        DatabaseTextReader whole(text);
        // Holds what one call of NextRecord tells, so that a whole reading can be compared in one
        // step with the defaulted operator==, which covers the count, the fields and the line.
        struct Record {
            int Count;
            std::vector<QString> Fields;
            int Line;
            bool operator==(const Record&) const = default;
        };
        std::vector<Record> want;
        // The header is taken off first, in both readers; otherwise it would be read as the first
        // record.
        const QString header = whole.ReadHeader();
        std::vector<QString> fields;
        while (!whole.AtEnd()) {
            const int n = whole.NextRecord(3, fields);
            want.push_back({n, fields, whole.LineNumber()});
        }
        // A size of 1 hands over a single UTF-16 unit at a time, so CR and LF always arrive apart.
        // The larger sizes move the cuts through quotes, commas and line breaks.
        for (int piece = 1; piece <= 9; ++piece) {
            SCOPED_TRACE(piece);
            qsizetype at = 0;
            // The reader calls this each time it needs more text. Once at has reached the end, mid
            // returns an empty string, and that is the only sign the reader gets that the text is
            // over. The lambda refers to at and piece, which are declared before the reader and so
            // outlive it.
            DatabaseTextReader parts([&]() {
                const QString p = text.mid(at, piece);
                at += p.size();
                return p;
            });
            EXPECT_EQ(parts.ReadHeader(), header);
            std::vector<Record> got;
            while (!parts.AtEnd()) {
                const int n = parts.NextRecord(3, fields);
                got.push_back({n, fields, parts.LineNumber()});
            }
            // The vectors are compared as a whole, so a record too many or too few fails as surely
            // as a wrong field or line number.
            EXPECT_TRUE(got == want);
        }
    }
}

// The file reader decodes piece by piece as the whole-file decoder does:
// UTF-8 (a byte-order mark dropped) with characters cut by the piece
// boundaries, and Windows-1252 when a byte past the first pieces is not
// UTF-8. Nothing but the file's own text comes out.
TEST(DatabaseText, FileReaderDecodesAsTheWholeFile)
{
    qvtest::TempDir dir;
    // Lines of three- and four-byte characters, long enough to cross
    // several pieces at every offset.
    QByteArray utf8 = "\xEF\xBB\xBF;Master DB\r\n";
    // Each row takes 25 to 30 bytes, growing with the digits of i, so characters do not keep
    // falling on the same offsets. The rows come to about 3.5 million bytes, and the long record
    // adds 2.5 million in the middle.
    for (int i = 0; i < 120000; ++i) {
        // A hex escape runs on for as long as hex digits follow. Here a blank, a quote or the
        // letter t ends each one; a letter from a to f put right after an escape would be taken
        // into it.
        utf8 += QByteArray::number(i) + ",\"\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x83\x8F J\xC3\xB6tunn\"\r\n";
        // One record longer than two pieces, where the text read before it
        // is let go.
        if (i == 60000)
            utf8 += "x,\"" + QByteArray(2500000, 'x') + "\xC3\xB6\r\n\xE6\x97\xA5\"\r\n";
    }
    // The copy is taken once all rows are in, so the two files differ just in the last line.
    QByteArray latin = utf8;
    // In UTF-8 the byte E9 opens a three-byte character, but a quote follows it, so the whole file
    // counts as Windows-1252. The reader meets this byte only after millions of bytes that were
    // good UTF-8, and must still give the text that decoding the whole file at once gives.
    latin.append("9,\"Caf\xE9\"\r\n");  // one byte that is not UTF-8, at the end
    for (const QByteArray& bytes : {utf8, latin}) {
        // Both rounds use the same path; Truncate clears the first file before the second is
        // written.
        const QString path = dir.file("t.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QString error;
        const std::unique_ptr<DatabaseTextReader> streamed = OpenDatabaseTextFile(path, &error);
        ASSERT_TRUE(streamed) << error.toStdString();
        // The expected text comes from the decoder for whole files, so this test demands that the
        // two ways agree and does not spell out the decoded rows itself.
        DatabaseTextReader whole(textcodec::Decode(bytes));
        EXPECT_EQ(streamed->ReadHeader(), whole.ReadHeader());
        std::vector<QString> a, b;
        int records = 0;
        // The whole-text reader leads. ASSERT stops at the first difference, because a reader that
        // is out of step would fail again on each of the many records after it.
        while (!whole.AtEnd()) {
            ASSERT_FALSE(streamed->AtEnd());
            ASSERT_EQ(streamed->NextRecord(2, a), whole.NextRecord(2, b));
            ASSERT_EQ(a, b) << records;
            ++records;
        }
        // Together with the check inside the loop this shows that both readers end at the same
        // record, with nothing extra at the end of the streamed one.
        EXPECT_TRUE(streamed->AtEnd());
        // Makes sure the comparison really ran through the rows: the first file has 120001 records
        // with the long one, the second 120002.
        EXPECT_GT(records, 120000 - 1);
    }
    QString error;
    // A file that cannot be opened gives a null pointer and a reason in error.
    EXPECT_FALSE(OpenDatabaseTextFile(dir.file("missing.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The test framework makes a new fixture object, and with it a new env, for each test. That is why
// tests can use the same file names, such as d.txt, without meeting each other's files.
class DatabaseTextFiles : public ::testing::Test {
protected:
    TransferEnv env;

    // Every value a text field could hold that would break a naive line format.
    static QString awkward(int i)
    {
        // The last form is a Null string, which lets the rows also carry empty text.
        const QString forms[] = {
            QStringLiteral("Quote \"in\" it"), QStringLiteral("comma, here"),  QStringLiteral("tab\there"),
            QStringLiteral("two\r\nlines"),    QStringLiteral(" blanks "),     QStringLiteral("\"\",\""),
            QStringLiteral("lone\nfeed"),      QStringLiteral("Jötunn 日本"),  QString(),
        };
        // The divisor must equal the number of forms above, so a form added there needs a change
        // here as well. As an example, 11 % 9 is 2 and gives the value with the tab.
        return forms[i % 9];
    }

    // Fills a file of the kind with rows whose text fields are awkward.
    void fill(const QString& path, DatabaseKind kind, int rows)
    {
        // The counter i starts at the row number and goes up with each field, so a given field
        // moves on by one form from row to row. Nine rows or more take it through every awkward
        // form.
        for (int r = 0; r < rows; ++r) {
            std::map<QString, QVariant> values;
            int i = r;
            for (const CardFieldDef& f : CardsLayout(kind)) {
                const QString name = QString::fromLatin1(f.Name);
                ++i;
                switch (f.Type) {
                case CardFieldType::Integer:
                    // Each fourth counter value gives Null, the others a number of their own: i =
                    // 4 is Null, i = 5 gives 32.
                    values[name] = (i % 4 == 0) ? QVariant() : QVariant(i * 7 - 3);
                    break;
                case CardFieldType::Currency:
                    // The added 0.0001 makes use of the fourth decimal place, the last one a
                    // currency value holds: i = 2 gives 2.5001. A text form that rounded to cents
                    // would not bring it back.
                    values[name] = (i % 5 == 0) ? QVariant() : QVariant(i * 1.25 + 0.0001);
                    break;
                default: {
                    // Fields that an import checks or changes get a value that survives it. Name
                    // starts with the row number, which keeps it unique for files whose key
                    // refuses duplicates. Edition is in upper case because an import stores "ab"
                    // as "AB", and PrintFormat is F because other words are turned into a code or
                    // refused.
                    QString v = awkward(i);
                    if (name == "Name")
                        v = QStringLiteral("Card %1 ").arg(r) + awkward(i);
                    else if (name == "Color")
                        v = QStringLiteral("W");
                    else if (name == "Rarity")
                        v = QStringLiteral("C");
                    else if (name == "Type")
                        v = QStringLiteral("Instant, \"fast\"");
                    else if (name == "Cost" || name == "Edition")
                        v = v.toUpper();
                    else if (name == "PrintFormat")
                        v = QStringLiteral("F");
                    // Cut to the width of the field, so that a value which comes back shorter can
                    // be blamed on the text and not on the card file. A Size of 0 means no cut
                    // here.
                    if (f.Size > 0)
                        v = v.left(f.Size);
                    // A field that takes no zero-length text is left out of the row when its value
                    // is empty.
                    if (!v.isEmpty() || f.AllowZeroLength)
                        values[name] = v;
                }
                }
            }
            AddRow(path, values);
        }
    }
};

// Writes each kind to text, reads the text into a file that does not exist yet and compares the
// two card files, both their indexes and their rows.
TEST_F(DatabaseTextFiles, EveryKindRoundTripsWhole)
{
    for (DatabaseKind kind : {DatabaseKind::Deck, DatabaseKind::Inventory, DatabaseKind::Master, DatabaseKind::Language}) {
        SCOPED_TRACE(KindNumber(kind));
        const QString src = env.file(QStringLiteral("src%1.mdb").arg(KindNumber(kind)));
        const QString back = env.file(QStringLiteral("back%1.mdb").arg(KindNumber(kind)));
        const QString text = env.file(QStringLiteral("k%1.txt").arg(KindNumber(kind)));
        switch (kind) {
        case DatabaseKind::Deck:
            CreateDeckDB(src, NoQuestions());
            break;
        case DatabaseKind::Inventory:
            CreateInventoryDB(src);
            break;
        case DatabaseKind::Master:
            CreateMasterDB(src);
            break;
        default:
            CreateLanguageDB(src);
            break;
        }
        // Twelve rows are enough for each awkward form to reach each freely filled text field, as
        // the forms repeat after nine.
        fill(src, kind, 12);
        ASSERT_EQ(WriteDatabaseText(env.State, src, kind, "SELECT * FROM Cards ", text).Rows, 12);
        // The header must be the first line and end in CR LF, since an import takes the kind of
        // the file from it.
        EXPECT_TRUE(qvtest::readFile(text).startsWith(DatabaseTextHeader(kind).toUtf8() + "\r\n"));
        // The target is not there yet, so the import makes it. This is the way in which the
        // indexes are made after the rows, and the reason the indexes are compared below.
        const RowsOutcome imported = ImportTextFile(env.State, NoQuestions(), kind, text, back);
        ASSERT_EQ(imported.Rows, 12) << imported.End.Reason.toStdString();
        // The new file's indexes, the grid-order index made after the rows
        // included, are those of a file made empty.
        auto indexes = [](const QString& path) {
            DatabasePtr db = OpenDatabase(path, false, true);
            // Sorted by name, because the two files make their indexes at different moments. The
            // sql column is Null for an index that SQLite makes by itself; it then adds nothing to
            // the entry.
            RecordsetPtr rs = db->OpenRecordset(
                QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' ORDER BY name"), RecordsetType::Snapshot);
            QStringList out;
            for (; !rs->Eof(); rs->MoveNext())
                out << rs->Value(0).toString() + QLatin1Char(' ') + rs->Value(1).toString();
            db->Close();
            return out;
        };
        // Both name and definition must agree, so an index that was made under the right name but
        // over other columns would be noticed.
        EXPECT_EQ(indexes(back), indexes(src));
        // Of the four kinds only Master has the grid-order index. The count is checked apart from
        // the comparison above, which would also hold if both files lacked it.
        EXPECT_EQ(indexes(back).filter(QLatin1String(GridOrderIndexName)).size(), kind == DatabaseKind::Master ? 1 : 0);
        const auto a = TransferEnv::rows(src);
        const auto b = TransferEnv::rows(back);
        // Stops the test when the counts differ, because the loop below reads b at the positions
        // of a.
        ASSERT_EQ(a.size(), b.size());
        for (size_t r = 0; r < a.size(); ++r)
            for (const auto& [field, value] : a[r]) {
                SCOPED_TRACE(field.toStdString() + " row " + std::to_string(r));
                const QVariant& got = b[r].at(field);
                // An amount goes through decimal text and back, so it is compared as a double with
                // a few units of tolerance in the last place. A deck's Null Qty and Mana are
                // expected as 0 after the import; the other fields must come back exactly, Null
                // included.
                if (field == "Value" && !value.isNull())
                    EXPECT_DOUBLE_EQ(got.toDouble(), value.toDouble());
                else if (field == "Qty" && kind == DatabaseKind::Deck && value.isNull())
                    EXPECT_EQ(got.toInt(), 0); // a deck's quantity is read as a number
                else if (field == "Mana" && kind == DatabaseKind::Deck && value.isNull())
                    EXPECT_EQ(got.toInt(), 0);
                else
                    EXPECT_EQ(got, value);
            }
    }
}

// One file holds a blank line, a short line, a good one, one with a bad number and one that ends
// bare, so that each way out of the import is met in a single run.
TEST_F(DatabaseTextFiles, ImportSkipsShortLinesReportsBadRowsAndKeepsWideFields)
{
    const QString text = env.file("inv.txt");
    // Longer than usual, to show that the text is stored uncut: all 45 characters are expected
    // back.
    const QString longType = QString(45, QLatin1Char('t'));
    qvtest::writeFile(text, ";inventory anything\r\n"
                            "\r\n"
                            "1,,,\"Short line\"\r\n"
                            "2,0,1,\"Good Card\",12.75,R,ab,G,\"An Artist\",\"\",\"\",\"" +
                                longType.toUtf8() +
                                "\",,\"\",\"\",\"3\",\"\"\r\n"
                                "x,,,\"Bad Qty\",1,C,ab,G,\"\",\"\",\"\",\"\",,\"\",\"\",\"\",\"\"\r\n"
                                "1,,,\"Bare End\",2,C,ab,G\r\n");
    const QString inv = env.file("inv.mdb");
    env.Ui.Messages.clear();
    const RowsOutcome imported = ImportTextFile(env.State, NoQuestions(), DatabaseKind::Inventory, text, inv);
    // Rows counts the cards stored, not the lines read.
    ASSERT_EQ(imported.Rows, 1);
    // One message at the end names every line left out. A short line ending
    // in a bare value has "--" in its missing fields: not a number for Used.
    EXPECT_TRUE(imported.End.Done());
    // The lines of the message are parted by a lone CR. A line with too few fields is told by its
    // count, one that was refused while storing by the name of its card.
    EXPECT_EQ(imported.End.Reason, "Conversion complete\r1 cards were added\r\r"
                                   "3 lines could not be imported:\r"
                                   "    Line 3: 4 fields where 17 are expected\r"
                                   "    Line 5: Could not update this card: Bad Qty\r"
                                   "    Line 6: Could not update this card: Bare End");
    EXPECT_EQ(imported.End.Style, msgstyle::Exclamation);
    // The summary is only returned. Showing it is left to the caller, so nothing may have been
    // prompted.
    EXPECT_EQ(env.prompts(), QStringList());
    const auto r = TransferEnv::rows(inv);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_DOUBLE_EQ(r[0].at("Value").toDouble(), 12.75);
    // The file says ab; the import stores editions in upper case.
    EXPECT_EQ(r[0].at("Edition").toString(), "AB");
    EXPECT_EQ(r[0].at("Type").toString(), longType);
    // Quoted in the file, yet stored as a number.
    EXPECT_EQ(r[0].at("Seq").toInt(), 3);
    // The last field of the line is empty, and an empty print format is stored as NF.
    EXPECT_EQ(r[0].at("PrintFormat").toString(), "NF");
    // Shown in the active grid afterwards.
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), inv);
}

// A print format is read as its code, whatever form the file gives it; one
// that names none leaves its card out, told with its line, never stored
// where the filters that show F and NF would hide it.
TEST_F(DatabaseTextFiles, PrintFormatsAreStoredAsTheirCodesOrTheLineIsRefused)
{
    // The two refused formats must stay at the end. The checks below match stored row i with case
    // i, which holds only as long as no refused case comes before a stored one.
    const struct {
        const char* Given;
        const char* Stored; // nullptr: the line is refused
    } cases[] = {{"F", "F"},           {"NF", "NF"},     {"Foil", "F"},      {"Non-Foil", "NF"}, {"nonfoil", "NF"},
                 {"Etched", "F"},      {"Foil Etched", "F"}, {"", "NF"},     {"Shiny", nullptr}, {"NF2", nullptr}};
    QByteArray text = ";Deck DB\r\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        text += QStringLiteral("1,\"Card %1\",R,R,Instant,,,\"\",C,AB,0.5,\"\",\"\",\"\",1,\"\",\"\",\"%2\"\r\n")
                    .arg(i)
                    .arg(QLatin1String(cases[i].Given))
                    .toUtf8();
    const QString path = env.file("formats.txt");
    qvtest::writeFile(path, text);
    // The same text goes into a file the import makes and into one that is already there, because
    // the two take different ways through the import and must judge a format alike.
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "into a file that exists" : "into a new file");
        const QString deck = env.file(existing ? "old.mdb" : "new.mdb");
        if (existing) {
            ASSERT_TRUE(CreateDeckDB(deck, NoQuestions()).Done());
        }
        const RowsOutcome imported = ImportTextFile(env.State, NoQuestions(), DatabaseKind::Deck, path, deck);
        EXPECT_EQ(imported.Rows, 8);
        EXPECT_TRUE(imported.End.Reason.contains(
            "2 lines could not be imported:\r"
            "    Line 10: Could not update this card: Card 8. The print format \"Shiny\" is none of F (Foil) and NF (Non-Foil).\r"
            "    Line 11: Could not update this card: Card 9. The print format \"NF2\" is none of F (Foil) and NF (Non-Foil)."))
            << imported.End.Reason.toStdString();
        const auto rows = TransferEnv::rows(deck);
        // Ten lines less the two refused. The size is settled first because the loop goes by
        // position.
        ASSERT_EQ(rows.size(), 8u);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].at("PrintFormat").toString(), QLatin1String(cases[i].Stored)) << cases[i].Given;
        }
    }
}

TEST_F(DatabaseTextFiles, HeadersAndTargetsAreCheckedBeforeAnythingChanges)
{
    // Wraps a path as the answer of a chooser that ended normally.
    auto chosen = [](const QString& path) { return FileChoice{path, Outcome::Finished()}; };
    const QString master = env.file("m.txt");
    qvtest::writeFile(master, ";Master DB\r\n");
    // Answers file choosers from Files and records each one asked in Choosers. The record goes on
    // growing from one command to the next until it is cleared.
    ScriptedQuestions q;
    q.Files = {chosen(master)};
    Outcome end = ImportTextToDatabase(env.State, q, DatabaseKind::Deck);
    // A good header of the wrong kind is a refusal, neither a failure nor a cancel, and has a
    // message of its own.
    EXPECT_TRUE(end.End == Outcome::Ending::Refused);
    EXPECT_EQ(end.Reason, QStringLiteral("The selected Import File is not a valid Deck text file."));
    EXPECT_EQ(end.Style, msgstyle::Exclamation);
    EXPECT_EQ(q.Choosers.size(), 1u); // the target was not asked for
    EXPECT_EQ(q.Choosers[0].Title, "Choose a text file to load (Comma-Delimited)");
    // The target is one of the program's own card files, not an Access one.
    const QString listed = env.file("listed.txt");
    qvtest::writeFile(listed, ";Deck DB\r\n");
    q.Files = {chosen(listed)};
    (void)ImportTextToDatabase(env.State, q, DatabaseKind::Deck);
    // One chooser from the first command plus two from this one, for the text and for the target.
    // It is the third that shows the filter offered for the target.
    ASSERT_EQ(q.Choosers.size(), 3u);
    EXPECT_TRUE(q.Choosers[2].Filter.startsWith("Card Database (*.mdb)|*.mdb|")) << q.Choosers[2].Filter.toStdString();

    const QString bad = env.file("b.txt");
    // Without the semicolon the text has no header at all, so the message speaks of a text file in
    // general and not of a Deck text file.
    qvtest::writeFile(bad, "Deck\r\n");
    q.Files = {chosen(bad)};
    end = ImportTextToDatabase(env.State, q, DatabaseKind::Deck);
    EXPECT_EQ(end.Reason, QStringLiteral("The selected Import File is not a valid text file."));

    const QString deckText = env.file("d.txt");
    qvtest::writeFile(deckText, ";Deck DB\r\n");
    const QString inv = env.file("inv.mdb");
    // The text is a good deck file this time, so the refusal can only come from the kind of the
    // target.
    CreateInventoryDB(inv);
    q.Files = {chosen(deckText), chosen(inv)};
    // Cleared so that the count below covers this command alone.
    q.Choosers.clear();
    end = ImportTextToDatabase(env.State, q, DatabaseKind::Deck);
    EXPECT_EQ(end.Reason, QStringLiteral("The source and target database must be of the same type"));
    ASSERT_EQ(q.Choosers.size(), 2u);
    EXPECT_EQ(q.Choosers[1].Title, QStringLiteral("Choose a Deck to create/append"));

    // The header alone into a new deck: created, 0 cards, shown.
    const QString deck = env.file("new.mdb");
    q.Files = {chosen(deckText), chosen(deck)};
    end = ImportTextToDatabase(env.State, q, DatabaseKind::Deck);
    EXPECT_TRUE(end.Done());
    EXPECT_EQ(end.Reason, QStringLiteral("Conversion complete\r0 cards were added"));
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), deck);
    // Covers the whole test up to here: the refusals as well as the finished import left their
    // words in the outcome.
    EXPECT_EQ(env.prompts(), QStringList()); // everything was for the window to tell

    // A chooser that fails is told as a failure, not taken for a cancel.
    q.Files = {FileChoice{QString(), Outcome::FailedWith("Path not found")}};
    end = ImportTextToDatabase(env.State, q, DatabaseKind::Deck);
    EXPECT_TRUE(end.End == Outcome::Ending::Failed);
    EXPECT_EQ(end.Reason, "Path not found");
}

// Covers three runs of the same 30 rows: into the file they came from, into an empty file with a
// cancel, and into a new file with a cancel.
TEST_F(DatabaseTextFiles, CancelledImportAddsNothingAndDuplicatesAreReported)
{
    const QString src = env.file("lang.mdb");
    CreateLanguageDB(src);
    fill(src, DatabaseKind::Language, 30);
    const QString text = env.file("lang.txt");
    ASSERT_EQ(WriteDatabaseText(env.State, src, DatabaseKind::Language, "SELECT * FROM Cards ", text).Rows, 30);

    // Importing into the same file: every name is a duplicate.
    env.Ui.Messages.clear();
    const RowsOutcome same = ImportTextFile(env.State, NoQuestions(), DatabaseKind::Language, text, src);
    // Nothing is added, yet the run counts as complete with 0 cards. A cancelled run gives -1
    // instead, so the two can be told apart.
    ASSERT_EQ(same.Rows, 0);
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_TRUE(same.End.Reason.startsWith(QStringLiteral("Conversion complete\r0 cards were added\r\r"
                                                          "30 lines could not be imported:\r"
                                                          "    Line 2: Card already in database 'Card 0 ")))
        << same.End.Reason.toStdString();
    // Ten of the 30 refused lines are shown and the remaining 20 just counted.
    EXPECT_TRUE(same.End.Reason.endsWith(QStringLiteral("\r    ... and 20 more")));

    const QString target = env.file("target.mdb");
    CreateLanguageDB(target);
    int calls = 0;
    // Runs at each step of the progress box and presses its button on the second one, when the
    // import is already under way. The callback stays in place for the next import too.
    env.Ui.Box.OnStep = [this, &calls](int) {
        if (++calls == 2)
            env.Ui.Box.ButtonClicked();
    };
    RowsOutcome cancelled = ImportTextFile(env.State, NoQuestions(), DatabaseKind::Language, text, target);
    EXPECT_EQ(cancelled.Rows, -1);
    EXPECT_TRUE(cancelled.End.Cancelled());
    EXPECT_EQ(cancelled.End.Reason, QStringLiteral("Import canceled\rNo cards were added"));
    // The target existed before and was empty, so any row here would be one the cancel failed to
    // take back.
    EXPECT_TRUE(TransferEnv::rows(target).empty());

    // Cancelled into a file that did not exist: none is made, and no
    // half-built file is left beside it.
    calls = 0;
    const QString fresh = env.file("fresh.mdb");
    cancelled = ImportTextFile(env.State, NoQuestions(), DatabaseKind::Language, text, fresh);
    EXPECT_EQ(cancelled.Rows, -1);
    EXPECT_EQ(cancelled.End.Reason, QStringLiteral("Import canceled\rNo cards were added"));
    // The pattern catches the target itself and also a working file whose name starts the same
    // way.
    EXPECT_EQ(QDir(env.Dir.path()).entryList({"fresh*"}, QDir::Files), QStringList());
}

// A new file gets its key after its rows; the rows the key then refuses are
// told as the key refuses them in a file that has it already (row by row as
// they come): in line order among the other problems, the first ten shown.
TEST_F(DatabaseTextFiles, DuplicatesOfANewFileAreToldAsRowByRow)
{
    const int fields = int(DatabaseTextOrder(DatabaseKind::Language).size());
    // Builds a full line with the name first and the other fields as "", so it passes the field
    // count and can only be refused for its name.
    auto line = [fields](const QString& name) {
        QString l = QLatin1Char('"') + name + QLatin1Char('"');
        for (int i = 1; i < fields; ++i)
            l += QStringLiteral(",\"\"");
        return l + QStringLiteral("\r\n");
    };
    // Five characters longer than a name may be. It is stored cut to CardNameSize, so two of them
    // collide in the file, while the message still tells the name as the text gives it.
    const QString longName = QStringLiteral("Long ") + QString(CardNameSize, QLatin1Char('n'));
    QString text = QStringLiteral(";Language DB\r\n") + line("Alpha") + line("Beta") + line(longName) + line("ALPHA") +
                   line(longName) + line("beta");
    for (int i = 0; i < 9; ++i)
        text += QStringLiteral("\"Short %1\"\r\n").arg(i);
    const QString textPath = env.file("dups.txt");
    qvtest::writeFile(textPath, text.toUtf8());
    // The call of arg belongs to the last literal alone and replaces each %1 in it at once. The
    // long name is joined on outside it.
    const QString expected = QStringLiteral("Conversion complete\r3 cards were added\r\r"
                                            "12 lines could not be imported:\r"
                                            "    Line 5: Card already in database 'ALPHA'. You cannot have duplicates in this database.\r"
                                            "    Line 6: Card already in database '") +
                             longName +
                             QStringLiteral("'. You cannot have duplicates in this database.\r"
                                            "    Line 7: Card already in database 'beta'. You cannot have duplicates in this database.\r"
                                            "    Line 8: 1 fields where %1 are expected\r"
                                            "    Line 9: 1 fields where %1 are expected\r"
                                            "    Line 10: 1 fields where %1 are expected\r"
                                            "    Line 11: 1 fields where %1 are expected\r"
                                            "    Line 12: 1 fields where %1 are expected\r"
                                            "    Line 13: 1 fields where %1 are expected\r"
                                            "    Line 14: 1 fields where %1 are expected\r"
                                            "    ... and 2 more")
                                 .arg(fields);
    const QString made = env.file("made.mdb");  // new: its key comes after the rows
    const QString had = env.file("had.mdb");    // made empty first: the key is there
    ASSERT_TRUE(CreateLanguageDB(had).Done());
    // For the new file the duplicates come to light only after the last line has been read, later
    // than the short lines. They must still be told before them, as both targets are held to the
    // same text.
    for (const QString& target : {made, had}) {
        SCOPED_TRACE(target.toStdString());
        const RowsOutcome imported = ImportTextFile(env.State, NoQuestions(), DatabaseKind::Language, textPath, target);
        EXPECT_EQ(imported.Rows, 3);
        EXPECT_EQ(imported.End.Reason, expected);
        QStringList names;
        for (const auto& row : TransferEnv::rows(target))
            names << row.at("Name").toString();
        // The first of each pair is kept: Alpha and not ALPHA, Beta and not beta.
        EXPECT_EQ(names, QStringList({"Alpha", "Beta", longName.left(CardNameSize)}));
    }
    // The key is whole again: a duplicate added later is refused.
    DatabasePtr db = OpenDatabase(made);
    // Differs from the stored Beta in letter case only, so the statement fails if the key is in
    // place and compares as it should.
    EXPECT_THROW(db->Execute(QStringLiteral("INSERT INTO Cards (Name) VALUES ('BETA')")), VbError);
    db->Close();
}

// Runs the menu command once to the end and twice into a cancel, with the exported deck open in a
// grid all the while.
TEST_F(DatabaseTextFiles, ExportThroughTheMenuCommand)
{
    // The dot in the folder name makes sure the suggested text name is formed from the file name
    // alone: "my deck" is expected below.
    const QString deck = env.file("Cards.old/my deck.mdb");
    QDir().mkpath(env.file("Cards.old"));
    CreateDeckDB(deck, NoQuestions());
    fill(deck, DatabaseKind::Deck, 3);
    // The one row with edition ZZ, which the statement given further down picks out from the other
    // three.
    AddRow(deck, {{"Qty", 1}, {"Name", "Other"}, {"Edition", "ZZ"}, {"PrintFormat", "NF"}});
    // Open in the bottom grid: closed for the export, shown there again.
    LoadFileTold(env.State, 2, deck);
    // Settled before the export, so that the same check afterwards means the deck was shown again.
    ASSERT_EQ(SlotOfGrid(env.State, 2).Path(), deck);

    const QString text = env.file("Cards.old/my deck");
    // The target already has content, which the finished export must replace in full.
    qvtest::writeFile(text, "old content");
    const FileChoice deckChosen{deck, Outcome::Finished()};
    const FileChoice textChosen{text, Outcome::Finished()};
    ScriptedQuestions q;
    q.Files = {deckChosen, textChosen};
    QString asked;
    // Stands for the step that asks which cards to export. It returns the statement to run; an
    // empty optional means the user gave up.
    Outcome end = ExportDatabaseToText(env.State, q, [&asked](AppState&) {
        asked = QStringLiteral("yes");
        return std::optional<QString>(QStringLiteral("SELECT * FROM Cards WHERE [Edition] IN (\"ZZ\")"));
    });
    EXPECT_EQ(asked, "yes");
    ASSERT_EQ(q.Choosers.size(), 2u);
    EXPECT_EQ(q.Choosers[1].FileName, QStringLiteral("my deck"));
    EXPECT_TRUE(end.Done());
    EXPECT_EQ(end.Reason, QStringLiteral("Conversion complete\r1 records were written"));
    EXPECT_EQ(end.Style, msgstyle::Information);
    // Just the chosen row is written. The fields it never got show how a Null is written in each
    // column, with "" in the quoted ones and nothing in the bare ones.
    EXPECT_EQ(qvtest::readFile(text),
              QByteArray(";Deck DB\r\n1,\"Other\",,,\"\",,,\"\",,ZZ,,\"\",\"\",\"\",\"\",\"\",\"\",\"NF\"\r\n"));
    EXPECT_EQ(SlotOfGrid(env.State, 2).Path(), deck);

    // A cancelled chooser, and a Cancel during the export: the old file stays.
    q.Files = {deckChosen, textChosen};
    // No statement comes back, so the command ends as cancelled though both files were chosen.
    end = ExportDatabaseToText(env.State, q, [](AppState&) { return std::optional<QString>(); });
    EXPECT_TRUE(end.Cancelled());
    EXPECT_EQ(end.Reason, QStringLiteral("Export To Text canceled"));
    EXPECT_EQ(end.Style, msgstyle::Exclamation);
    // The answers are laid out anew for each command.
    q.Files = {deckChosen, textChosen};
    // Presses the button at each step, so the export is cancelled as soon as it reports progress.
    env.Ui.Box.OnStep = [this](int) { env.Ui.Box.ButtonClicked(); };
    end = ExportDatabaseToText(env.State, q, [](AppState&) { return std::optional<QString>("SELECT * FROM Cards "); });
    EXPECT_TRUE(end.Cancelled());
    EXPECT_EQ(end.Reason, QStringLiteral("Export To Text canceled"));
    EXPECT_TRUE(qvtest::readFile(text).contains("\"Other\""));
    // The deck has to return to its grid after a cancel just as after a finished export.
    EXPECT_EQ(SlotOfGrid(env.State, 2).Path(), deck);
}

// A damaged or random file gives one summary, however many of its lines are
// bad: the count and the first few.
TEST_F(DatabaseTextFiles, ADamagedFileGivesOneSummary)
{
    QByteArray bytes = ";Deck DB\r\n";
    // A fixed start value gives the same bytes in each run, so a failure can be repeated.
    quint32 seed = 12345;
    for (int line = 0; line < 781; ++line) {
        for (int i = 0; i < 30; ++i) {
            // The unsigned 32-bit product wraps round, which is well defined and part of the
            // generator. The upper bits are used below because the low ones of such a generator
            // repeat after a short while.
            seed = seed * 1103515245u + 12345u;
            // Gives characters from 33 to 122, so there are no blanks and no control characters
            // that could break a line.
            const char c = char(33 + (seed >> 16) % 90);
            // Quotes are turned into commas, so no value can run on past its line and each of the
            // 781 lines stays a record of its own.
            bytes += c == '"' ? ',' : c;
        }
        bytes += "\r\n";
    }
    const QString text = env.file("random.txt");
    qvtest::writeFile(text, bytes);
    env.Ui.Messages.clear();
    const QString summary = ImportTextFile(env.State, NoQuestions(), DatabaseKind::Deck, text, env.file("random.mdb")).End.Reason;
    EXPECT_TRUE(env.Ui.Messages.empty()) << env.prompts().mid(0, 3).join("|").toStdString();
    EXPECT_TRUE(summary.startsWith("Conversion complete\r")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(" lines could not be imported:\r    Line 2: ")) << summary.toStdString();
    // The closing "... and" entry does not start with "Line" and so is not counted; what is left
    // must match the limit exactly.
    EXPECT_EQ(summary.count("\r    Line "), DatabaseTextProblemsShown);
}

// A target that is no card database is named as such, by every command that
// writes into an existing file, and nothing is written to it.
TEST_F(DatabaseTextFiles, TargetsThatAreNoCardDatabaseAreNamedSo)
{
    const QString notes = env.file("notes.mdb");
    // Plain text, which the engine does not recognize as a database at all.
    qvtest::writeFile(notes, "Shopping: 4 Shock, 2 Bolt\r\n");
    const QString truncated = env.file("truncated.mdb");
    {
        const QString whole = env.file("whole.mdb");
        CreateDeckDB(whole, NoQuestions());
        // The first 1000 bytes still carry the SQLite header, so the file is recognized, but its
        // pages are cut off. That leads to another cause than the plain text does.
        qvtest::writeFile(truncated, qvtest::readFile(whole).left(1000));
    }
    const QString other = env.file("other program.mdb");
    {
        // A sound database that merely has no Cards table, so the engine opens it without
        // complaint and the refusal has to come from the check of its tables.
        DatabasePtr db = CreateDatabase(other);
        db->Execute("CREATE TABLE Notes (Line TEXT)");
        db->Close();
    }
    const QString deckText = env.file("d.txt");
    // The sources of the three commands are good and hold a card each, which leaves the target as
    // the only reason to refuse.
    qvtest::writeFile(deckText, ";Deck DB\r\n1,\"Shock\",\"R\",\"R\",\"Instant\",\"\",,\"\",\"C\",\"TE\",0.25,\"\",\"\",\"\",1,\"\",\"\",\"NF\"\r\n");
    const QString dec = env.file("d.dec");
    qvtest::writeFile(dec, "4 Shock\n");
    const QString source = env.file("source.mdb");
    CreateDeckDB(source, NoQuestions());
    AddRow(source, {{"Qty", 1}, {"Name", "Shock"}, {"PrintFormat", "NF"}});

    // The deck list command shows its own message, while the other two return an outcome that
    // TellOutcome then shows. In this way all three can be judged by the prompts.
    const std::pair<const char*, std::function<void(const QString&)>> commands[] = {
        {"whole-database text",
         [&](const QString& t) { TellOutcome(env.State, ImportTextFile(env.State, NoQuestions(), DatabaseKind::Deck, deckText, t).End); }},
        {"deck list", [&](const QString& t) { ImportDeckListTold(env.State, dec, t); }},
        {"copy",
         [&](const QString& t) {
             const RowsOutcome copied = CopyDatabaseRecords(env.State, source, t);
             EXPECT_EQ(copied.Rows, -1);
             TellOutcome(env.State, copied.End);
         }},
    };
    // The engine's part of the message, by target. The sentence before it is the same for all
    // three commands.
    const std::map<QString, QString> causes = {
        {notes, "Unrecognized database format '" + notes + "'."},
        {truncated, "Unrecognized database format '" + truncated + "': the file is damaged (database disk image is malformed)."},
        {other, "It has no \"Cards\" table, so it is not a card database."},
    };
    for (const QString& target : {notes, truncated, other}) {
        // Read before the first command, so each later comparison is with the untouched file.
        const QByteArray before = qvtest::readFile(target);
        for (const auto& [name, run] : commands) {
            SCOPED_TRACE(std::string(name) + " into " + target.toStdString());
            // Messages pile up otherwise, and the check below expects the words of this one
            // command.
            env.Ui.Messages.clear();
            run(target);
            // The words, then why the file is none (the engine's error on it).
            EXPECT_EQ(env.prompts().join('\n').toStdString(),
                      (target + " is not a card database or is damaged.\r" + causes.at(target)).toStdString());
            EXPECT_EQ(qvtest::readFile(target), before);
        }
    }
}

namespace {

// A small file system of its own, filled up: every write to it fails for
// want of room. Needs the right to mount (the test is skipped without it).
class FullDisk {
public:
    explicit FullDisk(const QString& folder) : folder_(folder)
    {
        // The folder has to exist, since a file system is mounted on top of it.
        QDir().mkpath(folder);
        mounted_ = ::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0;
        // Stops before the filler is written. Without the mount the folder lies on the ordinary
        // disk, and the loop below would go on until that one was full.
        if (!mounted_)
            return;
        QFile filler(folder + "/filler");
        // Unbuffered, so that write reports at once that the room has run out and does not merely
        // put the block into a buffer.
        filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        // Large blocks take most of the room quickly and smaller ones the rest, down to the last
        // byte. Each size goes on until a block is not taken whole. The filler stays on the disk
        // when the constructor returns and keeps it full.
        for (const qsizetype size : {4096, 512, 1}) {
            const QByteArray block(size, 'x');
            while (filler.write(block) == block.size()) {
            }
        }
    }
    ~FullDisk()
    {
        // Only what was mounted is taken down. MNT_DETACH removes it from the tree at once, even
        // if a file in it is still open.
        if (mounted_)
            ::umount2(folder_.toLocal8Bit().constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    // Kept for the destructor, which has to name the mount point again.
    QString folder_;
    bool mounted_ = false;
};

} // namespace

// A full disk is named as such by the commands that write text files.
TEST_F(DatabaseTextFiles, AFullDiskIsNamedAsSuch)
{
    // A local of the test, so it is taken down before the fixture removes the temporary folder it
    // lies in.
    FullDisk disk(env.file("small disk"));
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system is not allowed here";
    // The deck is on the ordinary disk; just the text files to be written are aimed at the full
    // one.
    const QString deck = env.file("deck.mdb");
    CreateDeckDB(deck, NoQuestions());
    for (int i = 0; i < 100; ++i)
        AddRow(deck, {{"Qty", 1}, {"Name", QStringLiteral("Card number %1 with a longer name").arg(i)},
                      {"PrintFormat", "NF"}});
    const QString dec = env.file("small disk/deck.dec");
    const QString text = env.file("small disk/deck.txt");
    const std::pair<QString, std::function<void()>> commands[] = {
        {dec,
         [&] {
             // This command asks for its files itself, so the answers are laid out before it runs.
             // The other is given its paths directly and returns its outcome, which TellOutcome
             // shows.
             env.Ui.OpenFileAnswers = {deck};
             env.Ui.SaveFileAnswers = {dec};
             ExportApprenticeDeckTold(env.State);
         }},
        {text,
         [&] {
             const RowsOutcome written = WriteDatabaseText(env.State, deck, DatabaseKind::Deck, "SELECT * FROM Cards", text);
             EXPECT_EQ(written.Rows, -1);
             TellOutcome(env.State, written.End);
         }},
    };
    for (const auto& [target, run] : commands) {
        SCOPED_TRACE(target.toStdString());
        env.Ui.Messages.clear();
        run();
        // Exactly one message is expected, and it names the file that was to be written.
        EXPECT_EQ(env.prompts(),
                  QStringList({"Export Error\rDisk full: there is no room left on the drive of " + target}));
        // Creating a file can still succeed on a full disk, so a failed export has to remove what
        // it began, even a file of no bytes.
        EXPECT_FALSE(QFile::exists(target));
    }
}

// The sample whole-database text files of tests/data: each comes in whole,
// and what the program writes for the rows it read is the file again, byte
// for byte (an older file's undoubled quotes come back doubled).
TEST_F(DatabaseTextFiles, SampleFilesImportAndExportAsTheyStand)
{
    struct Case {
        const char* File;
        DatabaseKind Kind;
        int Rows;
        // False for the older master file: its single quotes inside values are read but written
        // doubled, so the text differs though the rows are the same.
        bool SameBytesBack;
    } cases[] = {
        {"database_text/stompy_deck.txt", DatabaseKind::Deck, 8, true},
        {"database_text/binder_inventory.txt", DatabaseKind::Inventory, 5, true},
        {"database_text/older_master_undoubled_quotes.txt", DatabaseKind::Master, 3, false},
    };
    // Keeps the card file made for each kind, so that single fields can be looked up after the
    // loop.
    std::map<DatabaseKind, QString> imported;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const QString db = env.file(QStringLiteral("sample%1.mdb").arg(KindNumber(c.Kind)));
        env.Ui.Messages.clear();
        const RowsOutcome read = ImportTextFile(env.State, NoQuestions(), c.Kind, qvtest::fixture(c.File), db);
        ASSERT_EQ(read.Rows, c.Rows) << read.End.Reason.toStdString();
        const QString back = env.file(QStringLiteral("back%1.txt").arg(KindNumber(c.Kind)));
        ASSERT_EQ(WriteDatabaseText(env.State, db, c.Kind, "SELECT * FROM Cards ", back).Rows, c.Rows);
        // Compares bytes and not rows, so a change in quoting, line ends or number form would
        // show.
        if (c.SameBytesBack) {
            EXPECT_EQ(qvtest::readFile(back), qvtest::readFile(qvtest::fixture(c.File)));
        }
        imported[c.Kind] = db;
    }

    struct Value {
        DatabaseKind Kind;
        const char* Name;
        const char* Field;
        // A Null here means that the field itself must be Null; other values are compared by their
        // text.
        QVariant Want;
    } values[] = {
        {DatabaseKind::Deck, "Grizzly Bears", "Note", QString::fromUtf8("from the \"starter\" box")},
        {DatabaseKind::Deck, "Fog", "Note", QString::fromUtf8("two main,\r\ntwo side")},
        {DatabaseKind::Deck, "Fog", "Sideboard", 2},
        {DatabaseKind::Deck, "Giant Growth", "LangName", QString::fromUtf8("Riesenwuchs")},
        {DatabaseKind::Deck, "Forest", "LangName", QString::fromUtf8("Forest (1)")},
        {DatabaseKind::Inventory, "Llanowar Elves", "Note", QString::fromUtf8("Andr\xc3\xa9's trade, 1998")},
        {DatabaseKind::Inventory, "Llanowar Elves", "Buy", QVariant()},
        {DatabaseKind::Inventory, "Shivan Dragon", "Note", QString::fromUtf8("kept in a top loader, \"mint\"")},
        {DatabaseKind::Inventory, "Giant Growth", "PrintFormat", QString::fromUtf8("F")},
        {DatabaseKind::Master, "Black Knight", "Misc", QString::fromUtf8("the \"first strike\" one")},
        {DatabaseKind::Master, "Island (1)", "Seq", 211},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(std::string(v.Name) + " " + v.Field);
        // Without this a name that is not in the file would pass, because none of the checks in
        // the loop would run.
        bool found = false;
        for (const auto& row : TransferEnv::rows(imported[v.Kind]))
            if (row.at("Name").toString() == QString::fromUtf8(v.Name)) {
                found = true;
                const QVariant& got = row.at(QString::fromUtf8(v.Field));
                // Asked apart from the text comparison, in which a Null and an empty string would
                // look alike.
                if (v.Want.isNull())
                    EXPECT_TRUE(got.isNull()) << got.toString().toStdString();
                else
                    EXPECT_EQ(got.toString(), v.Want.toString());
            }
        EXPECT_TRUE(found);
    }
    // The quotes that stood single in the older file must be doubled in what the program wrote for
    // it.
    EXPECT_TRUE(qvtest::readFile(env.file(QStringLiteral("back%1.txt").arg(int(DatabaseKind::Master))))
                    .contains(",\"the \"\"first strike\"\" one\","));
}
