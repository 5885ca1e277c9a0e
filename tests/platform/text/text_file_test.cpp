/*
 * Checks the path of text between files and strings: bytes are judged to be UTF-8 or not, decoded,
 * cut into lines, and written back. Bytes that are not valid UTF-8 are read as Windows-1252,
 * whereas writing gives UTF-8 without a byte order mark and CR LF after each line. The file tests
 * work in temporary folders. The writer tests compare raw bytes on disk, since replacing a file
 * has to wait for Close while appending leaves the old content in place.
 */
#include "platform/text/text_codec.h"
#include "platform/text/text_file_reader.h"
#include "platform/text/text_file_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {
// EXPECT lets the helper go on after a failed Open; ReadLine then returns false at once and the
// list comes back empty.
QStringList readLines(const QString& path)
{
    TextFileReader r;
    EXPECT_TRUE(r.Open(path)) << r.ErrorString().toStdString();
    QStringList lines;
    QString line;
    while (r.ReadLine(line))
        lines.append(line);
    return lines;
}
} // namespace

TEST(TextCodec, ValidUtf8IsToldFromOtherBytes)
{
    // The overlong rows spell a character in more bytes than it needs: C0 AF carries only the bits
    // of 2F, a slash that fits in one byte. F4 90 80 80 works out at 0x110000, one past the last
    // code point.
    struct Case { QByteArray bytes; bool valid; };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9", true},              // é
        {"\xE6\x97\xA5\xE6\x9C\xAC", true}, // 日本
        {"\xF0\x9F\x82\xA1", true},      // a playing card, 4 bytes
        {"\xE9", false},                 // é in Windows-1252
        {"Lim-D\xFBl's Vault", false},   // û in Windows-1252
        {"\xC3", false},                 // cut short
        {"\xE6\x97", false},             // cut short
        {"\xC0\xAF", false},             // overlong
        {"\xE0\x80\xAF", false},         // overlong
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\x93quoted\x94", false},       // Windows-1252 quotes
    };
    for (const auto& c : cases)
        EXPECT_EQ(textcodec::IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().toStdString();
}

TEST(TextCodec, DecodesWindows1252WhenNotUtf8)
{
    // FB cannot occur in UTF-8, so the whole text falls back to Windows-1252, where it is û.
    EXPECT_EQ(textcodec::Decode("Lim-D\xFBl's Vault"), QString::fromUtf8("Lim-Dûl's Vault"));
    EXPECT_EQ(textcodec::Decode("\x80 \x85 \x8A \x93x\x94 \x99 \x9F"), QString::fromUtf8("€ … Š “x” ™ Ÿ"));
    // The five bytes the code page leaves free keep their number.
    EXPECT_EQ(textcodec::Decode("\x81\x8D\x8F\x90\x9D\xE9"), QString::fromUtf8("\u0081\u008D\u008F\u0090\u009Dé"));
    EXPECT_EQ(textcodec::Decode("\xEF\xBB\xBF" "Æther"), QString::fromUtf8("Æther")); // BOM dropped
    EXPECT_EQ(textcodec::Encode(QString::fromUtf8("Æther")), QByteArray("\xC3\x86ther"));
}

TEST(TextFileReader, ReadsEachLineEndInBothEncodings)
{
    qvtest::TempDir dir;
    // A line end closes a line and does not open a new one, so a final end adds no blank line, and
    // a last line without an end still counts. In blank-lines the ends are CR LF, CR LF, LF, CR,
    // CR, which gives a, two blank lines, b and one blank line.
    struct Case { const char* name; QByteArray bytes; QStringList want; };
    const QString aether = QString::fromUtf8("Æther Storm");
    const QString kanji = QString::fromUtf8("日本");
    const Case cases[] = {
        {"utf8-crlf", "\xC3\x86ther Storm\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n", {aether, kanji}},
        {"utf8-lf", "\xC3\x86ther Storm\n\xE6\x97\xA5\xE6\x9C\xAC\n", {aether, kanji}},
        {"utf8-cr", "\xC3\x86ther Storm\r\xE6\x97\xA5\xE6\x9C\xAC\r", {aether, kanji}},
        {"1252-crlf", "\xC6ther Storm\r\nx\r\n", {aether, "x"}},
        {"1252-lf", "\xC6ther Storm\nx\n", {aether, "x"}},
        {"1252-cr", "\xC6ther Storm\rx\r", {aether, "x"}},
        {"no-final-end", "a\r\nb", {"a", "b"}},
        {"blank-lines", "a\r\n\r\n\nb\r\r", {"a", "", "", "b", ""}},
        {"mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"empty", "", {}},
        {"only-end", "\r\n", {""}},
    };
    for (const auto& c : cases) {
        const QString path = dir.file(c.name);
        qvtest::writeFile(path, c.bytes);
        EXPECT_EQ(readLines(path), c.want) << c.name;
    }
}

TEST(TextFileReader, MissingFileFailsWithAReason)
{
    qvtest::TempDir dir;
    TextFileReader r;
    EXPECT_FALSE(r.Open(dir.file("none.txt")));
    EXPECT_FALSE(r.ErrorString().isEmpty());
    QString line;
    EXPECT_FALSE(r.ReadLine(line));
}

TEST(TextFileWriter, WritesUtf8WithoutBomAndCrLf)
{
    qvtest::TempDir dir;
    const QString path = dir.file("out.txt");
    ASSERT_TRUE(WriteTextFile(path, {QString::fromUtf8("Æther"), "", QString::fromUtf8("日本")}));
    EXPECT_EQ(qvtest::readFile(path), QByteArray("\xC3\x86ther\r\n\r\n\xE6\x97\xA5\xE6\x9C\xAC\r\n"));
    // What we write reads back the same.
    EXPECT_EQ(readLines(path), (QStringList{QString::fromUtf8("Æther"), "", QString::fromUtf8("日本")}));
}

TEST(TextFileWriter, AppendKeepsWhatIsThereAndReplaceOnlyAtClose)
{
    qvtest::TempDir dir;
    const QString path = dir.file("log.txt");
    qvtest::writeFile(path, "old\r\n");
    {
        // No Close here: leaving the scope has to be enough to bring the appended line into the
        // file.
        TextFileWriter w;
        ASSERT_TRUE(w.Open(path, TextFileWriter::Mode::Append));
        w.WriteLine("new");
    }
    EXPECT_EQ(qvtest::readFile(path), QByteArray("old\r\nnew\r\n"));

    TextFileWriter w;
    ASSERT_TRUE(w.Open(path));
    w.WriteLine("replaced");
    EXPECT_EQ(qvtest::readFile(path), QByteArray("old\r\nnew\r\n")) << "replaced before Close";
    w.Cancel();
    EXPECT_EQ(qvtest::readFile(path), QByteArray("old\r\nnew\r\n")) << "Cancel keeps the old file";

    // A writer can be opened again after Cancel.
    ASSERT_TRUE(w.Open(path));
    w.WriteLine("replaced");
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(qvtest::readFile(path), QByteArray("replaced\r\n"));
}

TEST(TextFileWriter, OpenFailsInAMissingFolder)
{
    qvtest::TempDir dir;
    TextFileWriter w;
    EXPECT_FALSE(w.Open(dir.file("no/such/folder/x.txt"), TextFileWriter::Mode::Append));
    EXPECT_FALSE(w.IsOpen());
    EXPECT_FALSE(w.WriteLine("x"));
}
