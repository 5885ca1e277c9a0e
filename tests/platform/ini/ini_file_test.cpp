/*
 * Checks an INI profile held in memory, its trip to and from disk, and the one-shot helpers that
 * read or write a single value by path. Text goes in through setText or load, is looked up by
 * section and key without regard to case, and comes out again through text or save. The expected
 * strings are compared whole, so a change in line ends, spacing or order shows up here.
 */
#include "platform/ini/ini_file.h"
#include "platform/text/text_file_reader.h"

#include "support/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using qvtest::readFile;
using qvtest::TempDir;
using qvtest::writeFile;

TEST(IniFile, ReadsNamesWithoutCaseAndValuesTrimmed)
{
    IniFile f;
    // Sound has blanks around both name and value, so the lookups below pass only if both are
    // trimmed.
    f.setText("; a comment\n[General]\n  Sound =  -1  \nEmpty=\n[print]\nPrint Notes=0\n");
    EXPECT_EQ(f.value("GENERAL", "sound"), "-1");
    // A key that is present with nothing after the = yields an empty value; the default is used
    // only when the key or its section is missing.
    EXPECT_EQ(f.value("General", "Empty", "dflt"), "");
    EXPECT_TRUE(f.contains("General", "Empty"));
    EXPECT_EQ(f.value("General", "Missing", "dflt"), "dflt");
    EXPECT_EQ(f.value("Nowhere", "Sound", "d"), "d");
    EXPECT_EQ(f.value("Print", "PRINT NOTES"), "0");
    // A key of another section is not found.
    EXPECT_FALSE(f.contains("Print", "Sound"));
    // A comment line is no key.
    EXPECT_FALSE(f.contains("General", "; a comment"));
    // Names beyond ASCII compare without case too.
    f.setText(QStringLiteral("[Ärger]\nÜbel Wert=2\n"));
    EXPECT_EQ(f.value(QStringLiteral("äRGER"), QStringLiteral("üBEL wERT")), "2");
}

TEST(IniFile, FirstSectionAndFirstKeyWin)
{
    IniFile f;
    // The second [a] counts as a repeat of [A] and is passed over whole: even j, which only the
    // repeat holds, is not found.
    f.setText("[A]\nk=1\nk=2\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(f.value("a", "K"), "1");
    EXPECT_FALSE(f.contains("A", "j"));
}

TEST(IniFile, WriteReplacesOrAppendsAndKeepsEverythingElse)
{
    IniFile f;
    f.setText("; keep me\n[General]\nSound=1\nUnknown Key=x\n\n[Print]\nPrint Notes=1\n");
    // A replaced line takes the key's spelling from the call, while the section header keeps the
    // one it had.
    f.setValue("general", "SOUND", "0");            // replaced in place
    // Only the first = parts key from value, so "a=b" survives being read back. The new line goes
    // before the blank line that closes the section.
    f.setValue("General", "New Key", "a=b");        // appended at the end of its section
    f.setValue("Grids", "Bottom Grid Height", "3000"); // new section at the end
    EXPECT_EQ(f.text(),
              "; keep me\r\n[General]\r\nSOUND=0\r\nUnknown Key=x\r\nNew Key=a=b\r\n\r\n[Print]\r\n"
              "Print Notes=1\r\n\r\n[Grids]\r\nBottom Grid Height=3000\r\n");
    EXPECT_EQ(f.value("General", "new key"), "a=b");
}

TEST(IniFile, ALineBreakInAValueCannotAddLines)
{
    IniFile f;
    // The line breaks become spaces on the way in. Kept as they are, they would start a real
    // [General] section when the text is next parsed.
    f.setValue("Print", "Trade List Select Filter", "WHERE x\n[General]\nDebug=True");
    EXPECT_FALSE(f.contains("General", "Debug"));
    EXPECT_EQ(f.sections(), QStringList{"Print"});
    EXPECT_EQ(f.value("Print", "Trade List Select Filter"), "WHERE x [General] Debug=True");
}

TEST(IniFile, FileRoundTripInUtf8WithCrLf)
{
    TempDir dir;
    const QString path = dir.file("quorvane.ini");
    IniFile f;
    ASSERT_TRUE(f.load(path)); // a missing file is an empty profile
    f.setValue("General", "Default Language", QString::fromUtf8("日本語"));
    ASSERT_TRUE(f.save(path));
    // The bytes are compared raw: UTF-8 without a byte order mark, and CrLf ends.
    EXPECT_EQ(readFile(path), QByteArray("[General]\r\nDefault Language=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n"));

    IniFile g;
    ASSERT_TRUE(g.load(path));
    EXPECT_EQ(g.value("general", "default language"), QString::fromUtf8("日本語"));
}

TEST(IniFile, ReadsWindows1252WhenNotUtf8)
{
    TempDir dir;
    const QString path = dir.file("old.ini");
    // \xE7 followed by a plain letter is not valid UTF-8, which forces the fallback. The literal
    // is split there because "a" would otherwise be taken as another hex digit of the escape.
    writeFile(path, QByteArray("[General]\r\nDefault Language=Fran\xE7" "ais\r\nQuote=\x93x\x94\r\n"));
    IniFile f;
    ASSERT_TRUE(f.load(path));
    EXPECT_EQ(f.value("General", "Default Language"), QString::fromUtf8("Français"));
    EXPECT_EQ(f.value("General", "Quote"), QString::fromUtf8("\u201Cx\u201D"));
}

TEST(IniFile, SaveReportsAFileThatCannotBeWritten)
{
    TempDir dir;
    IniFile f;
    f.setValue("General", "Sound", "1");
    // A folder where the file should be: the write must fail, not pass quietly.
    EXPECT_FALSE(f.save(dir.file("missing-folder/quorvane.ini")));
    EXPECT_FALSE(f.errorString().isEmpty());
    EXPECT_FALSE(ini::WritePrivateProfileString("General", "Sound", "1", dir.file("missing-folder/q.ini")));
}

TEST(IniFile, OneShotHelpers)
{
    TempDir dir;
    const QString path = dir.file("q.ini");
    EXPECT_EQ(ini::GetPrivateProfileString("General", "Sound", "dflt", path), "dflt");
    ASSERT_TRUE(ini::WritePrivateProfileString("General", "Sound", "1", path));
    // The second write must replace the first, leaving one Sound line.
    ASSERT_TRUE(ini::WritePrivateProfileString("General", "Sound", "0", path));
    EXPECT_EQ(ini::GetPrivateProfileString("GENERAL", "SOUND", "dflt", path), "0");
    EXPECT_EQ(readFile(path), QByteArray("[General]\r\nSound=0\r\n"));
}

TEST(IniFile, SplitLinesTakesEveryLineEnd)
{
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (QStringList{"a", "b", "c", "d"}));
    // CrLf counts as one line end, and the last one closes its line without opening another: two
    // ends give two lines, not three.
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (QStringList{"a", ""}));
}
