#include "analysis/deck_checks.h"
#include "analysis/statistics_report.h"
#include "db/grid_slot.h"
#include "support/told_files.h"
#include "db/record_selection.h"
#include "stats_fixture.h"

#include <gtest/gtest.h>

using Rows = std::vector<std::pair<QString, QString>>;

namespace {

// 60 cards: 24 lands, 20 green creatures (2G), 16 red spells (14 of 1R, 2 of R).
std::vector<CardRow> sixtyCardDeck()
{
    std::vector<CardRow> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(deckRow(4, QStringLiteral("Forest %1").arg(i), "Lnd", "Land"));
    for (int i = 0; i < 5; ++i)
        rows.push_back(deckRow(4, QStringLiteral("Beast %1").arg(i), "G", "Smn Beast", "2G"));
    rows.push_back(deckRow(4, "Shock A", "R", "Instant", "1R"));
    rows.push_back(deckRow(4, "Shock B", "R", "Instant", "1R"));
    rows.push_back(deckRow(4, "Shock C", "R", "Sorcery", "1R"));
    rows.push_back(deckRow(2, "Shock D", "R", "Sorcery", "1R"));
    rows.push_back(deckRow(2, "Spark", "R", "Interrupt", "R"));
    return rows;
}

} // namespace

TEST(GetStats, EmptyDeckGivesSevenRowsOfZeros)
{
    StatsEnv env;
    env.load(DatabaseKind::Deck, {});
    ASSERT_EQ(StatsOfGrid(env.State, env.slot()).LastRow, 7);
    EXPECT_EQ(env.rows(7), (Rows{{"Number of cards", " 0 Cards"},
                                 {"Colors", " "},
                                 {"Types", " 0 Land(s)\t0 Creature(s)\t0 Spell(s)"},
                                 {"Rarity", " 0 Rare(s)\t0 Uncommon(s)\t0 Common(s)\t0 Foil(s)\t0 Non-Foil(s)"},
                                 {"Card Value", " 0"},
                                 {"Point Value", " 0 Pts."},
                                 {"Avg Casting Cost", " (0.00 Mana)"},
                                 {"Mana Advice", " None"}}));
    EXPECT_TRUE(env.Ui.Messages.empty());
}

TEST(GetStats, SixtyCardDeckGetsAveragesAndAdvice)
{
    StatsEnv env;
    env.load(DatabaseKind::Deck, sixtyCardDeck());
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    ASSERT_EQ(last, 8);
    EXPECT_EQ(env.rows(last), (Rows{{"Number of cards", " 60 Cards"},
                                    {"Colors", " 16 Red,  20 Green"},
                                    {"Types", " 24 Land(s)\t20 Creature(s)\t16 Spell(s)"},
                                    {"Rarity", " 0 Rare(s)\t0 Uncommon(s)\t60 Common(s)\t0 Foil(s)\t60 Non-Foil(s)"},
                                    {"Card Value", " 0"},
                                    {"Point Value", " 0 Pts."},
                                    {"Avg Casting Cost", " 0.44 Red,  0.56 Green,  1.50 Colorless,  (2.50 Mana)"},
                                    {"Mana Advice", " None  (you have 40.0% Mana)"},
                                    {"Cards by Edition", " 60 Fourth Edition"}}));
    const StatsPanes& p = StatisticsOf(env.State).Panes;
    const QString header = "{\\rtf1\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0\\fprq2 Helvetica;}"
                           "{\\f1\\fnil\\fcharset0\\fprq2 MagicSymbols;}{\\f2\\fswiss\\fcharset0\\fprq2 Goudy Medieval;}}"
                           "\\pard\\plain{\\colortbl;\\red0\\green0\\blue0;\\red192\\green192\\blue192;}\\f0\\fs16";
    EXPECT_EQ(p.rtbstats, header + " 60 Cards\\par Worth   0\\par Point Value    0 Pts.\\par Mana Advice \\par  None"
                                   "(you have 40.0% Mana) }");
    EXPECT_EQ(p.rtbcolor, header + " \\cf0  16 Red \\par \\cf0  20 Green \\par }");
    EXPECT_EQ(p.rtbtype, header + " 24 Land(s) \\par 20 Creature(s) \\par 16 Spell(s) }");
    EXPECT_EQ(p.rtbedition, header + " 60 Fourth Edition \\par }");
    EXPECT_EQ(p.rtbcc, header + "\\cf0 0.44 Red \\par\\cf0 0.56 Green \\par\\cf0 1.50 Colorless \\par\\cf0 (2.50 Mana)  }");
    // The card-count label is refreshed with the deck's copies.
    EXPECT_EQ(SlotOfGrid(env.State, 1).Count(), 60);
    EXPECT_EQ(env.View.G[1].CountShown, 1);
}

TEST(GetStats, SideboardCopiesCountOnlyForWorthAndPoints)
{
    StatsEnv env;
    env.load(DatabaseKind::Deck, {
                       // Every copy in the sideboard (Qty 0 is read as no main-deck copy).
                       deckRow(0, "Disenchant", "W", "Instant", "1W", {{"Sideboard", 3}, {"Value", 0.5}, {"Tourney", "2"}}),
                       // Four copies, one of them in the sideboard: three in the main deck.
                       deckRow(4, "Hymn", "B", "Sorcery", "BB", {{"Sideboard", 1}, {"Value", 1.25}, {"Tourney", "3 Pts."}}),
                       deckRow(2, "Swamp", "Lnd", "Land", QString(), {{"Sideboard", -2}}),
                   });
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    const Rows r = env.rows(last);
    // The Qty 0 row has no copies, so none in its sideboard either.
    EXPECT_EQ(r[0].second, " 5 Cards  (+ 1 Cards in Sideboard)");
    EXPECT_EQ(r[1].second, " 3 Black");
    EXPECT_EQ(r[2].second, " 2 Land(s)\t0 Creature(s)\t3 Spell(s)");
    EXPECT_EQ(r[4].second, " 5"); // 4 x 1.25
    EXPECT_EQ(r[5].second, " 9 Pts.  ( 3 Pts. in Sideboard)"); // 3 x 3; 1 x 3
    EXPECT_EQ(r[6].second, " 2.00 Black,  (2.00 Mana)");
    EXPECT_EQ(r[8].second, " 5 Fourth Edition");
    EXPECT_EQ(SlotOfGrid(env.State, 1).Count(), 6); // every copy of every row
}

TEST(GetStats, RarityFinishPointsAndCostRules)
{
    struct Case {
        const char* name;
        CardRow more;
        bool u1AsRare;
        QString row;   // label of the row checked
        QString value;
    };
    const Case cases[] = {
        {"U1 uncommon when off", {{"Rarity", "U1"}}, false, "Rarity", " 0 Rare(s)\t1 Uncommon(s)\t0 Common(s)\t0 Foil(s)\t1 Non-Foil(s)"},
        {"U1 rare when on", {{"Rarity", "U1"}}, true, "Rarity", " 1 Rare(s)\t0 Uncommon(s)\t0 Common(s)\t0 Foil(s)\t1 Non-Foil(s)"},
        {"UR uncommon", {{"Rarity", "UR"}}, true, "Rarity", " 0 Rare(s)\t1 Uncommon(s)\t0 Common(s)\t0 Foil(s)\t1 Non-Foil(s)"},
        {"R2 rare", {{"Rarity", "R2"}}, true, "Rarity", " 1 Rare(s)\t0 Uncommon(s)\t0 Common(s)\t0 Foil(s)\t1 Non-Foil(s)"},
        {"C3 common, foil", {{"Rarity", "C3"}, {"PrintFormat", "F"}}, true, "Rarity", " 0 Rare(s)\t0 Uncommon(s)\t1 Common(s)\t1 Foil(s)\t0 Non-Foil(s)"},
        {"empty rarity uncommon", {{"Rarity", QVariant()}}, true, "Rarity", " 0 Rare(s)\t1 Uncommon(s)\t0 Common(s)\t0 Foil(s)\t1 Non-Foil(s)"},
        {"X Pts. no points", {{"Tourney", "X Pts."}}, true, "Point Value", " 0 Pts."},
        {"digit 3 gives 3", {{"Tourney", "3 Pts. T2:R"}}, true, "Point Value", " 3 Pts."},
        {"T1:R no points", {{"Tourney", "T1:R"}}, true, "Point Value", " 0 Pts."},
        {"2RR", {{"Cost", "2RR"}}, true, "Avg Casting Cost", " 2.00 Red,  2.00 Colorless,  (4.00 Mana)"},
        {"XR", {{"Cost", "XR"}}, true, "Avg Casting Cost", " 1.00 Red,  3.00 Colorless,  (4.00 Mana)"},
        {"10 is two digits", {{"Cost", "10"}}, true, "Avg Casting Cost", " 1.00 Colorless,  (1.00 Mana)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatsEnv env;
        env.State.Settings.CountU1AsRare = c.u1AsRare ? 1 : 0;
        env.load(DatabaseKind::Deck, {deckRow(1, "Card", "R", "Instant", QString(), c.more)});
        const int last = StatsOfGrid(env.State, env.slot()).LastRow;
        ASSERT_GT(last, 0);
        bool found = false;
        for (const auto& [label, value] : env.rows(last))
            if (label == c.row) {
                EXPECT_EQ(value, c.value);
                found = true;
            }
        EXPECT_TRUE(found);
    }
}

TEST(GetStats, AllColoursMoveGoldAndArtifactsToASecondRow)
{
    StatsEnv env;
    std::vector<CardRow> rows;
    for (const char* c : {"R", "B", "W", "U", "G", "Gld", "Art"})
        rows.push_back(deckRow(1, QStringLiteral("Card %1").arg(c), c, "Instant", "1"));
    env.load(DatabaseKind::Deck, rows);
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    const Rows r = env.rows(last);
    EXPECT_EQ(r[1], (std::pair<QString, QString>{"Colors", " 1 Red,  1 Black,  1 White,  1 Blue,  1 Green, "}));
    EXPECT_EQ(r[2], (std::pair<QString, QString>{"", " 1 Gold,  1 Artifacts"}));
    EXPECT_EQ(r[3].first, "Types");
    EXPECT_EQ(r[6].first, "Point Value");
    EXPECT_EQ(last, 9);
}

TEST(GetStats, FourColoursWithGenericPutTheColourlessPieceOnItsOwnRow)
{
    StatsEnv env;
    env.load(DatabaseKind::Deck, {deckRow(1, "A", "Gld", "Instant", "1RBWU")});
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    const Rows r = env.rows(last);
    EXPECT_EQ(r[6], (std::pair<QString, QString>{"Avg Casting Cost", " 1.00 Red,  1.00 Black,  1.00 White,  1.00 Blue,  "}));
    EXPECT_EQ(r[7], (std::pair<QString, QString>{"", " 1.00 Colorless,  (5.00 Mana)"}));
    EXPECT_EQ(r[8].first, "Mana Advice");
}

TEST(GetStats, ManaSourcesLowerTheAverageButNotTheCreatureCount)
{
    StatsEnv env;
    std::vector<CardRow> rows = sixtyCardDeck();
    // Two of the green creatures are mana elves.
    rows[6] = deckRow(2, "Llanowar Elves", "G", "Smn Elf", "2G");
    rows.push_back(deckRow(2, "Fyndhorn elves", "G", "Smn Elf", "2G"));
    env.load(DatabaseKind::Deck, rows);
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    const Rows r = env.rows(last);
    EXPECT_EQ(r[2].second, " 24 Land(s)\t20 Creature(s)\t16 Spell(s)");
    // avg (2.5 x 36 - 4) / 32 = 2.6875 -> 40%; S = 16 + 16 = 32; need = 21.33 -> 21; have 24.
    EXPECT_EQ(r[7].second, " Remove 3 Land to have 40%  (you have 42.9% Mana)");
}

TEST(GetStats, EditionsListLastTableRowFirstThreeToARow)
{
    StatsEnv env;
    env.load(DatabaseKind::Deck, {
                       deckRow(1, "A", "R", "Instant", "R", {{"Edition", "al"}}), // lower case matches
                       deckRow(2, "B", "R", "Instant", "R", {{"Edition", "BE"}}),
                       deckRow(3, "C", "R", "Instant", "R", {{"Edition", "IA"}}),
                       deckRow(4, "D", "R", "Instant", "R", {{"Edition", "MI"}}),
                       deckRow(5, "E", "R", "Instant", "R", {{"Edition", "ZZ"}}), // no such edition
                   });
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    const Rows r = env.rows(last);
    ASSERT_EQ(last, 9);
    EXPECT_EQ(r[8], (std::pair<QString, QString>{"Cards by Edition", " 4 Mirage\t3 Ice Age\t2 Beta"}));
    EXPECT_EQ(r[9], (std::pair<QString, QString>{"", " 1 Alpha"}));
}

TEST(GetStats, InventoryWithMoreEditionsThanRows)
{
    StatsEnv env;
    std::vector<std::pair<QString, QString>> editions;
    std::vector<CardRow> rows;
    for (int i = 0; i < 400; ++i) {
        const QString code = QStringLiteral("E%1").arg(i);
        editions.emplace_back(QStringLiteral("Edition %1").arg(i), code);
        rows.push_back({{"Qty", 2}, {"Buy", i == 0 ? 3 : 0}, {"Sell", 1}, {"Used", 0}, {"Name", QStringLiteral("Card %1").arg(i)},
                        {"Edition", code}, {"Value", 0.25}, {"Color", "U"}, {"Type", "Instant"}, {"Rarity", "U"},
                        {"PrintFormat", "NF"}});
    }
    env.setEditions(editions);
    env.load(DatabaseKind::Inventory, rows);
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    // 7 rows, then 400 editions three to a row.
    ASSERT_EQ(last, 7 + 134);
    const Rows r = env.rows(last);
    EXPECT_EQ(r[0].second, " 800 Cards  (400 Card Records)");
    EXPECT_EQ(r[4].second, " 200");
    EXPECT_EQ(r[5].first, "Cards to Sell");
    EXPECT_TRUE(r[5].second.startsWith(" 400  ("));
    EXPECT_EQ(r[6].first, "Cards to Buy");
    EXPECT_TRUE(r[6].second.startsWith(" 3  ("));
    EXPECT_EQ(r[7], (std::pair<QString, QString>{"Cards in Use", " 0"}));
    EXPECT_EQ(r[8], (std::pair<QString, QString>{"Cards by Edition", " 2 Edition 399\t2 Edition 398\t2 Edition 397"}));
    EXPECT_EQ(r[last], (std::pair<QString, QString>{"", " 2 Edition 0"}));
    EXPECT_TRUE(env.Ui.Messages.empty());
}

TEST(GetStats, MasterCountsEachRowOnceAndReportsNoDeckRows)
{
    StatsEnv env;
    env.load(DatabaseKind::Master, {{{"Name", "Shivan Dragon"}, {"Edition", "AL"}, {"Color", "R"}, {"Type", "Smn Dragon"}, {"Rarity", "R"}, {"Value", 12.5}},
                      {{"Name", "Shivan Dragon"}, {"Edition", "BE"}, {"Color", "R"}, {"Type", "Smn Dragon"}, {"Rarity", "R"}, {"Value", 10}}});
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    ASSERT_EQ(last, 5);
    const Rows r = env.rows(last);
    EXPECT_EQ(r[0].second, " 2 Cards");
    EXPECT_EQ(r[4].second, " 22.5");
    EXPECT_EQ(r[5], (std::pair<QString, QString>{"Cards by Edition", " 1 Beta\t1 Alpha"}));
    EXPECT_EQ(SlotOfGrid(env.State, 1).Count(), 2);
}

TEST(GetStats, CoversTheGridSelectionOnly)
{
    StatsEnv env;
    env.load(DatabaseKind::Deck, sixtyCardDeck());
    SlotOfGrid(env.State, 1).SetRecordSource(QStringLiteral("SELECT * FROM Cards WHERE Color = \"R\" ORDER BY Name"));
    const int last = StatsOfGrid(env.State, env.slot()).LastRow;
    EXPECT_EQ(env.rows(last)[0].second, " 16 Cards");
    EXPECT_EQ(SlotOfGrid(env.State, 1).Count(), 16);
}

TEST(GetStats, RefusalsAndErrors)
{
    StatsEnv env;
    // No database.
    env.Grid = 2;
    const GridStats none = StatsOfGrid(env.State, env.slot());
    EXPECT_EQ(none.LastRow, 0);
    EXPECT_EQ(none.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(none.End.Reason, "There is no database defined");
    EXPECT_EQ(none.End.Style, 48);
    // A language database: nothing, nothing to tell.
    env.load(DatabaseKind::Language, {{{"Name", "Shivan Dragon"}}}, 2);
    const GridStats language = StatsOfGrid(env.State, env.slot());
    EXPECT_EQ(language.LastRow, 0);
    EXPECT_FALSE(language.End.ToTell());
    // A deck whose lands have costs and nothing else has averages of "n/a"
    // (AveragesWithoutANumberReadNotAvailable), not an error.
    env.load(DatabaseKind::Deck, sixtyCardDeck(), 1);
    ASSERT_EQ(StatsOfGrid(env.State, env.slot()).LastRow, 8);
    env.load(DatabaseKind::Deck, {deckRow(4, "Odd Land", "Lnd", "Land", "1")}, 1, "odd.mdb");
    EXPECT_EQ(StatsOfGrid(env.State, env.slot()).LastRow, 8);
    EXPECT_TRUE(env.prompts().isEmpty());
    // A refused record source: a failure; the rows stay.
    SlotOfGrid(env.State, 1).SetRecordSource(QStringLiteral("DELETE FROM Cards"));
    const GridStats failed = StatsOfGrid(env.State, env.slot());
    EXPECT_EQ(failed.LastRow, 0);
    EXPECT_EQ(failed.End.End, Outcome::Ending::Failed);
    EXPECT_TRUE(failed.End.Reason.startsWith("Get Stats Error\r"));
    EXPECT_EQ(failed.End.Style, 16);
    EXPECT_TRUE(env.prompts().isEmpty());
    EXPECT_EQ(StatisticsOf(env.State).StatisticsValue[0], " 4 Cards");
}

// A row's sideboard copies are taken within 0..Qty by the statistics, the
// count label and the legality check alike.
TEST(GetStats, SideboardCountsAgreeEverywhere)
{
    const struct {
        const char* what;
        QVariant qty;
        QVariant sideboard;
        int inSideboard;
    } cases[] = {
        {"one of four", 4, 1, 1},
        {"every copy", 3, 3, 3},
        {"more than the copies", 2, 5, 2},
        {"no copies", 0, 3, 0},
        {"no quantity", QVariant(), 2, 0},
        {"negative", 2, -2, 0},
        {"no sideboard", 3, QVariant(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StatsEnv env;
        // Beside a row of 20 main-deck copies, so that every deck has a main deck.
        const QString path = env.load(DatabaseKind::Deck, {deckRow(20, "Forest", "Lnd", "Land"),
                                             deckRow(0, "Shock", "R", "Instant", "R",
                                                     {{"Qty", c.qty}, {"Sideboard", c.sideboard}, {"Value", 1}})});
        const int last = StatsOfGrid(env.State, env.slot()).LastRow;
        ASSERT_GT(last, 0);
        const Rows r = env.rows(last);
        const int qty = c.qty.isNull() ? 0 : std::max(0, c.qty.toInt());
        const int main = 20 + qty - c.inSideboard;
        EXPECT_EQ(r[0].second, QStringLiteral(" %1 Cards").arg(main)
                                   + (c.inSideboard ? QStringLiteral("  (+ %1 Cards in Sideboard)").arg(c.inSideboard)
                                                    : QString()));
        EXPECT_EQ(r[4].second, QStringLiteral(" %1").arg(qty));  // worth: every copy once
        EXPECT_EQ(env.View.G[1].SideboardText, QString::number(c.inSideboard));  // the count label
        EXPECT_EQ(SideboardTotalOf(OpenDatabase(path, false, true)), c.inSideboard);

        std::vector<DeckCopy> copies;
        QStringList lines;
        ASSERT_TRUE(LoadDeckCards(env.State, env.slot(), copies, lines));
        EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [](const DeckCopy& d) { return d.InSideboard; }),
                  c.inSideboard);
        EXPECT_EQ(int(copies.size()), 20 + qty);
    }
}

// Averages that would divide by zero read "n/a"; the rest of the report stands.
TEST(GetStats, AveragesWithoutANumberReadNotAvailable)
{
    const struct {
        const char* what;
        std::vector<CardRow> rows;
        float landPercent;  // the third advice percentage
        QString average;
        QString advice;
    } cases[] = {
        {"only lands, some with a cost",
         {deckRow(20, "Forest", "Lnd", "Land"), deckRow(4, "Mishra's Factory", "Lnd", "Land", "1R")},
         33.333332f, " n/a Red,  n/a Colorless,  (n/a Mana)", " Remove 24 Land to have 33%  (you have 100.0% Mana)"},
        {"lands only, no cost", {deckRow(20, "Forest", "Lnd", "Land")}, 33.333332f, " (0.00 Mana)",
         " Remove 20 Land to have 33%  (you have 100.0% Mana)"},
        {"advice of 100 %", {deckRow(20, "Forest", "Lnd", "Land"), deckRow(4, "Shock", "R", "Instant", "R")}, 100.0f,
         " 1.00 Red,  (1.00 Mana)", " n/a  (you have 83.3% Mana)"},
        {"advice of 99.6 % rounds to 100", {deckRow(4, "Shock", "R", "Instant", "R")}, 99.6f, " 1.00 Red,  (1.00 Mana)",
         " n/a  (you have .0% Mana)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StatsEnv env;
        env.State.Settings.ManaAdvice[3] = c.landPercent;
        env.load(DatabaseKind::Deck, c.rows);
        const int last = StatsOfGrid(env.State, env.slot()).LastRow;
        ASSERT_GT(last, 0);
        EXPECT_TRUE(env.Ui.Messages.empty());
        bool average = false, advice = false;
        for (const auto& [label, value] : env.rows(last)) {
            if (label == "Avg Casting Cost") {
                EXPECT_EQ(value, c.average);
                average = true;
            }
            if (label == "Mana Advice") {
                EXPECT_EQ(value, c.advice);
                advice = true;
            }
        }
        EXPECT_TRUE(average && advice);
    }
}
