/*
 * Checks deck legality at three levels: the rule check on a hand-built list of copies, the search
 * for a legal printing in a small master file, and the whole check run from the program state on a
 * grid's deck. The tests compare report lines in order, so their sequence matters as much as their
 * text. Messages about size, copies, restrictions and bans come before the legal editions line,
 * out-of-print messages after it, and a verdict or an error line ends the report. The rule cases
 * start from a 60-card deck that passes and add or remove copies.
 */
#include "analysis/deck_checks.h"
#include "support/told_files.h"
#include "analysis/legality.h"
#include "db/slot_database.h"
#include "stats_fixture.h"
#include "support/card_file_builder.h"

#include <gtest/gtest.h>

namespace {

// n main-deck copies of a name (and sb of them in the sideboard, added on top).
void add(std::vector<DeckCopy>& copies, int n, const QString& name, const QString& tourney = {}, int sb = 0)
{
    // The sideboard copies are pushed first and the main-deck copies last. So add(c, 0, name, {},
    // 1) gives one sideboard copy and nothing else, and pop_back() after a call with n above 0
    // takes away a main-deck copy.
    for (int i = 0; i < n + sb; ++i)
        copies.push_back(DeckCopy{name, i < sb, tourney});
}

// Fifteen different cards, four each: 60 copies.
std::vector<DeckCopy> legalSixty()
{
    // The names run from "Card 0" to "Card 14"; cases below add copies of some of them to go over
    // the limit of four.
    std::vector<DeckCopy> copies;
    for (int i = 0; i < 15; ++i)
        add(copies, 4, QStringLiteral("Card %1").arg(i));
    return copies;
}

// Says yes to any name, so the out-of-print rule stays silent while the other rules are tested,
// and no database is needed.
const PrintingLookup everyCardPrinted = [](const QString&) { return true; };

QStringList run(int format, const std::vector<DeckCopy>& copies, const PrintingLookup& printed = everyCardPrinted)
{
    return CheckDeckLegality(format, copies, {"AL", "BE"}, printed).Lines;
}

// A passing deck's report has this line too, so it is expected next to "Deck is OK!" as well as
// next to a refusal.
const QString editions = "   (legal editions: 'AL', 'BE')";
const QString ok = "   ----- Deck is OK! -----";
const QString illegal = "   ----- Deck is illegal! -----";

} // namespace

TEST(Legality, DeckSizeSideboardAndCopies)
{
    // The unchanged deck has to pass first; otherwise the cases below would show messages that
    // their own change did not cause.
    EXPECT_EQ(run(1, legalSixty()), (QStringList{editions, ok}));

    // The change is applied to a fresh legal deck, and lines is the whole report expected
    // afterwards, not just the message of interest.
    struct Case {
        const char* what;
        std::function<void(std::vector<DeckCopy>&)> change;
        QStringList lines;
    };
    // The 60 is a minimum for the main deck alone: 59 fails, 61 passes, and a sideboard does not
    // make up for it. In the "4 + 1" case 1 + 14 = 15 sideboard cards satisfy the sideboard rule,
    // so that only the copy limit speaks. Plains and Snow-Covered Swamp may both exceed four.
    const std::vector<Case> cases{
        {"59 copies", [](auto& c) { c.pop_back(); }, {"   Deck must have a minimum of 60 cards", editions, illegal}},
        {"61 copies", [](auto& c) { add(c, 1, "Extra"); }, {editions, ok}},
        {"15 in the sideboard", [](auto& c) { for (int i = 0; i < 15; ++i) add(c, 0, QStringLiteral("Side %1").arg(i), {}, 1); }, {editions, ok}},
        {"14 in the sideboard", [](auto& c) { for (int i = 0; i < 14; ++i) add(c, 0, QStringLiteral("Side %1").arg(i), {}, 1); },
         {"   Sideboard must have either 15 cards or 0 cards", editions, illegal}},
        // Sideboard copies count toward the four (and the main deck keeps 60).
        {"4 + 1 in the sideboard", [](auto& c) { add(c, 0, "Card 0", {}, 1); for (int i = 0; i < 14; ++i) add(c, 0, QStringLiteral("S%1").arg(i), {}, 1); },
         {"   Cannot have more than 4 of \"Card 0\"", editions, illegal}},
        {"basic lands", [](auto& c) { add(c, 12, "Plains"); add(c, 8, "Snow-Covered Swamp"); }, {editions, ok}},
        {"five and eight of two cards", [](auto& c) { add(c, 1, "Card 3"); add(c, 4, "Card 7"); },
         {"   Cannot have more than 4 of \"Card 3\"", "   Cannot have more than 4 of \"Card 7\"", editions, illegal}},
        {"a name with a double quote", [](auto& c) { add(c, 5, "Ach! \"Hans\", Run!"); },
         {"   Cannot have more than 4 of \"Ach! \"Hans\", Run!\"", editions, illegal}},
    };
    for (const Case& k : cases) {
        // change edits the list in place, so without a new deck per case the changes would add up.
        std::vector<DeckCopy> copies = legalSixty();
        k.change(copies);
        EXPECT_EQ(run(1, copies), k.lines) << k.what;
    }
}

TEST(Legality, RestrictedBannedAndOutOfPrint)
{
    std::vector<DeckCopy> restricted = legalSixty();
    // Two copies break the limit of one in format 1 but stay under the general limit of four, so
    // format 3, which the T1 and T2 marks do not touch, accepts the same deck.
    add(restricted, 2, "Ancestral Recall", "T1:R T2:R");
    EXPECT_EQ(run(1, restricted), (QStringList{"   Cannot have more than 1 of \"Ancestral Recall\" in a deck (restricted)", editions, illegal}));
    EXPECT_EQ(run(3, restricted), (QStringList{editions, ok}));
    // Removes one of the two copies just added. The deck still has 61 cards, so the size rule
    // cannot interfere.
    restricted.pop_back();
    EXPECT_EQ(run(1, restricted).last(), ok);

    // The X mark bans in all four formats, whereas T1 and E marks count in some formats and not in
    // others.
    for (int format = 1; format <= 4; ++format) {
        std::vector<DeckCopy> ante = legalSixty();
        add(ante, 1, "Contract", "X Ante");
        EXPECT_EQ(run(format, ante), (QStringList{"   Cannot have \"Contract\" in a deck (banned)", editions, illegal})) << format;
    }
    std::vector<DeckCopy> extended = legalSixty();
    add(extended, 1, "Juzam Djinn", "E:B");
    EXPECT_EQ(run(1, extended).last(), ok);
    EXPECT_EQ(run(4, extended).first(), "   Cannot have \"Juzam Djinn\" in a deck (banned)");

    // A card reported by one rule is not reported again by the next one.
    std::vector<DeckCopy> twice = legalSixty();
    // Five copies break three rules at once: more than four, banned in format 1, and no printing
    // according to the look-up. The copy limit is tested first and is the one reported.
    add(twice, 5, "Channel", "T1:B");
    EXPECT_EQ(run(1, twice, [](const QString& n) { return n != "Channel"; }),
              (QStringList{"   Cannot have more than 4 of \"Channel\"", editions, illegal}));

    // Each name is looked up once; a failing look-up ends with the error line.
    int lookups = 0;
    EXPECT_EQ(run(2, legalSixty(), [&](const QString& n) { ++lookups; return n != "Card 2"; }),
              (QStringList{editions, "   The card \"Card 2\" is out of print", illegal}));
    // 60 copies share 15 names. The count also shows that the failed look-up of "Card 2" does not
    // stop the others from being made.
    EXPECT_EQ(lookups, 15);
    // The editions line is already written when the look-up throws, so it stays, and the error
    // takes the place of the verdict. The bool return type has to be spelled out, because a body
    // that only throws would be deduced as void.
    EXPECT_EQ(run(1, legalSixty(), [](const QString&) -> bool { throw VbError(3024, "Could not find file."); }),
              (QStringList{editions, "ERROR: Could not find file."}));
}

TEST(Legality, EditionsLineBreaks)
{
    EXPECT_EQ(LegalEditionsText({"A", "BE", "4E"}), "'A', 'BE', '4E'");
    EXPECT_EQ(LegalEditionsLines("'A'"), QStringList{"   (legal editions: 'A')"});
    QStringList codes;
    // A two-character code takes six characters with its quotes, comma and blank, so the text is
    // 14 * 6 - 2 = 82 characters long.
    for (int i = 0; i < 14; ++i)
        codes << QStringLiteral("E%1").arg(i % 10);
    const QString list = LegalEditionsText(codes); // 'E0', 'E1', ... : blanks every six characters
    const QStringList two = LegalEditionsLines(list);
    ASSERT_EQ(two.size(), 2);
    // Characters 50 to 60 hold two blanks, the 54th and the 60th. The break comes after the first,
    // leaving 28 characters for the second line.
    EXPECT_EQ(two[0], "   (legal editions: " + list.left(54));
    EXPECT_EQ(two[1], "        " + list.mid(54) + ")");
    // No blank in characters 50 to 60: break after the last blank before them.
    const QString longCode = "'A', '" + QString(70, 'X') + "'";
    // The only blank is the 5th character, so the first line is cut short there. The 72 characters
    // that remain are not broken again, although they are more than 60.
    EXPECT_EQ(LegalEditionsLines(longCode), (QStringList{"   (legal editions: 'A', ", "        '" + QString(70, 'X') + "')"}));
    // No blank at all: after character 60.
    const QString solid(75, 'Y');
    EXPECT_EQ(LegalEditionsLines(solid), (QStringList{"   (legal editions: " + QString(60, 'Y'), "        " + QString(15, 'Y') + ")"}));
}

// The master list is searched by bound parameters: pattern characters in a
// name are matched as written; "(6x9)" names never count; a " (1)" printing
// counts for its base name.
TEST(Legality, PrintingsInTheMasterList)
{
    StatsEnv env;
    const QString master = env.file("master.mdb");
    qvtest::CardFileBuilder(master)
        .Create([&](const QString& p) { CreateMasterDB(p); })
        .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}})
        .Row({{"Name", "Ach! \"Hans\", Run!"}, {"Edition", "AL"}})
        .Row({{"Name", "Odd [a]*?#"}, {"Edition", "AL"}})
        .Row({{"Name", "Odd a"}, {"Edition", "AL"}})
        .Row({{"Name", "Forest (1)"}, {"Edition", "BE"}})
        .Row({{"Name", "Shivan Dragon (6x9)"}, {"Edition", "AL"}})
        .Row({{"Name", "Shivan Dragon"}, {"Edition", "4E"}})
        .Row({{"Name", "Oddity"}, {"Edition", "AL"}})
        .Build();
    DatabasePtr db = OpenDatabase(master, false, true);
    const QStringList legal{"AL", "BE"};
    EXPECT_TRUE(HasLegalPrinting(*db, "Ach! \"Hans\", Run!", legal));
    EXPECT_TRUE(HasLegalPrinting(*db, "Odd [a]*?#", legal));
    // Read as a pattern, "Odd [a]" would find "Odd a", and "Odd *" would find both names that
    // start with "Odd ". Neither is a card's name as written, so both must fail.
    EXPECT_FALSE(HasLegalPrinting(*db, "Odd [a]", legal));
    EXPECT_FALSE(HasLegalPrinting(*db, "Odd *", legal));
    EXPECT_TRUE(HasLegalPrinting(*db, "Forest", legal));
    // The (6x9) row is in the legal edition AL but does not count, and the plain name exists in 4E
    // alone, so the answer changes once 4E is the legal edition.
    EXPECT_FALSE(HasLegalPrinting(*db, "Shivan Dragon", legal));
    EXPECT_TRUE(HasLegalPrinting(*db, "Shivan Dragon", {"4E"}));
    // An empty list of editions is an error, not a plain "no".
    EXPECT_THROW(HasLegalPrinting(*db, "Forest", {}), VbError);
    db->Close();
}

// Through the state: refusals as the outcome, the rest as list lines.
TEST(Legality, CheckOnTheGridsDeck)
{
    StatsEnv env;
    std::vector<CardRow> rows;
    for (int i = 0; i < 15; ++i)
        rows.push_back(deckRow(4, QStringLiteral("Card %1").arg(i), "R", "Instant", "R"));
    env.load(DatabaseKind::Deck, rows);
    std::vector<DeckCopy> copies;
    // copies is filled by the check from the grid's deck: 15 rows of four give the 60 entries
    // counted after the next call.
    const LegalityCheck noMaster = CheckLegality(env.State, env.slot(), 2, copies);
    EXPECT_TRUE(noMaster.Lines.isEmpty());
    EXPECT_EQ(noMaster.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(noMaster.End.Reason, "Cannot check because there is no Master DB loaded");
    EXPECT_EQ(noMaster.End.Style, msgstyle::Information);
    env.setEditions({{"Alpha", "AL"}, {"Fourth Edition", "4E"}});
    // Only the second edition gets a flag, so the editions line for format 1 names 4E and leaves
    // out AL.
    env.State.EditionDefs[1].Flags = 1;
    const QStringList lines = CheckLegality(env.State, env.slot(), 1, copies).Lines;
    EXPECT_EQ(copies.size(), 60u);
    ASSERT_GE(lines.size(), 4);
    // A blank line and a heading stand before the rule check's own lines, which is why the later
    // comparison starts at mid(2).
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Checking deck for Type I legality:");
    EXPECT_EQ(lines[2], "   (legal editions: '4E')");
    EXPECT_TRUE(lines[3].startsWith("ERROR: ")) << lines[3].toStdString();

    const QString master = env.file("master.mdb");
    // Rows counts from 1, so the 14 rows are "Card 0" to "Card 13". The first carries the ban, and
    // "Card 14" has no row, which makes it out of print.
    qvtest::CardFileBuilder(master)
        .Create([&](const QString& p) { CreateMasterDB(p); })
        .Defaults({{"Edition", "4E"}, {"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}})
        .Rows(14, [](int i) -> qvtest::CardValues { return {{"Name", QStringLiteral("Card %1").arg(i - 1)}, {"Tourney", i == 1 ? "T1:B" : ""}}; })
        .Build();
    LoadFileTold(env.State, MasterDatabase, master);
    env.Grid = 1;
    // copies still holds 60 entries from the call before. Were they kept, the cards would go over
    // four, so the check has to start the list afresh. The ban comes from the master's Tourney
    // field; the report made before the master was loaded did not have it.
    EXPECT_EQ(CheckLegality(env.State, env.slot(), 1, copies).Lines.mid(2),
              (QStringList{"   Cannot have \"Card 0\" in a deck (banned)", "   (legal editions: '4E')",
                           "   The card \"Card 14\" is out of print", "   ----- Deck is illegal! -----"}));
    env.load(DatabaseKind::Inventory, {}, 1, "inventory.mdb");
    // Counted after the load, so that prompts from loading do not matter: the refusal must come
    // back in End without being shown as well.
    const auto toldBefore = env.prompts().size();
    const LegalityCheck noDeck = CheckLegality(env.State, env.slot(), 1, copies);
    EXPECT_TRUE(noDeck.Lines.isEmpty());
    EXPECT_EQ(noDeck.End.Reason, "This is not a Deck");
    EXPECT_EQ(noDeck.End.Style, msgstyle::Exclamation);
    EXPECT_EQ(env.prompts().size(), toldBefore);
}
