/*
 * Checks the deck list code from the single line upwards: a table of lines for the parser, raw
 * bytes for line ends and encodings, then whole sample lists through the reader. The tests of the
 * fixture go on to import small lists against a master list built by hand, and to export decks
 * again. On that path a line becomes either a row of the deck or, when it names no known card, a
 * line of the Comments in its Info row. The commands take file names and button presses from
 * scripted answers in env.Ui and report by messages kept there, so a test sets its answers before
 * each command and then reads both the last prompt and the stored rows.
 */
#include "support/grid_numbers.h"
#include "db/grid_slot.h"
#include "db/master_list.h"
#include "transfer/deck_list.h"
#include "transfer/deck_list_commands.h"
#include "transfer/transfer_fixture.h"

#include "platform/text/vb_error.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using K = DeckListLine::Kind;

namespace {

// One line of a list and all that the parser must make of it. Lines that hold no card still carry
// Quantity 1 and Sideboard false, with name, code and note empty; what they say is in Comment.
struct LineCase {
    const char* Line;
    K Kind;
    int Quantity;
    bool Sideboard;
    const char* Name;
    const char* Code;
    const char* Note;
    const char* Comment;
};

} // namespace

TEST(DeckListLine, TableOfLines)
{
    // Some rules show only when cases are compared. A quantity needs a blank or TAB after it:
    // "4Forest" is no card, and "-4 Forest" is a name with quantity 1. Halves round to the even
    // number, so 2.5 gives 2 and 3.5 gives 4. Known codes are translated (LE to LG, MI to MR),
    // others are only put in capitals, as "mmq" to MMQ. Slashes make a comment only at the very
    // start of a line, so neither "Fire // Ice" nor indented slashes do. Lines without a card keep
    // their blanks in the comment text, as "  >" does.
    const LineCase cases[] = {
        {"4 Forest", K::Card, 4, false, "Forest", "", "", ""},
        {"       4 Lightning Bolt", K::Card, 4, false, "Lightning Bolt", "", "", ""},
        {"Forest", K::Card, 1, false, "Forest", "", "", ""},
        {"0 Forest", K::Card, 0, false, "Forest", "", "", ""},
        {"-4 Forest", K::Card, 1, false, "-4 Forest", "", "", ""},
        {"4Forest", K::NoCard, 1, false, "", "", "", "4Forest"},
        {"4", K::NoCard, 1, false, "", "", "", "4"},
        {"2.5 Forest", K::Card, 2, false, "Forest", "", "", ""},
        {"3.5 Forest", K::Card, 4, false, "Forest", "", "", ""},
        {"SB:  2 Disenchant", K::Card, 2, true, "Disenchant", "", "", ""},
        {"sb: 3 Disenchant", K::Card, 3, true, "Disenchant", "", "", ""},
        {"SB:", K::NoCard, 1, false, "", "", "", "SB:"},
        {"SB: Serra Angel", K::Card, 1, true, "Serra Angel", "", "", ""},
        {"1 Lightning Bolt  LE  my best one ", K::Card, 1, false, "Lightning Bolt", "LG", "my best one", ""},
        {"1 Lightning Bolt  le", K::Card, 1, false, "Lightning Bolt", "LG", "", ""},
        {"1 Swords to Plowshares  4E", K::Card, 1, false, "Swords to Plowshares", "4E", "", ""},
        {"1 Mox  PR", K::Card, 1, false, "Mox", "P", "", ""},
        {"1 Mox  V", K::Card, 1, false, "Mox", "P", "", ""},
        // Edition codes are read whole; the note is what follows the code.
        {"1 Mox  MIrage note", K::Card, 1, false, "Mox", "MIRAGE", "note", ""},
        {"1 Mox  MI  note", K::Card, 1, false, "Mox", "MR", "note", ""},
        {"1 Lightning Bolt  M10", K::Card, 1, false, "Lightning Bolt", "M10", "", ""},
        {"1 Lightning Bolt  mmq  foil, near mint", K::Card, 1, false, "Lightning Bolt", "MMQ", "foil, near mint", ""},
        // A TAB separates the parts as two blanks do.
        {"4\tLightning Bolt", K::Card, 4, false, "Lightning Bolt", "", "", ""},
        {"4\tLightning Bolt\tM10", K::Card, 4, false, "Lightning Bolt", "M10", "", ""},
        {"\t2 \tShatter ", K::Card, 2, false, "Shatter", "", "", ""},
        {"SB:\t3\tDisenchant", K::Card, 3, true, "Disenchant", "", "", ""},
        // Sideboard lines without a colon, and the headings that start a sideboard.
        {"SB 3 Disenchant", K::Card, 3, true, "Disenchant", "", "", ""},
        {"sb  2 Serra Angel  4E", K::Card, 2, true, "Serra Angel", "4E", "", ""},
        {"Sideboard", K::SideboardMarker, 1, false, "", "", "", ""},
        {"Sideboard:", K::SideboardMarker, 1, false, "", "", "", ""},
        {"  SIDEBOARD: ", K::SideboardMarker, 1, false, "", "", "", ""},
        {"Sideboard\t", K::SideboardMarker, 1, false, "", "", "", ""},
        // "#" and ">" start a heading or a description, not a card.
        {"# Creatures (12)", K::NoCard, 1, false, "", "", "", "# Creatures (12)"},
        {"> Mono red, 22 lands", K::NoCard, 1, false, "", "", "", "> Mono red, 22 lands"},
        {">4 Forest", K::NoCard, 1, false, "", "", "", ">4 Forest"},
        {"  >", K::NoCard, 1, false, "", "", "", "  >"},
        {"2 Ertai, Wizard Adept", K::Card, 2, false, "Ertai, Wizard Adept", "", "", ""},
        {"1 Jester's Cap", K::Card, 1, false, "Jester's Cap", "", "", ""},
        {"1 Will-o'-the-Wisp", K::Card, 1, false, "Will-o'-the-Wisp", "", "", ""},
        {"3 Fire // Ice", K::Card, 3, false, "Fire // Ice", "", "", ""},
        {"20 Forests", K::Card, 20, false, "Forests", "", "", ""},
        {"// Sideboard", K::SideboardMarker, 1, false, "", "", "", ""},
        {"// SIDEBOARD", K::SideboardMarker, 1, false, "", "", "", ""},
        {"//  Sideboard ", K::SideboardMarker, 1, false, "", "", "", ""},
        {"//Burn deck", K::Comment, 1, false, "", "", "", "Burn deck"},
        {"  // not a comment", K::Card, 1, false, "// not a comment", "", "", ""},
        {"", K::NoCard, 1, false, "", "", "", ""},
        {"   ", K::NoCard, 1, false, "", "", "", "   "},
        {"[Creatures]", K::NoCard, 1, false, "", "", "", "[Creatures]"},
        {"*** lands ***", K::NoCard, 1, false, "", "", "", "*** lands ***"},
        {"1 A very long card name that goes on and on and on", K::Card, 1, false,
         "A very long card name that goes on and on and on", "", "", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Line);
        // Every field is compared for every case, so a value that slips into the wrong field is
        // caught even when the kind is right. An empty expected string also matches a QString that
        // was never set.
        const DeckListLine l = ParseDeckListLine(QString::fromUtf8(c.Line));
        EXPECT_EQ(l.LineKind, c.Kind);
        EXPECT_EQ(l.Quantity, c.Quantity);
        EXPECT_EQ(l.Sideboard, c.Sideboard);
        EXPECT_EQ(l.CardName, QString::fromUtf8(c.Name));
        EXPECT_EQ(l.EditionCode, QString::fromUtf8(c.Code));
        EXPECT_EQ(l.Note, QString::fromUtf8(c.Note));
        EXPECT_EQ(l.CommentText, QString::fromUtf8(c.Comment));
    }
}

// Quantities are held to the signed 16-bit range: 32767 is the largest that is read, and 40000
// throws instead of wrapping to a negative count.
TEST(DeckListLine, QuantityOutsideSixteenBitsIsAnOverflow)
{
    try {
        ParseDeckListLine(QStringLiteral("40000 Forest"));
        // Reached only if nothing was thrown. FAIL() leaves the function, so the upper limit is
        // then not checked either.
        FAIL() << "no overflow";
    } catch (const VbError& e) {
        EXPECT_EQ(e.number(), vberr::Overflow);
    }
    EXPECT_EQ(ParseDeckListLine(QStringLiteral("32767 Forest")).Quantity, 32767);
}

// ReadFileLine returns the line at pos and moves pos past its end, so the caller keeps pos between
// calls and sets it back to 0 for other bytes.
TEST(DeckListLine, ReadFileLineEndsAndEncodings)
{
    const QByteArray bytes("AB\r\nZ");
    qsizetype pos = 0;
    // The call takes CR and LF with the line and leaves pos at 4, on the "Z". Had it stopped at
    // the LF, the next call would return an empty line.
    EXPECT_EQ(ReadFileLine(bytes, pos), QStringLiteral("AB"));
    EXPECT_EQ(ReadFileLine(bytes, pos), QStringLiteral("Z"));
    EXPECT_EQ(pos, bytes.size());
    // At the end the result is an empty string, just as for a blank line. Only comparing pos with
    // the size tells the two apart.
    EXPECT_EQ(ReadFileLine(bytes, pos), QString());

    // CR alone is dropped: the file is one line.
    pos = 0;
    // Only LF ends a line, so the CR in the middle vanishes and "1 A" and "2 B" run together.
    EXPECT_EQ(ReadFileLine(QByteArray("1 A\r2 B\r"), pos), QStringLiteral("1 A2 B"));
    // Windows-1252 and UTF-8 names.
    pos = 0;
    // A lone F6 byte is not valid UTF-8, so the line is read as Windows-1252, where it is the o
    // with two dots.
    EXPECT_EQ(ReadFileLine(QByteArray("1 Ju\xf6tun\n"), pos), QStringLiteral("1 Ju\u00f6tun"));
    pos = 0;
    // The two bytes C3 B6 are valid UTF-8 and must give that same single letter, not two
    // Windows-1252 characters.
    EXPECT_EQ(ReadFileLine(QByteArray("1 Ju\xc3\xb6tun\n"), pos), QStringLiteral("1 Ju\u00f6tun"));
}

// The sample lists of tests/data read line by line: what each line is, and
// the copies it gives to the main deck and the sideboard.
TEST(DeckListLine, SampleListsLineByLine)
{
    // The four line counts add up to the lines of the file: 21 + 1 + 2 + 5 = 29 for the green
    // list, the number asserted again further down. Main and Side count copies.
    struct Case {
        const char* File;
        int CardLines;
        int Markers;
        int Comments;
        int NoCard;
        int Main;
        int Side;
    } cases[] = {
        {"deck_lists/rw_burn_sideboard_heading.txt", 22, 1, 0, 9, 60, 15},
        {"deck_lists/blue_control_sb_lines.dec", 22, 1, 2, 0, 60, 15},
        {"deck_lists/green_markers_cp1252.dec", 21, 1, 2, 5, 60, 15},
        {"deck_lists/names_not_in_master.txt", 9, 0, 1, 0, 37, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        DeckListReader reader(qvtest::readFile(qvtest::fixture(c.File)));
        int cards = 0, markers = 0, comments = 0, noCard = 0, main = 0, side = 0;
        while (!reader.AtEnd()) {
            const DeckListLine l = reader.Next();
            switch (l.LineKind) {
            case K::Card:
                // Sums copies, not lines, into the part the line belongs to. The reader's own
                // Sideboard value is used, so wrong handling of a heading or an "SB" mark shifts
                // copies from one total to the other.
                ++cards;
                (l.Sideboard ? side : main) += l.Quantity;
                // A TAB left in a name would mean it was not taken as a separator, and no master
                // entry would match such a name.
                EXPECT_FALSE(l.CardName.contains(QLatin1Char('\t'))) << reader.LineNumber();
                break;
            case K::SideboardMarker: ++markers; break;
            case K::Comment: ++comments; break;
            case K::NoCard: ++noCard; break;
            }
        }
        EXPECT_EQ(cards, c.CardLines);
        EXPECT_EQ(markers, c.Markers);
        EXPECT_EQ(comments, c.Comments);
        EXPECT_EQ(noCard, c.NoCard);
        EXPECT_EQ(main, c.Main);
        EXPECT_EQ(side, c.Side);
    }

    // Windows-1252 bytes in a comment, "[" and "*" headings, a count alone,
    // lines without a quantity, a lower-case code, "SB:" and a TAB.
    DeckListReader green(qvtest::readFile(qvtest::fixture("deck_lists/green_markers_cp1252.dec")));
    std::vector<DeckListLine> lines;
    while (!green.AtEnd())
        lines.push_back(green.Next());
    // Fatal, because the fixed indexes below reach up to 27. They count from 0, so lines[1] is the
    // second line of the file.
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[1].CommentText, QString::fromUtf8("Andr\xc3\xa9's list for the Wednesday league, \xc2\xa3 5 entry"));
    // These five are all the lines without a card in this file, matching the NoCard count of 5 in
    // the table above.
    for (int noCard : {2, 10, 18, 20, 21})
        EXPECT_EQ(lines[size_t(noCard)].LineKind, K::NoCard) << lines[size_t(noCard)].AsRead.toStdString();
    EXPECT_EQ(lines[3].EditionCode, "RV");
    EXPECT_EQ(lines[7].EditionCode, "4E");
    EXPECT_EQ(lines[7].Note, "foil");
    EXPECT_EQ(lines[9].Quantity, 1);
    EXPECT_EQ(lines[9].CardName, "Birds of Paradise");
    EXPECT_EQ(lines[9].Note, "the only one");
    EXPECT_EQ(lines[22].LineKind, K::SideboardMarker);
    EXPECT_EQ(lines[24].CardName, "Hurricane");
    EXPECT_EQ(lines[24].Quantity, 2);
    // This line comes after the heading at index 22, as the one at index 27 does, and both belong
    // to the sideboard.
    EXPECT_TRUE(lines[24].Sideboard);
    EXPECT_EQ(lines[27].CardName, "Stream of Life");
    EXPECT_TRUE(lines[27].Sideboard);
}

// Builds a master list of ten entries, each chosen for a rule of the lookup or the import, so the
// expected results can be read off SetUp without knowing the shipped data.
class DeckListImport : public ::testing::Test {
protected:
    TransferEnv env;

    void SetUp() override
    {
        // Fills the columns an import copies besides name and edition. Cost and Rarity are the
        // same for every entry; the others are given by the caller.
        auto full = [](const char* color, const char* type, double value, int mana) {
            return std::map<QString, QVariant>{{"Color", color}, {"Type", type}, {"Value", value},
                                               {"Mana", mana}, {"Cost", "1W"}, {"Rarity", "C"}};
        };
        // Basic lands are numbered in the master list: a list that says "Forest" or "Forests" has
        // to end at the first of these two.
        env.addMaster("Forest (1)", "4E", full("Lnd", "Land", 0.1, 0));
        env.addMaster("Forest (2)", "4E", full("Lnd", "Land", 0.1, 0));
        env.addMaster("Disenchant", "4E", full("W", "Instant", 0.25, 2));
        env.addMaster("Serra Angel", "4E", full("W", "Smn Angel", 1.5, 5));
        // Two editions of one card with different values, 2 and 1, so the Value of an imported row
        // tells which entry it was filled from.
        env.addMaster("Lightning Bolt", "LG", full("R", "Instant", 2, 1));
        env.addMaster("Lightning Bolt", "4E", full("R", "Instant", 1, 1));
        // The names from here on hold a comma, an apostrophe and slashes, characters that a parser
        // or a search could take for something else.
        env.addMaster("Ertai, Wizard Adept", "EX", full("U", "Smn Wizard", 1, 3));
        env.addMaster("Jester's Cap", "IA", full("Art", "Artifact", 3, 4));
        env.addMaster("Quest for Ancient Secrets", "FE", full("U", "Enchantment", 0.1, 1));
        env.addMaster("Fire // Ice", "AP", full("Gld", "Instant", 0.5, 2));
        // Comes last, so that the slot opens a list that already holds every entry.
        env.openMaster();
    }

    // Writes the bytes to deck.dec in the test's folder and returns its path. The name is the same
    // each time, so a second call replaces the first list; it also makes "deck" the title of decks
    // imported from it.
    QString writeDec(const QByteArray& bytes)
    {
        const QString p = env.file("deck.dec");
        qvtest::writeFile(p, bytes);
        return p;
    }
};

TEST_F(DeckListImport, FindsEntriesBySeekWithPluralAndDefaultEditionNeverByPrefix)
{
    Recordset& m = *env.State.Slots.Master().Table();
    // Asked name and code, then the entry expected. Without a code Lightning Bolt gives 4E,
    // although the LG entry was added first. "Ques?" and "Ques#" would reach "Quest for Ancient
    // Secrets" if the signs worked as wildcards. "Zzzs" shows that dropping the plural "s" doesn't
    // make a match where there is none.
    const MasterLookupCase cases[] = {
        {"Forest", "", "Forest (1)", "4E"},
        {"Forests", "", "Forest (1)", "4E"},
        {"lightning bolt", "LG", "Lightning Bolt", "LG"},
        {"Lightning Bolt", "", "Lightning Bolt", "4E"},
        {"Lightning Bolt", "3E", "Lightning Bolt", "4E"},  // next entry of the same card
        {"Jester", "", "", ""},                              // a name's beginning is another card
        {"Lightning", "", "", ""},
        {"Fire", "", "", ""},
        {"Ques?", "", "", ""},                               // "?" is a character
        {"Ques#", "", "", ""},
        {"Zzz", "", "", ""},
        {"Fire // Ice", "", "Fire // Ice", "AP"},
        {"Zzzs", "", "", ""},
    };
    ExpectMasterLookups(m, cases);
}

TEST_F(DeckListImport, ImportsRowsCommentsAndInfo)
{
    // The line ends are mixed on purpose: CR LF at first, then LF alone, then none, and the last
    // card must still be read.
    const QString dec = writeDec("// Burn deck\r\n"
                                 "\r\n"
                                 "       4 Forest\r\n"
                                 "3 Disenchant\n"
                                 "2 Lightning Bolt  LE  from the binder\n"
                                 "1 Ertai, Wizard Adept\n"
                                 "1 Jester's Cap\n"
                                 "1 Unknown Card\n"
                                 "// Sideboard\n"
                                 "SB:  2 Disenchant\n"
                                 "SB: 1 Fire // Ice"); // no final line end
    const QString deck = env.file("new deck.mdb");
    ImportDeckListTold(env.State, dec, deck);
    // The line the master list has no card for is not passed over in silence.
    ASSERT_EQ(env.prompts().last(), QStringLiteral("Import incomplete\r7 cards were added\r\r"
                                                   "1 line names no card of the Master Database and was not imported:\r"
                                                   "    1 Unknown Card\rIt is kept in the deck's comments."));

    const auto r = TransferEnv::rows(deck);
    // Eight lines name a card and one of them is unknown, which leaves seven rows in the order of
    // the list.
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].at("Name").toString(), "Forest");
    EXPECT_EQ(r[0].at("LangName").toString(), "Forest (1)");
    EXPECT_EQ(r[0].at("Edition").toString(), "4E");
    EXPECT_EQ(r[0].at("Qty").toInt(), 4);
    // A row wholly in the main deck has Sideboard Null, not 0.
    EXPECT_TRUE(r[0].at("Sideboard").isNull());
    EXPECT_EQ(r[0].at("PrintFormat").toString(), "NF");
    EXPECT_EQ(r[0].at("Lang").toString(), "EN");
    EXPECT_EQ(r[1].at("Qty").toInt(), 3);
    // The list says LE, which is read as LG. The Value of 2 below comes from that entry; the 4E
    // entry would have given 1.
    EXPECT_EQ(r[2].at("Edition").toString(), "LG");
    EXPECT_EQ(r[2].at("Note").toString(), "from the binder");
    EXPECT_DOUBLE_EQ(r[2].at("Value").toDouble(), 2.0);
    EXPECT_EQ(r[3].at("Name").toString(), "Ertai, Wizard Adept");
    EXPECT_EQ(r[4].at("Name").toString(), "Jester's Cap");
    EXPECT_EQ(r[5].at("Name").toString(), "Disenchant");
    EXPECT_EQ(r[5].at("Qty").toInt(), 2);
    // Qty is all copies of the row and Sideboard is how many of them are in the sideboard, so 2
    // and 2 leave none for the main deck. The 3 main deck copies of Disenchant stay in a row of
    // their own.
    EXPECT_EQ(r[5].at("Sideboard").toInt(), 2);
    EXPECT_EQ(r[6].at("Name").toString(), "Fire // Ice");
    EXPECT_EQ(r[6].at("Sideboard").toInt(), 1);

    const auto info = TransferEnv::rows(deck, "Info");
    ASSERT_EQ(info.size(), 1u);
    // The deck is named after its list, and keeps when its cards were changed.
    EXPECT_EQ(info[0].at("Title").toString(), QFileInfo(dec).completeBaseName());
    EXPECT_FALSE(QFileInfo(dec).completeBaseName().contains('/'));
    EXPECT_TRUE(info[0].at("DBLastUpdated").toDateTime().isValid());
    // The blank line after the first comment is kept and the unknown card follows in its place,
    // while the "// Sideboard" heading leaves no trace.
    EXPECT_EQ(info[0].at("Comments").toString(), QStringLiteral("Burn deck\r\n\r\n1 Unknown Card"));
    // A new deck that was open nowhere is shown in the active grid.
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), deck);
}

// Importing into an existing deck adds to it: the rows go behind the old ones, and the new comment
// is joined to the old one with CR LF in the same Info row instead of a second one.
TEST_F(DeckListImport, AppendingKeepsOneInfoRowAndItsTitle)
{
    const QString deck = env.file("deck.mdb");
    ImportDeckListTold(env.State, writeDec("// first\n4 Forest\n"), deck);
    ImportDeckListTold(env.State, writeDec("// second\n2 Disenchant\n"), deck);
    EXPECT_EQ(TransferEnv::rows(deck).size(), 2u);
    const auto info = TransferEnv::rows(deck, "Info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].at("Comments").toString(), QStringLiteral("first\r\nsecond"));
}

TEST_F(DeckListImport, LongNameTitleIsCutToItsField)
{
    // The folder name of 70 letters makes the whole path much longer than the title field. Its
    // letter differs from the file's, so any part of the path in the title would show.
    const QString folder = env.file(QString(70, QLatin1Char('d')));
    const QString dec = folder + "/" + QString(90, QLatin1Char('n')) + ".dec";
    qvtest::writeFile(dec, "4 Forest\n");
    const QString deck = env.file("deck.mdb");
    ImportDeckListTold(env.State, dec, deck);
    const auto info = TransferEnv::rows(deck, "Info");
    ASSERT_EQ(info.size(), 1u);
    // The base name has 90 letters, of which the first 80 are kept. The long name is cut and the
    // import goes on.
    EXPECT_EQ(info[0].at("Title").toString(), QString(80, QLatin1Char('n')));
}

TEST_F(DeckListImport, OverflowRollsBackAndReopensTheTarget)
{
    const QString deck = env.file("deck.mdb");
    ImportDeckListTold(env.State, writeDec("4 Forest\n"), deck); // now open in grid 1
    ASSERT_EQ(SlotOfGrid(env.State, 1).Path(), deck);
    // The Disenchant line is good and comes before the overflow, so its row is the one that has to
    // be undone.
    ImportDeckListTold(env.State, writeDec("2 Disenchant\nSB: 40000 Forest\n"), deck);
    // The message names the card part of the line with its quantity, but without the "SB:" in
    // front.
    EXPECT_TRUE(env.prompts().last().startsWith(QStringLiteral("Import Error during card '40000 Forest'\r")));
    EXPECT_EQ(env.Ui.Messages.back().Style, 16);
    // Still only the Forest row of the first import; the grid must also show the deck again, since
    // it was open there before the import began.
    EXPECT_EQ(TransferEnv::rows(deck).size(), 1u);
    EXPECT_EQ(TransferEnv::rows(deck, "Info").size(), 1u);
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), deck);
}

TEST_F(DeckListImport, CancelLeavesTheDeckAsItWas)
{
    const QString deck = env.file("deck.mdb");
    // Presses the progress box's button at its first step, which cancels the import before it can
    // finish.
    env.Ui.Box.OnStep = [this](int) { env.Ui.Box.ButtonClicked(); };
    ImportDeckListTold(env.State, writeDec("4 Forest\n3 Disenchant\n1 Serra Angel\n"), deck);
    EXPECT_TRUE(env.prompts().last().startsWith(QStringLiteral("Import canceled")));
    // The deck did not exist: none is made, no half-built file is left, and
    // nothing is shown in the grid.
    EXPECT_FALSE(QFileInfo::exists(deck));
    // The pattern ends in a wildcard to find working files whose names begin with the deck's, as
    // well as the deck itself.
    EXPECT_EQ(QDir(env.Dir.path()).entryList({"deck.mdb*"}, QDir::Files), QStringList());
    EXPECT_TRUE(SlotOfGrid(env.State, 1).Path().isEmpty());
    // The box has to be closed after a cancel too, not only after a finished import.
    EXPECT_FALSE(env.Ui.Box.IsLoaded());

    // An existing deck keeps its rows.
    env.Ui.Box.OnStep = nullptr;
    ImportDeckListTold(env.State, writeDec("4 Forest\n"), deck);
    env.Ui.Box.OnStep = [this](int) { env.Ui.Box.ButtonClicked(); };
    ImportDeckListTold(env.State, writeDec("3 Disenchant\n1 Serra Angel\n"), deck);
    EXPECT_TRUE(env.prompts().last().startsWith(QStringLiteral("Import canceled")));
    // One row means that the Forest of the import before is kept and nothing of the cancelled list
    // was added.
    EXPECT_EQ(TransferEnv::rows(deck).size(), 1u);
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), deck);
}

// A long list: the progress box is redrawn a few times a second, not for
// every line, and Cancel still stops the import wherever it is pressed.
TEST_F(DeckListImport, ProgressIsRedrawnByTimeAndCancelStillStops)
{
    QByteArray text;
    // Even numbers write Disenchant and odd ones Forest, so neighbouring lines differ and each
    // gives its own row: 10000 lines, 10000 rows.
    for (int i = 0; i < 10000; ++i)
        text += i % 2 ? "1 Forest\r\n" : "2 Disenchant\r\n";
    const QString dec = writeDec(text);
    const QString deck = env.file("long.mdb");
    // Each look at the clock finds it a millisecond later.
    int64_t ms = 0;
    // The clock moves only when it is asked, so ms counts the calls, and the result doesn't depend
    // on how fast the machine is.
    env.State.SteadyMs = [&ms] { return ms++; };
    ImportDeckListTold(env.State, dec, deck);
    EXPECT_EQ(env.prompts().last(), QStringLiteral("Import complete\r10000 cards were added"));
    // The box keeps every text it was given; those with a row count are the redraws made during
    // the loop.
    const qsizetype redrawn = env.Ui.Box.Texts.filter(QStringLiteral("Importing... #")).size();
    EXPECT_GE(ms, 10000);  // the clock was asked at every line
    // The two bounds allow one redraw every 25 to 100 ms. At 10000 ms that is at least 100 and at
    // most 402, far from one for each line.
    EXPECT_LE(redrawn, 2 + ms / 25) << ms << " ms";
    EXPECT_GE(redrawn, ms / 100) << ms << " ms";
    // Steps are limited like the redraws. Moving the bar for every line would take about 10000
    // steps and break this at once.
    EXPECT_LE(env.Ui.Box.StepCount, 3 + ms / 25) << ms << " ms";

    // Cancel pressed once the box shows a count of rows.
    env.Ui.Box.OnStep = [this](int) {
        // Waits until a count is shown, so the cancel falls into the middle of the loop and not
        // before the first row.
        if (env.Ui.Box.Text().startsWith(QStringLiteral("Importing... #")))
            env.Ui.Box.ButtonClicked();
    };
    ImportDeckListTold(env.State, dec, deck);
    EXPECT_EQ(env.prompts().last(), QStringLiteral("Import canceled\rNo cards were added"));
    // The first import's 10000 rows remain, and those the second had added by then are gone.
    EXPECT_EQ(TransferEnv::rows(deck).size(), 10000u);
}

TEST_F(DeckListImport, RefusesTheMasterListAndOtherKinds)
{
    // The path is given in capitals: the comparison with the open master list must ignore case, or
    // this spelling would get past the refusal.
    ImportDeckListTold(env.State, writeDec("4 Forest\n"), env.MasterPath.toUpper());
    EXPECT_EQ(env.prompts().last(), QStringLiteral("You cannot overwrite the Master Database"));
    const QString inv = env.file("inv.mdb");
    CreateInventoryDB(inv);
    ImportDeckListTold(env.State, writeDec("4 Forest\n"), inv);
    EXPECT_EQ(env.prompts().last(), QStringLiteral("The source and target database must be of the same type"));
    // The refusal comes before anything is written, so the inventory has no rows.
    EXPECT_TRUE(TransferEnv::rows(inv).empty());
}

TEST_F(DeckListImport, RoundTripThroughADeckListKeepsEveryCount)
{
    const QString deck = env.file("deck.mdb");
    ImportDeckListTold(env.State, writeDec("// My title\n4 Forest\n3 Disenchant\nSB: 2 Disenchant\n"
                                       "1 Serra Angel\nSB: 1 Jester's Cap\n"),
                   deck);
    // A row with copies in both parts, and a row with no copies.
    AddRow(deck, {{"Qty", 4}, {"Name", "Lightning Bolt"}, {"Sideboard", 1}, {"PrintFormat", "NF"}});
    // Rows like these two don't come from importing a list, so they are added by hand.
    AddRow(deck, {{"Qty", 0}, {"Name", "Ertai, Wizard Adept"}, {"PrintFormat", "NF"}});

    env.Ui.OpenFileAnswers = {deck};
    const QString dec = env.file("out.dec");
    env.Ui.SaveFileAnswers = {dec};
    ExportApprenticeDeckTold(env.State);
    // Five rows come from the import and one line each. Lightning Bolt gives two lines, one for
    // each part, and Ertai with no copies gives none: 5 + 2 = 7.
    EXPECT_EQ(env.prompts().last(), QStringLiteral("Conversion complete\r7 records were written"));
    const QByteArray text = qvtest::readFile(dec);
    // The title the import recorded (the list's name), then its comment.
    EXPECT_TRUE(text.startsWith("// deck\r\n// My title\r\n       4 Forest\r\n"))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("SB:  2 Disenchant\r\n"));
    // Of Qty 4 with Sideboard 1, 4 - 1 = 3 copies go to the main deck line and 1 to the "SB:"
    // line.
    EXPECT_TRUE(text.contains("       3 Lightning Bolt\r\nSB:  1 Lightning Bolt\r\n"));
    EXPECT_FALSE(text.contains("Ertai"));

    const QString back = env.file("back.mdb");
    ImportDeckListTold(env.State, dec, back);
    // Per card: main deck and sideboard counts as in the source.
    auto counts = [](const QString& path) {
        auto c = TransferEnv::deckCounts(path);
        // The row without copies is not in the exported list and can't come back, so its name is
        // taken out before the maps are compared.
        c.erase(QStringLiteral("Ertai, Wizard Adept"));
        return c;
    };
    EXPECT_EQ(counts(back), counts(deck));
}

TEST_F(DeckListImport, ExportWritesEveryRowAndRefusesOtherKinds)
{
    const QString deck = env.file("big.mdb");
    CreateDeckDB(deck, NoQuestions());
    // The cards are numbered 0 to 149, so finding "Card 149" in the file shows that the export ran
    // to the last row.
    for (int i = 0; i < 150; ++i)
        AddRow(deck, {{"Qty", 1}, {"Name", QStringLiteral("Card %1").arg(i)}, {"PrintFormat", "NF"}});
    env.Ui.OpenFileAnswers = {deck};
    env.Ui.SaveFileAnswers = {env.file("big.dec")};
    ExportApprenticeDeckTold(env.State);
    EXPECT_EQ(env.prompts().last(), QStringLiteral("Conversion complete\r150 records were written"));
    EXPECT_TRUE(qvtest::readFile(env.file("big.dec")).contains("1 Card 149\r\n"));

    // The master list is a database too, but not a deck, so the command has to stop at the kind of
    // the chosen file.
    env.Ui.OpenFileAnswers = {env.MasterPath};
    ExportApprenticeDeckTold(env.State);
    EXPECT_EQ(env.prompts().last(), QStringLiteral("You can only convert Deck Databases"));
}

TEST_F(DeckListImport, MenuCommandAsksForBothFiles)
{
    const QString dec = writeDec("4 Forest\n");
    const QString deck = env.file("from menu.mdb");
    env.Ui.OpenFileAnswers = {dec};
    env.Ui.SaveFileAnswers = {deck};
    ImportApprenticeDeckTold(env.State);
    EXPECT_EQ(env.Ui.LastOpenRequest.Title, QStringLiteral("Choose an Apprentice .DEC file to load"));
    EXPECT_EQ(env.Ui.LastOpenRequest.Filter, QStringLiteral("Apprentice Deck (*.dec)|*.dec|All Files (*.*)|*.*"));
    EXPECT_EQ(env.Ui.LastSaveRequest.Title, QStringLiteral("Choose a Deck to create"));
    // The message has no singular form: one row also reads "1 cards".
    EXPECT_EQ(env.prompts().last(), QStringLiteral("Import complete\r1 cards were added"));
    EXPECT_EQ(TransferEnv::rows(deck).size(), 1u);

    // A cancelled chooser ends the command without a message.
    const auto before = env.Ui.Messages.size();
    // The scripted answers were used up by the first run, so the chooser now returns nothing, as
    // if the user had cancelled it.
    ImportApprenticeDeckTold(env.State);
    EXPECT_EQ(env.Ui.Messages.size(), before);
}
