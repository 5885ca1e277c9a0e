#include "app/app_state.h"
#include "app/config_file.h"
#include "platform/text/vb.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using qvtest::TempDir;
using qvtest::writeFile;

namespace {

struct Message {
    QString prompt;
    int style;
};

struct ConfigFixture {
    TempDir dir;
    AppState state;
    std::vector<Message> messages;

    ConfigFixture() { state.AppDir = dir.path() + "/"; }

    void load()
    {
        LoadQuorvaneCFGFile(state, [this](const QString& p, int s) { messages.push_back({p, s}); });
    }
};

const char* const SampleConfig =
    "; editions: name, code, marker, legality, land split, starter R U C L, booster R U C L, unused, in print\r\n"
    "Limited Edition Alpha,A,A,1,0,0,0,0,0,1,3,11,0,--,0\r\n"
    "\"Fourth Edition, White\",4E,A,7,-1,2,13,45,0,1,3,11,0,--,1\r\n"
    "   ; an indented comment\r\n"
    "\r\n"
    "Short,SH,A,1,0,1,2,3,4,5,6,7,8,9\r\n"              // 14 fields, last unquoted: full line
    "Trailing,TR,A,2,0,0,0,0,0,0,0,0,0,0,1,\r\n"         // 15 fields and a comma
    "Too Short,TS,A,1,0,0,0,0,0,0,0,0,0,0,\r\n"          // 14 fields and a comma: skipped
    "Quoted,QT,A,1,0,0,0,0,0,0,0,0,0,\"x\"\r\n"           // last field quoted, 14 fields: skipped
    "Long,LG,A,4,0,0,0,0,0,0,0,0,0,0,1,extra,more\r\n"   // surplus ignored
    "languages\r\n"                                       // no marker in lower case
    "LANGUAGES\r\n"
    "English,EN,0\r\n"
    "German,GE,1\r\n"
    "COLORS\r\n"
    // Land, Artifact, Black, Blue, Gold, Green, Red, White
    "1,2,3, 4,5,6, 7,8,9, 10,11,12, 13,14,15, 16,17,18, 19,20,21, 22,23,24, 99\r\n"
    "0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 255,0,0, 0,0,0\r\n"
    "0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 1,1,1\r\n"
    "0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 2,2,2\r\n"
    "0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 3,3,3\r\n"
    "0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 4,4,4\r\n"
    "0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 5,5,5\r\n"
    "0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 6,6,6\r\n"; // an eighth row: never read

} // namespace

TEST(SplitFields, CasesOfTheLineSplitter)
{
    struct Case {
        const char* line;
        int count;
        int want;
        std::vector<const char*> fields;
    };
    const Case cases[] = {
        {"a, b ,c", 3, 3, {"a", "b", "c"}},
        {"a,b", 4, 4, {"a", "b", "--", "--"}},             // filled up with the filler
        {"a,b,", 4, 2, {"a", "b", "", ""}},                // a trailing comma ends the line
        {"a,\"b\"", 4, 2, {"a", "b", "", ""}},             // a quoted last field ends the line
        {"\"x, y\" ,z", 2, 2, {"x, y", "z"}},              // a comma inside quotes
        {"\"ab\"cd,ef", 3, 3, {"ab", "cd", "ef"}},         // text after the closing quote
        {"\"open,b", 3, 3, {"", "", ""}},                  // no closing quote: nothing is taken
        {"a\"b,c", 2, 2, {"a\"b", "c"}},                   // a quote inside a field is ordinary
        {"\"a\"\"b\",c", 3, 3, {"a", "b", "c"}},           // a doubled quote is no escape
        {"\ta ,b", 2, 2, {"\ta", "b"}},                    // only blanks are stripped
        {"a,b,c,d", 2, 2, {"a", "b"}},                     // surplus left unconsumed
        {"x", 0, 0, {}},
    };
    for (const auto& c : cases) {
        QString line = QString::fromUtf8(c.line);
        std::vector<QString> fields(1, "stale");
        EXPECT_EQ(SplitFields(line, static_cast<int16_t>(c.count), fields), c.want) << c.line;
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(fields[i], QString::fromUtf8(c.fields[i])) << c.line << " field " << i;
    }
    QString rest = "a,b,c,d";
    std::vector<QString> f;
    SplitFields(rest, 2, f);
    EXPECT_EQ(rest, "c,d");
}

TEST(ConfigFile, ReadsEditionsLanguagesAndColours)
{
    ConfigFixture t;
    writeFile(t.dir.file("data/QUORVANE.CFG"), SampleConfig);
    t.load();
    EXPECT_TRUE(t.messages.empty());

    ASSERT_EQ(t.state.EditionCount, 6);
    const auto& e = t.state.EditionDefs;
    EXPECT_EQ(e[0].Name, "Limited Edition Alpha");
    EXPECT_EQ(e[1].Name, "Fourth Edition, White");
    EXPECT_EQ(e[1].Abbr, "4E");
    EXPECT_EQ(e[1].Marker, "A");
    EXPECT_EQ(e[1].Flags, 7);
    EXPECT_EQ(e[1].FixedLandSplit, -1);
    EXPECT_EQ(e[1].PackSlots[StarterPack], (std::array<int16_t, 5>{2, 13, 45, 0, 0}));
    EXPECT_EQ(e[1].PackSlots[BoosterPack], (std::array<int16_t, 5>{1, 3, 11, 0, 0}));
    EXPECT_EQ(e[1].InPrint, 1);
    EXPECT_EQ(e[1].UserEdition, 0);
    EXPECT_EQ(e[2].Name, "Short");
    EXPECT_EQ(e[2].PackSlots[BoosterPack][LandSlot], 8);
    EXPECT_EQ(e[2].InPrint, 0); // column 14 became the filler
    EXPECT_EQ(e[3].Name, "Trailing");
    EXPECT_EQ(e[4].Name, "Long");
    EXPECT_EQ(e[4].Flags, 4);
    EXPECT_EQ(e[5].Name, "languages");
    EXPECT_EQ(e[5].Abbr, "--");

    ASSERT_EQ(t.state.LanguageCount, 2);
    EXPECT_EQ(t.state.LanguageDefs[0].Name, "English");
    EXPECT_EQ(t.state.LanguageDefs[0].InLanguageDB, 0);
    EXPECT_EQ(t.state.LanguageDefs[1].Abbr, "GE");
    EXPECT_EQ(t.state.LanguageDefs[1].InLanguageDB, -1);

    const ColorScheme& c1 = t.state.ColorSchemes[1];
    EXPECT_EQ(c1.Land, vb::RGB(1, 2, 3));
    EXPECT_EQ(c1.Artifact, vb::RGB(4, 5, 6));
    EXPECT_EQ(c1.Black, vb::RGB(7, 8, 9));
    EXPECT_EQ(c1.Blue, vb::RGB(10, 11, 12));
    EXPECT_EQ(c1.Gold, vb::RGB(13, 14, 15));
    EXPECT_EQ(c1.Green, vb::RGB(16, 17, 18));
    EXPECT_EQ(c1.Red, vb::RGB(19, 20, 21));
    EXPECT_EQ(c1.White, vb::RGB(22, 23, 24));
    EXPECT_EQ(t.state.ColorSchemes[2].Red, 255);
    EXPECT_EQ(t.state.ColorSchemes[7].White, vb::RGB(5, 5, 5));
    EXPECT_EQ(t.state.ColorSchemes[8].White, 0); // row 8 is never filled
}

TEST(ConfigFile, CommentIndentedWithTabsOrBlanksInEverySection)
{
    ConfigFixture t;
    writeFile(t.dir.file("quorvane.cfg"),
              "\t; tab before the semicolon\r\n"
              " \t ;blanks and a tab\r\n"
              "Only,OA,A,1,0,0,0,0,0,1,3,11,0,--,1\r\n"
              "LANGUAGES\r\n"
              "\t;English,XX,0\r\n"
              "English,EN,0\r\n"
              "COLORS\r\n"
              "\t; 1,2,3, 4,5,6, 7,8,9, 10,11,12, 13,14,15, 16,17,18, 19,20,21, 22,23,24\r\n");
    t.load();
    ASSERT_EQ(t.state.EditionCount, 1);
    EXPECT_EQ(t.state.EditionDefs[0].Abbr, "OA");
    ASSERT_EQ(t.state.LanguageCount, 1);
    EXPECT_EQ(t.state.LanguageDefs[0].Abbr, "EN");
    EXPECT_EQ(t.state.ColorSchemes[1].Land, 0);
    EXPECT_TRUE(t.messages.empty());
}

TEST(ConfigFile, FoundInDataFolderOrAppDirWithoutRegardToCase)
{
    {
        ConfigFixture t; // only in AppDir
        writeFile(t.dir.file("quorvane.cfg"), "Only,OA,A,1,0,0,0,0,0,1,3,11,0,--,1\r\n");
        t.load();
        ASSERT_EQ(t.state.EditionCount, 1);
        EXPECT_EQ(t.state.EditionDefs[0].Abbr, "OA");
    }
    {
        ConfigFixture t; // both: the data folder wins, whatever its case
        writeFile(t.dir.file("QUORVANE.CFG"), "Top,TP,A,1,0,0,0,0,0,1,3,11,0,--,1\r\n");
        writeFile(t.dir.file("DATA/Quorvane.Cfg"), "Data,DT,A,1,0,0,0,0,0,1,3,11,0,--,1\r\n");
        t.load();
        ASSERT_EQ(t.state.EditionCount, 1);
        EXPECT_EQ(t.state.EditionDefs[0].Abbr, "DT");
    }
}

TEST(ConfigFile, MissingAndEmptyFiles)
{
    ConfigFixture missing;
    missing.load();
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_EQ(missing.messages[0].prompt, "Can't find QUORVANE.CFG");
    EXPECT_EQ(missing.messages[0].style, 32);
    EXPECT_EQ(missing.state.EditionCount, 0);

    ConfigFixture empty;
    writeFile(empty.dir.file("data/QUORVANE.CFG"), "");
    empty.load();
    EXPECT_TRUE(empty.messages.empty());
    EXPECT_EQ(empty.state.EditionCount, 0);
    EXPECT_EQ(empty.state.LanguageCount, 0);

    // Without a message sink the message waits in the state for a window.
    AppState state;
    TempDir dir;
    state.AppDir = dir.path() + "/";
    LoadQuorvaneCFGFile(state);
    ASSERT_EQ(state.StartupMessages.size(), 1);
    EXPECT_EQ(state.StartupMessages[0].first, "Can't find QUORVANE.CFG");
}

TEST(ConfigFile, ABadValueSkipsItsLineOnlyAndIsReported)
{
    ConfigFixture t;
    writeFile(t.dir.file("data/QUORVANE.CFG"),
              "First,F1,A,1,0,0,0,0,0,1,3,11,0,--,1\r\n"
              "Bad Legality,BL,A,256,0,0,0,0,0,1,3,11,0,--,1\r\n"
              "Bad Count,BC,A,1,0,0,0,40000,0,1,3,11,0,--,1\r\n"
              "Third,F3,A,1,0,0,0,0,0,1,3,11,0,--,1\r\n"
              "LANGUAGES\r\nEnglish,EN,0\r\nCOLORS\r\n"
              "0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 0,0,0, 300,-5,7, 0,0,0\r\n");
    t.load();
    ASSERT_GE(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0].prompt, "Error6: Overflow");
    EXPECT_EQ(t.messages[0].style, 16);
    ASSERT_EQ(t.state.EditionCount, 2);
    EXPECT_EQ(t.state.EditionDefs[0].Abbr, "F1");
    EXPECT_EQ(t.state.EditionDefs[1].Abbr, "F3");
    EXPECT_EQ(t.state.LanguageCount, 1);
    // Colour components are held within 0..255.
    EXPECT_EQ(t.state.ColorSchemes[1].Red, vb::RGB(255, 0, 7));
}

TEST(ConfigFile, EditionTableLimit)
{
    ConfigFixture t;
    QByteArray cfg;
    for (int i = 0; i < 1005; ++i)
        cfg += "Edition " + QByteArray::number(i) + ",E" + QByteArray::number(i) + ",A,1,0,0,0,0,0,1,3,11,0,--,1\r\n";
    cfg += "LANGUAGES\r\nEnglish,EN,0\r\n";
    writeFile(t.dir.file("data/QUORVANE.CFG"), cfg);
    t.load();
    EXPECT_EQ(t.state.EditionCount, MaxConfigEditions);
    EXPECT_EQ(t.state.EditionDefs[998].Abbr, "E998");
    // Edition lines past the limit do not spill into the languages.
    ASSERT_EQ(t.state.LanguageCount, 1);
    EXPECT_EQ(t.state.LanguageDefs[0].Name, "English");
}
