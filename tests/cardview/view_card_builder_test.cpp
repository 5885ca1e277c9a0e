#include "cardview/view_card_builder.h"
#include "db/master_list.h"
#include "cardview_fixture.h"
#include "support/told_files.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

ViewCardData ViewPlaytest(CardViewEnv& env, const QString& text)
{
    return GetViewCardData(env.State, env.Questions, ViewCardRequest::PlayTest(text));
}

} // namespace

TEST(ViewCardRequest, PlaytestAndSealedDeckTexts)
{
    struct Case {
        QString text;
        bool valid;
        QString name;
        QString edition;
    };
    const Case playtest[] = {
        {"(face down)\tShock\t{R}\t|TE", true, "Shock", "TE"},
        {"(FACE DOWN)\tShock\t{R}\t|TE", true, "Shock", "TE"},
        {"Shock\t|ST", true, "Shock", "ST"},
        {QString("Lightning Bolt").leftJustified(32) + "\t|ALL", true, "Lightning Bolt", "ALL"},
        {"Shock\t{R}", true, "Shock", ""},
        {"   ", false, "", ""},
    };
    for (const Case& c : playtest) {
        const ViewCardRequestValues r = ParsePlaytestText(c.text);
        EXPECT_EQ(r.Valid, c.valid) << c.text.toStdString();
        EXPECT_EQ(r.Name, c.name) << c.text.toStdString();
        EXPECT_EQ(r.Edition, c.edition) << c.text.toStdString();
    }
    const Case sealed[] = {
        {"R\tShock\tC\tST", true, "Shock", "ST"},
        {"R\tShock\tC\tTPR", true, "Shock", "TPR"}, // whole code, never cut to two characters
        {"R\tShock", true, "Shock", ""},
        {"(no more cards!)", false, "", ""},
    };
    for (const Case& c : sealed) {
        const ViewCardRequestValues r = ParseSealedDeckLine(c.text);
        EXPECT_EQ(r.Valid, c.valid) << c.text.toStdString();
        EXPECT_EQ(r.Name, c.name) << c.text.toStdString();
        EXPECT_EQ(r.Edition, c.edition) << c.text.toStdString();
    }
    EXPECT_EQ(ViewCardEditionAlias("tp"), "TE");
    EXPECT_EQ(ViewCardEditionAlias("AL"), "A");
    EXPECT_EQ(ViewCardEditionAlias("Be"), "B");
    EXPECT_EQ(ViewCardEditionAlias("ALL"), "ALL");
}

TEST(ViewCardRequest, Words)
{
    EXPECT_EQ(ViewCardColorWord("gld"), "Multicolor ");
    EXPECT_EQ(ViewCardColorWord("Art"), "");
    EXPECT_EQ(ViewCardColorWord("r"), "Red ");
    EXPECT_EQ(ViewCardRarityWord("UR"), "UltraRare");
    EXPECT_EQ(ViewCardRarityWord("u1"), "Uncommon");
    EXPECT_EQ(ViewCardRarityWord("c"), "Common");
    EXPECT_EQ(ViewCardRarityWord("R2"), "Rare");
    EXPECT_EQ(ViewCardRarityWord(""), "Uncommon");
    EXPECT_EQ(ViewCardFoilWord("f"), " Foil ");
    EXPECT_EQ(ViewCardFoilWord("Foil"), " Foil ");
    EXPECT_EQ(ViewCardFoilWord("NF"), " Non-Foil ");
    EXPECT_EQ(ViewCardFoilWord(""), " Non-Foil ");
    EXPECT_EQ(ViewCardCaption("Shock", "<Unknown>"), "View Card - Shock");
    EXPECT_EQ(ViewCardCaption("Shock", ""), "View Card - Shock");
    EXPECT_EQ(ViewCardCaption("Shock", "Schock"), "View Card - Schock");
}

// The look-up sequence on the master list: exact key, " (1)" suffix, alias,
// nearest key of the same base name only.
TEST(ViewCardBuilder, MasterLookUpSequence)
{
    CardViewEnv env;
    env.ShowDeck(); // the grid of a grid request must hold a file
    struct Case {
        QString request;
        bool found;
        QString edition;
        QString artist;
    };
    const Case cases[] = {
        {"Shock\t|TE", true, "TE", "Tempest artist"},
        {"shock\t|st", true, "ST", "Stronghold artist"},
        {"Shock\t|TP", true, "TE", "Tempest artist"},          // alias
        {"Lightning Bolt\t|AL", true, "A", "C && D"},         // alias; first "&" doubled
        {"Plains\t|MI", true, "MI", "Plains painter"},         // second seek, " (1)"
        {"Shock\t|P3", true, "ST", "Stronghold artist"},       // missing edition: the next one of the same card
        {"Shock\t|ZZ", false, "", ""},                         // the next row is another card
        {"Shoc", false, "", ""},                               // nearest name is another card
        {"Shock", true, "ST", "Stronghold artist"},            // no edition: first of the name
        {"Zzyzx\t|A", false, "", ""},                          // sorts after every row
    };
    for (const Case& c : cases) {
        const ViewCardData d = ViewPlaytest(env, c.request);
        ASSERT_TRUE(d.Show) << c.request.toStdString();
        EXPECT_EQ(d.FoundInMaster, c.found) << c.request.toStdString();
        EXPECT_EQ(d.Edition, c.edition) << c.request.toStdString();
        EXPECT_EQ(d.Artist, c.artist) << c.request.toStdString();
        EXPECT_EQ(d.Note.isEmpty(), c.found && !c.request.endsWith("P3")) << c.request.toStdString();
    }
    // The caption keeps the name as requested; the face shows its base name.
    const ViewCardData plains = ViewPlaytest(env, "Plains\t|MI");
    EXPECT_EQ(plains.Caption, "View Card - Plains");
    EXPECT_EQ(plains.NameLabel, "Plains");
    const ViewCardData bolt = ViewPlaytest(env, "Lightning Bolt\t|BE");
    EXPECT_EQ(bolt.Edition, "B");
    EXPECT_TRUE(bolt.CardTextRTF.contains("Edition: B"));
    EXPECT_TRUE(env.Questions.Asks.empty());
    EXPECT_TRUE(env.Ui.Messages.empty());
}

TEST(ViewCardBuilder, NotFoundDeckRowShowsItsOwnValues)
{
    CardViewEnv env;
    env.AddDeckRow({{"Name", "Homebrew Dragon"}, {"Edition", "XX"}, {"Color", "R"}, {"Cost", "4RR"},
                    {"Type", "Smn Dragon"}, {"P/T", "5/5"}, {"Text", "Flying"}, {"LangName", "Heimdrache"}});
    env.AddDeckRow({{"Name", "Shock"}, {"Edition", "TP"}, {"LangName", "<unknown>"}});
    env.ShowDeck("Homebrew Dragon");

    ViewCardData d = GetViewCardData(env.State, env.Questions, env.DeckGrid());
    ASSERT_TRUE(d.Show);
    EXPECT_FALSE(d.FoundInMaster);
    EXPECT_FALSE(d.Note.isEmpty());
    EXPECT_EQ(d.Edition, "XX");
    EXPECT_EQ(d.Cost, "4RR");
    EXPECT_EQ(d.PT, "5/5");
    EXPECT_EQ(d.TypeLabel, "Creature - Dragon");
    EXPECT_EQ(d.Picture, "");
    EXPECT_EQ(d.Artist, "");
    EXPECT_EQ(d.Caption, "View Card - Heimdrache");
    EXPECT_EQ(d.NameLabel, "Heimdrache");
    EXPECT_EQ(d.FrameName, "imgr");

    // A found deck row shows the master's data; the alias applies to a deck's code.
    env.GridRs->FindFirst("[Name] = ?", {"Shock"});
    d = GetViewCardData(env.State, env.Questions, env.DeckGrid());
    EXPECT_TRUE(d.FoundInMaster);
    EXPECT_EQ(d.Edition, "TE");
    EXPECT_EQ(d.Caption, "View Card - Shock");

    // A playtest card not found shows its name alone.
    d = ViewPlaytest(env, "Homebrew Dragon\t|XX");
    EXPECT_FALSE(d.FoundInMaster);
    EXPECT_EQ(d.NameLabel, "Homebrew Dragon");
    EXPECT_EQ(d.Edition, "");
    EXPECT_EQ(d.Cost, "");
    EXPECT_EQ(d.FrameName, "");
    // No colour: the neutral frame keeps the white labels readable.
    EXPECT_FALSE(d.Frame.isNull());
    EXPECT_TRUE(env.Questions.Asks.empty());
    EXPECT_TRUE(env.Ui.Messages.empty());
}

TEST(ViewCardBuilder, BuildsThatEndEarlyChangeNothing)
{
    CardViewEnv env;
    // No current record (an empty deck): no message, nothing to show.
    env.ShowDeck();
    EXPECT_FALSE(GetViewCardData(env.State, env.Questions, env.DeckGrid()).Show);
    // An empty playtest text, a sealed-deck line without TAB.
    EXPECT_FALSE(ViewPlaytest(env, "  ").Show);
    EXPECT_FALSE(GetViewCardData(env.State, env.Questions, ViewCardRequest::SealedDeck("(no more cards!)")).Show);
    const ViewCardRequest sealed = ViewCardRequest::SealedDeck("R\tShock\tC\tTE");
    EXPECT_EQ(GetViewCardData(env.State, env.Questions, sealed).Artist, "Tempest artist");
    // No database in the request's grid: nothing for a grid card; a
    // sealed-deck or playtest card comes from the master list all the same.
    SlotOfGrid(env.State, 1).Close();
    EXPECT_FALSE(GetViewCardData(env.State, env.Questions, env.DeckGrid()).Show);
    EXPECT_EQ(GetViewCardData(env.State, env.Questions, sealed).Artist, "Tempest artist");
    EXPECT_EQ(ViewPlaytest(env, "Shock\t|TE").Artist, "Tempest artist");
    env.ShowDeck();
    // No master list: nothing, whatever the source.
    env.State.Slots.Master().Close();
    EXPECT_FALSE(GetViewCardData(env.State, env.Questions, sealed).Show);
    EXPECT_TRUE(env.Questions.Asks.empty());
    EXPECT_TRUE(env.Ui.Messages.empty());
}

TEST(ViewCardBuilder, MasterGridRowIsShownWithoutLookUp)
{
    CardViewEnv env;
    LoadFileTold(env.State, 2, env.Master);
    const RecordsetPtr rs = SlotOfGrid(env.State, 2).Records().Recordset();
    ASSERT_TRUE(rs);
    rs->FindFirst("[Name] = ? AND [Edition] = ?", {"Lightning Bolt", "B"});
    const ViewCardData d = GetViewCardData(env.State, env.Questions, ViewCardRequest::Grid(SlotOfGrid(env.State, 2)));
    EXPECT_TRUE(d.FoundInMaster);
    EXPECT_EQ(d.Edition, "B");
    EXPECT_EQ(d.Rarity, "C"); // upper-cased
    EXPECT_EQ(d.RarityWord, "Common");
    EXPECT_EQ(d.Caption, "View Card - Lightning Bolt");
}

TEST(ViewCardBuilder, RulingsAndLanguageNames)
{
    CardViewEnv env;
    env.ShowDeck();
    env.AddReferenceDatabases();
    ASSERT_TRUE(env.State.Slots.RulingsTable);
    ASSERT_TRUE(env.State.Slots.LanguageTable);

    ViewCardData d = ViewPlaytest(env, "Lightning Bolt\t|A");
    EXPECT_EQ(d.Rulings, "Bolt ruling.");
    EXPECT_EQ(d.LangText[0], "Lightning Bolt");
    EXPECT_EQ(d.LangText[1], "Blitzschlag");
    EXPECT_EQ(d.LangText[2], "Foudre");
    EXPECT_EQ(d.LangText[3], "");
    EXPECT_EQ(d.LangText[7], "Inazuma");
    EXPECT_EQ(d.LangText[8], "Beon-gae");

    // Base name look-up; a nearest row of another name is no match.
    d = ViewPlaytest(env, "Plains\t|MI");
    EXPECT_EQ(d.Rulings, "Plains ruling.");
    EXPECT_EQ(d.LangText[0], "");
    d = ViewPlaytest(env, "Shock\t|TE"); // "Shockwave" follows the key
    EXPECT_EQ(d.Rulings, " (none)");

    // Missing databases clear the tabs rather than keep the last card's text.
    CloseRulingsDB(env.State);
    CloseLanguageDB(env.State);
    d = ViewPlaytest(env, "Lightning Bolt\t|A");
    EXPECT_EQ(d.Rulings, "");
    EXPECT_EQ(d.LangText[1], "");
    EXPECT_TRUE(env.Questions.Asks.empty());
    EXPECT_TRUE(env.Ui.Messages.empty());
}

TEST(ViewCardBuilder, TraceLinesInBuildOrder)
{
    CardViewEnv env;
    env.ShowDeck();
    env.State.Settings.DebugLog = -1;
    env.State.SymbolFontInstalled = -1;
    env.State.EditionCount = 7;
    env.State.Trace.Start(env.State.AppDir, true);
    const ViewCardData d = ViewPlaytest(env, "Lightning Bolt\t|A");
    env.State.Trace.Stop();
    EXPECT_EQ(d.CostCircles, "O");
    const QString log = QString::fromUtf8(qvtest::readFile(env.State.AppDir + "Debug.Log"));
    QStringList lines = log.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    const QStringList expected = {"name=Lightning Bolt", "pt=", "TypeText=Instant", "cost=R", "color=R",
                                  "costlabel=O", "len(cardtext)=29", "FormatTextBox",
                                  "Set CardTextElastic caption", "artist=C && D", "edition=A", "ForeColor",
                                  "NumEditions=7"};
    // Lines of the trace file's own may stand before and after.
    while (!lines.isEmpty() && lines.first() != expected.first())
        lines.removeFirst();
    EXPECT_EQ(lines.mid(0, expected.size()).join("|").toStdString(), expected.join("|").toStdString());
}

// A card whose name holds parentheses that are no printing number is its
// own card: its own name, rulings and foreign names, never those of the
// card its name starts with.
TEST(ViewCardBuilder, NamesWithParenthesesAreTheirOwnCards)
{
    CardViewEnv env;
    AddRow(env.Master, {{"Name", "Erase"}, {"Edition", "UL"}, {"PrintFormat", "NF"}});
    AddRow(env.Master, {{"Name", "Erase (Not the Urza's Legacy One)"}, {"Edition", "UH"}, {"PrintFormat", "NF"}});
    AddRow(env.Master, {{"Name", "Forest (2)"}, {"Edition", "UH"}, {"PrintFormat", "NF"}});
    env.ShowDeck();
    env.AddReferenceDatabases();
    CloseRulingsDB(env.State);
    CloseLanguageDB(env.State);
    {
        DatabasePtr db = OpenDatabase(env.State.AppDir + "data/Rulings.Dat");
        db->Execute("INSERT INTO Rulings (Name, Rulings) VALUES (?, ?)", {"Erase", "Urza's Legacy ruling."});
        db->Execute("INSERT INTO Rulings (Name, Rulings) VALUES (?, ?)",
                    {"Erase (Not the Urza's Legacy One)", "Its own ruling."});
        db->Execute("INSERT INTO Rulings (Name, Rulings) VALUES (?, ?)", {"Forest", "Forest ruling."});
        db->Close();
        AddRow(env.State.AppDir + "data/Language.mdb", {{"Name", "Erase"}, {"German", "Ausradieren"}});
    }
    (void)OpenRulingsDB(env.State);
    (void)OpenLanguageDB(env.State);

    struct Case { const char* text; const char* name; const char* rulings; const char* german; };
    const Case cases[] = {
        {"Erase (Not the Urza's Legacy One)\t|UH", "Erase (Not the Urza's Legacy One)", "Its own ruling.", ""},
        {"Erase\t|UL", "Erase", "Urza's Legacy ruling.", "Ausradieren"},
        {"Forest (2)\t|UH", nullptr, "Forest ruling.", ""},
    };
    for (const Case& c : cases) {
        const ViewCardData d = ViewPlaytest(env, QString::fromLatin1(c.text));
        if (c.name) {
            EXPECT_EQ(d.NameLabel, QString::fromLatin1(c.name)) << c.text;
        }
        EXPECT_EQ(d.Rulings, QString::fromLatin1(c.rulings)) << c.text;
        EXPECT_EQ(d.LangText[1], QString::fromLatin1(c.german)) << c.text;
    }
}
