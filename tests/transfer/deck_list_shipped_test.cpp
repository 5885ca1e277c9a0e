// Deck lists as people keep them, read against the master list the program
// ships (data/master.txt as built into the build tree): basic lands there are
// "Island (1)", "Island (2)"..., and many names begin with other names.
#include "support/grid_numbers.h"
#include "app/first_start.h"
#include "db/master_list.h"
#include "app/program_kit.h"
#include "db/grid_slot.h"
#include "transfer/deck_list.h"
#include "transfer/deck_list_commands.h"
#include "transfer/transfer_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <random>

#include <gtest/gtest.h>

namespace {

// Each test works on its own copy of the shipped master list, opened in env's master slot, and not
// on the file in the build tree. The static helpers read finished deck files, so the tests can
// check what was stored as well as what was reported.
class ShippedDeckList : public ::testing::Test {
protected:
    TransferEnv env;

    // The assertions here are fatal: if the shipped list is absent or can't be copied, googletest
    // skips the test body, so no test runs against a missing master list.
    void SetUp() override
    {
        const QString shipped = ResolveShippedData(QString(), QString()).DatabaseFolder + "/master.mdb";
        ASSERT_TRUE(QFile::exists(shipped)) << shipped.toStdString();
        const QString copy = env.file("shipped master.mdb");
        ASSERT_TRUE(QFile::copy(shipped, copy));
        // QFile::copy takes the source's permissions along, so a read-only list would give a
        // read-only copy. Owner write access is set before the slot opens it.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        OpenMasterSlot(env.State, copy);
        // Anything reported while the slot was opened is dropped, so the messages a test looks at
        // come from its own commands.
        env.Ui.Messages.clear();
    }

    // Maps a card's name to its copies as (main deck, sideboard). Two copies in each part give (2,
    // 2), whatever rows they are stored in.
    static std::map<QString, std::pair<int, int>> counts(const QString& deck) { return TransferEnv::deckCounts(deck); }
    // Adds up the pairs of counts() over all names. The pair starts at (0, 0), which is also the
    // result for a deck without rows.
    static std::pair<int, int> totals(const QString& deck)
    {
        std::pair<int, int> t;
        for (const auto& [name, c] : counts(deck)) {
            t.first += c.first;
            t.second += c.second;
        }
        return t;
    }
    // Finds the first row of that name in the wanted part of the deck, or returns null. A Null
    // Sideboard field reads as 0 and so counts as main deck, while a row with copies in both parts
    // is found only with sideboard set to true. The pointer leads into the caller's vector, which
    // must outlive it; the tests therefore keep the rows in a local variable.
    static const std::map<QString, QVariant>* rowNamed(const std::vector<std::map<QString, QVariant>>& rows,
                                                     const QString& name, bool sideboard = false)
    {
        for (const auto& r : rows)
            if (r.at("Name").toString() == name && (r.at("Sideboard").toInt() > 0) == sideboard)
                return &r;
        return nullptr;
    }
};

// A line names its own card or none: never a card whose name merely begins
// with the line's text.
TEST_F(ShippedDeckList, LinesAreMatchedOnlyToTheirOwnCard)
{
    Recordset& m = *env.State.Slots.Master().Table();
    // Each case gives the name and edition code asked for, then the name and edition of the entry
    // expected. Two empty strings at the end mean that no entry may be found. "Mountains" has no
    // entry of its own, so the plural is dropped and the first numbered land, "Mountain (1)", is
    // taken.
    const MasterLookupCase cases[] = {
        {"Lightning", "", "", ""},
        {"Fire", "", "", ""},
        {"Black", "", "", ""},
        {"Wall", "", "", ""},
        {"Island S", "", "", ""},
        {"Serra", "4E", "", ""},
        {"Unknown Shores", "", "", ""},
        {"Lightning Bolt", "", "Lightning Bolt", "4E"},
        {"lightning bolt", "A", "Lightning Bolt", "A"},
        {"Lightning Bolt", "M10", "Lightning Bolt", "RV"}, // the next edition of the card
        {"Lightning Bolt", "ZZZ", "Lightning Bolt", "4E"}, // no later one: the card by its name
        {"Island", "", "Island (1)", "4E"},
        {"Swamp", "RV", "Swamp (1)", "RV"},
        {"Swamp (2)", "A", "Swamp (2)", "A"},
        {"Mountains", "", "Mountain (1)", "4E"},
        {"Fireballs", "", "Fireball", "4E"},
        {"Circle of Protection: Red", "RV", "Circle of Protection: Red", "RV"},
        {"Will-o'-the-Wisp", "", "Will-o'-the-Wisp", "4E"},
    };
    ExpectMasterLookups(m, cases);
}

// Real-shaped lists come in whole: TAB separators, "#" headings, blank
// lines, codes of three letters, "Sideboard" headings and "SB " lines.
TEST_F(ShippedDeckList, RealListsComeInWithTheirMainDeckAndSideboard)
{
    // Rows is the number of deck rows the import reports, Main and Side are copies: 22 rows hold
    // 60 + 15 = 75 cards in the first list.
    struct Case {
        const char* File;
        int Rows;
        int Main;
        int Side;
    } cases[] = {
        {"deck_lists/rw_burn_sideboard_heading.txt", 22, 60, 15},
        {"deck_lists/blue_control_sb_lines.dec", 22, 60, 15},
        {"deck_lists/green_markers_cp1252.dec", 21, 60, 15},
    };
    // Numbers the decks in the order of the cases, giving deck0.mdb to deck2.mdb. The checks after
    // the loop open them by these names, so reordering the cases would point them at the wrong
    // deck.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        const QString deck = env.file(QStringLiteral("deck%1.mdb").arg(n++));
        ImportDeckListTold(env.State, qvtest::fixture(c.File), deck);
        EXPECT_EQ(env.prompts().last(), QStringLiteral("Import complete\r%1 cards were added").arg(c.Rows));
        EXPECT_EQ(totals(deck), std::make_pair(c.Main, c.Side));
    }

    const auto burn = counts(env.file("deck0.mdb"));
    EXPECT_EQ(burn.at("Serra Angel"), std::make_pair(4, 0)); // "4<TAB>Serra Angel"
    EXPECT_EQ(burn.at("Plains"), std::make_pair(10, 0));
    // Shatter stands in both parts of the list, and the two copies in each must not be merged into
    // four in one part.
    EXPECT_EQ(burn.at("Shatter"), std::make_pair(2, 2));
    EXPECT_EQ(burn.at("Red Elemental Blast"), std::make_pair(0, 3));
    EXPECT_EQ(burn.at("Karma"), std::make_pair(0, 3));

    // Editions and notes are fields of single rows, which the summed counts don't show, so the
    // rows themselves are read here.
    const auto blue = TransferEnv::rows(env.file("deck1.mdb"));
    const auto* djinn = rowNamed(blue, "Mahamoti Djinn");
    // A fatal check, since the lines below follow the pointer.
    ASSERT_TRUE(djinn);
    EXPECT_EQ(djinn->at("Edition").toString(), "4E");
    EXPECT_EQ(djinn->at("Note").toString(), "from my binder");
    for (const char* name : {"Serra Angel", "Lightning Bolt"}) {
        const auto* r = rowNamed(blue, name);
        ASSERT_TRUE(r) << name;
        EXPECT_EQ(r->at("Edition").toString(), "RV") << name; // "MMQ", "M10": the next edition held
        // A list line without a note leaves the field Null, not an empty string.
        EXPECT_TRUE(r->at("Note").isNull()) << name;
    }
    EXPECT_EQ(rowNamed(blue, "Ancestral Recall")->at("Note").toString(), "signed");
    const auto* island = rowNamed(blue, "Island");
    ASSERT_TRUE(island);
    // The row's Name is the plain "Island" of the list, while LangName keeps the numbered name of
    // the master entry that was matched.
    EXPECT_EQ(island->at("LangName").toString(), "Island (1)");
    for (const char* name : {"Blue Elemental Blast", "Disenchant", "Circle of Protection: Red", "Wall of Air",
                             "Hurricane", "Red Elemental Blast"})
        EXPECT_TRUE(rowNamed(blue, name, true)) << name;
    const auto info = TransferEnv::rows(env.file("deck1.mdb"), "Info");
    ASSERT_EQ(info.size(), 1u);
    // Comment lines lose their leading slashes and are joined with CR LF into the one Comments
    // field of the deck's single Info row.
    EXPECT_EQ(info[0].at("Comments").toString(), "Blue Control\r\nfrom the 1996 league, still sleeved");

    // "[" and "*" headings and a count alone stay in the comments, a
    // Windows-1252 comment reads as written, "// Sideboard" starts the sideboard.
    const auto green = TransferEnv::rows(env.file("deck2.mdb"));
    // An empty Note also stands for a Null field here, because toString() gives an empty string
    // for both.
    struct Row {
        const char* Name;
        bool Sideboard;
        const char* Edition;
        const char* Note;
    } greenRows[] = {
        {"Llanowar Elves", false, "RV", ""},  {"Elvish Archers", false, "4E", "foil"},
        {"Birds of Paradise", false, "A", "the only one"}, {"Berserk", false, "A", ""},
        {"Hurricane", true, "4E", ""},        {"Fog", true, "RV", ""},
    };
    // The part of the deck belongs to the search: with Sideboard true, a Hurricane that went to
    // the main deck would not be found and the case would fail.
    for (const Row& want : greenRows) {
        const auto* r = rowNamed(green, want.Name, want.Sideboard);
        ASSERT_TRUE(r) << want.Name;
        EXPECT_EQ(r->at("Edition").toString(), want.Edition) << want.Name;
        EXPECT_EQ(r->at("Note").toString(), want.Note) << want.Name;
    }
    const auto stompy = counts(env.file("deck2.mdb"));
    EXPECT_EQ(stompy.at("Berserk"), std::make_pair(1, 0));
    EXPECT_EQ(stompy.at("Stream of Life"), std::make_pair(0, 1));
    EXPECT_EQ(stompy.at("Forest"), std::make_pair(20, 0));
    const auto greenInfo = TransferEnv::rows(env.file("deck2.mdb"), "Info");
    ASSERT_EQ(greenInfo.size(), 1u);
    // Only the beginning is compared, as further lines may follow. Heading lines are kept with
    // their own signs, unlike "//" lines. The bytes are written as UTF-8 escapes, so the expected
    // text doesn't depend on how this source is encoded.
    EXPECT_TRUE(greenInfo[0].at("Comments").toString().startsWith(QString::fromUtf8(
        "Stompy\r\nAndr\xc3\xa9's list for the Wednesday league, \xc2\xa3 5 entry\r\n[Creatures]\r\n*** Spells ***")));
}

// An import that left lines out says so, how many and which.
TEST_F(ShippedDeckList, LinesNotFoundAreNamedInTheClosingMessage)
{
    const QString deck = env.file("binder.mdb");
    ImportDeckListTold(env.State, qvtest::fixture("deck_lists/names_not_in_master.txt"), deck);
    ASSERT_FALSE(env.Ui.Messages.empty());
    // The list has nine card lines: two find an entry and seven don't. The seven are quoted in
    // list order with their quantity and "SB:" mark, so the user can find them again. The message
    // separates lines with CR alone, the stored comments with CR LF.
    EXPECT_EQ(env.prompts().last(), QStringLiteral("Import incomplete\r2 cards were added\r\r"
                                                   "7 lines name no card of the Master Database and were not imported:\r"
                                                   "    2 Lightning\r    1 Fire\r    2 Unknown Shores\r    3 Black\r"
                                                   "    1 Island S\r    4 Serra Angle\r    SB: 2 Wall\r"
                                                   "They are kept in the deck's comments."));
    EXPECT_EQ(env.Ui.Messages.back().Style, msgstyle::Exclamation);
    // The whole map is compared, so a wrongly matched extra card, such as some "Wall of ..." for
    // "2 Wall", would fail the test too.
    EXPECT_EQ(counts(deck), (std::map<QString, std::pair<int, int>>{{"Fireball", {4, 0}}, {"Mountain", {20, 0}}}));
    const auto info = TransferEnv::rows(deck, "Info");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_TRUE(info[0].at("Comments").toString().endsWith("\r\n4 Serra Angle\r\nSB: 2 Wall"));

    // A long list of them is cut, the rest counted.
    QStringList many;
    // Five lines more than the message shows: the last one quoted is number NotFoundLinesShown,
    // and "... and 5 more" stands for the rest.
    for (int i = 1; i <= NotFoundLinesShown + 5; ++i)
        many << QStringLiteral("1 Nothing %1").arg(i);
    const QString text = DeckListIncompleteText(40, many);
    EXPECT_TRUE(text.contains(QStringLiteral("\r    1 Nothing %1\r    ... and 5 more\r").arg(NotFoundLinesShown)));
    // The closing CR keeps the number from matching as the beginning of a longer one, as "Nothing
    // 1" would match within "Nothing 10".
    EXPECT_FALSE(text.contains(QStringLiteral("Nothing %1\r").arg(NotFoundLinesShown + 1)));
}

// Export: the list the deck came from is replaced only after a Yes, and the
// lines keep the form deck programs read (seven blanks or "SB:  ", the
// count, the name).
TEST_F(ShippedDeckList, ExportAsksBeforeReplacingAndKeepsTheCommonForm)
{
    // The export writes over this file, so it must be a copy and not the fixture itself.
    const QString list = env.file("rw burn.txt");
    ASSERT_TRUE(QFile::copy(qvtest::fixture("deck_lists/rw_burn_sideboard_heading.txt"), list));
    const QString deck = env.file("rw burn.mdb");
    ImportDeckListTold(env.State, list, deck);
    const QByteArray original = qvtest::readFile(list);

    // The import's own message is removed, so that exactly one message below proves that the No
    // ended the command without a closing report.
    env.Ui.Messages.clear();
    env.Ui.OpenFileAnswers = {deck};
    env.Ui.SaveFileAnswers = {list};
    env.Ui.MessageAnswers.push_back(msgresult::No);
    ExportApprenticeDeckTold(env.State);
    ASSERT_EQ(env.Ui.Messages.size(), 1u);
    EXPECT_EQ(env.prompts().last(), list + " already exists.\rDo you want to replace it?");
    EXPECT_EQ(env.Ui.Messages.back().Style, msgstyle::YesNo | msgstyle::Exclamation);
    // Compared byte for byte: the question has to come before the file is opened for writing, or a
    // No would leave it cut short.
    EXPECT_EQ(qvtest::readFile(list), original);

    // The scripted answers of the first run are used up, so the second run needs its own for both
    // choosers.
    env.Ui.OpenFileAnswers = {deck};
    env.Ui.SaveFileAnswers = {list};
    env.Ui.MessageAnswers.push_back(msgresult::Yes);
    ExportApprenticeDeckTold(env.State);
    EXPECT_EQ(env.prompts().last(), QStringLiteral("Conversion complete\r22 records were written"));
    // Splitting at CR LF lets contains() compare whole lines. "       10 Mountain" therefore also
    // shows that the seven blanks stay seven before a count of two digits, and that counts are not
    // aligned to the right.
    const QStringList lines = QString::fromUtf8(qvtest::readFile(list)).split("\r\n");
    for (const char* line : {"       4 Savannah Lions", "       4 Serra Angel", "       10 Mountain",
                             "       2 Shatter", "SB:  2 Shatter", "SB:  3 Circle of Protection: Red"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;

    // Read back, it is the same deck.
    const QString back = env.file("back.mdb");
    ImportDeckListTold(env.State, list, back);
    // Names and copies are compared, not rows or their order.
    EXPECT_EQ(counts(back), counts(deck));
}

// Database > Import > Apprentice Deck in the started program, against the
// master list it ships: description lines that begin with ">" are the list's
// comments, not cards the master list lacks; a file of random bytes is no
// deck list, and nothing is made or changed for it.
TEST(DeckListMenu, DescriptionLinesAreCommentsAndBinaryFilesAreRefused)
{
    qvtest::TestProgram program;
    AppState& st = program.state();
    ScriptedUiServices& ui = program.ui();
    QAction* import = program.window().MenuItem("mnuImportAppr");
    // Triggering a disabled QAction does nothing, so a disabled command would otherwise only show
    // up as a puzzling missing message further down.
    ASSERT_TRUE(import && import->isEnabled());
    // Gives an empty string when there is no message, so that a silent command fails the
    // comparison instead of reading back() of an empty vector.
    const auto lastPrompt = [&ui] { return ui.Messages.empty() ? QString() : ui.Messages.back().Prompt; };

    const QString red = program.file("red.mdb");
    ui.OpenFileAnswers = {qvtest::fixture("deck_lists/red_deck_gt_description_lines.txt")};
    ui.SaveFileAnswers = {red};
    import->trigger();
    // The message counts rows, not copies: the 15 rows are 11 of the main deck with 60 copies and
    // 4 of the sideboard with 15.
    EXPECT_EQ(lastPrompt(), QStringLiteral("Import complete\r15 cards were added"));
    EXPECT_EQ(TransferEnv::deckCounts(red), (std::map<QString, std::pair<int, int>>{
                                   {"Lightning Bolt", {4, 0}}, {"Fireball", {4, 0}},
                                   {"Goblin Balloon Brigade", {4, 0}}, {"Mons's Goblin Raiders", {4, 0}},
                                   {"Orcish Artillery", {4, 0}}, {"Hill Giant", {4, 0}}, {"Gray Ogre", {4, 0}},
                                   {"Stone Rain", {4, 0}}, {"Disintegrate", {4, 0}}, {"Keldon Warlord", {2, 0}},
                                   {"Mountain", {22, 0}}, {"Shatter", {0, 3}}, {"Red Elemental Blast", {0, 4}},
                                   {"Smoke", {0, 4}}, {"Flashfires", {0, 4}}}));
    const auto info = TransferEnv::rows(red, "Info");
    ASSERT_EQ(info.size(), 1u);
    // The ">" signs stay in the text, and so do a lone ">" and the blank line between the two
    // descriptions.
    EXPECT_EQ(info[0].at("Comments").toString(),
              "> Red Deck Wins, old-frame budget build\r\n"
              "> 22 lands, burn, and a curve topped by two Keldon Warlords\r\n>\r\n\r\n"
              "> Sideboard: answers to artifacts, walls and blue");

    // 200 kB of random bytes, into a new deck and into the deck just made.
    std::mt19937 random(46);
    QByteArray noise(200 * 1024, Qt::Uninitialized);
    for (char& b : noise)
        b = char(random() & 0xFF);
    const QString dec = program.file("noise.dec");
    qvtest::writeFile(dec, noise);
    // Taken before the refused imports, because a refusal must also leave both grids showing what
    // they showed.
    const QString shown[2] = {SlotOfGrid(st, 1).Path(), SlotOfGrid(st, 2).Path()};
    const auto infoBefore = TransferEnv::rows(red, "Info");
    // The first target doesn't exist yet and the second is a filled deck: the refusal must neither
    // create the one nor touch the other.
    for (const QString& target : {program.file("noise.mdb"), red}) {
        SCOPED_TRACE(target.toStdString());
        ui.OpenFileAnswers = {dec};
        ui.SaveFileAnswers = {target};
        import->trigger();
        EXPECT_EQ(lastPrompt(), QStringLiteral("Import Error\rnoise.dec is not a deck list: it holds bytes no text "
                                               "holds and names no card of the Master Database.\r"
                                               "No deck was made or changed."));
    }
    // The wildcard also finds working files named after the target, so this shows that neither
    // noise.mdb nor a leftover beginning with its name remains.
    EXPECT_EQ(QDir(program.file("")).entryList({"noise*"}, QDir::Files), QStringList{"noise.dec"});
    EXPECT_EQ(TransferEnv::deckCounts(red).size(), 15u);
    // Whole Info rows are compared, so a changed DBLastUpdated would be noticed as well as a
    // changed comment.
    EXPECT_EQ(TransferEnv::rows(red, "Info"), infoBefore);
    EXPECT_EQ(SlotOfGrid(st, 1).Path(), shown[0]);
    EXPECT_EQ(SlotOfGrid(st, 2).Path(), shown[1]);
}

} // namespace
