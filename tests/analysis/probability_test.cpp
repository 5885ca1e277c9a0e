/*
 * Checks the draw calculator, from binomial coefficients and single hypergeometric terms up to the
 * finished result lines. A request joins a deck, a draw list, a turn and a mode; cards linked by
 * OR become one group, deck cards that are not listed become "Other", and the hands that fit are
 * counted against all possible hands. Further tests cover the editing rules of the draw list,
 * reading the deck from a file, the table for special cards and the number texts. Computed
 * fractions are compared within a small tolerance, texts and whole counts exactly.
 */
#include "analysis/probability.h"
#include "stats_fixture.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

// Keeps the order given, so comparing with a list read from a file checks the order of its cards
// too.
std::vector<DeckCardLine> deckOf(std::initializer_list<std::pair<const char*, int>> cards)
{
    std::vector<DeckCardLine> deck;
    for (const auto& [name, n] : cards)
        deck.push_back(DeckCardLine{name, n});
    return deck;
}

ComboResult compute(const std::vector<DeckCardLine>& deck, std::vector<DrawLine> lines, int turn, DrawMode mode)
{
    return ComputeCombination(ComboRequest{std::move(lines), deck, turn, mode});
}

} // namespace

TEST(Probability, CoefficientsAndTerms)
{
    // Exact comparison is possible because these whole numbers are below 2^53, where a double
    // still holds each integer.
    EXPECT_EQ(Combinations(60, 7), 386206920.0);
    EXPECT_EQ(Combinations(100, 10), 17310309456440.0);
    // Taking more than there are, or a negative number, has zero ways and is not an error, while
    // taking none of none is one way.
    EXPECT_EQ(Combinations(4, 5), 0.0);
    EXPECT_EQ(Combinations(4, -1), 0.0);
    EXPECT_EQ(Combinations(0, 0), 1.0);
    // The tolerance is scaled by the value itself, since the result is far too large for a fixed
    // one.
    EXPECT_NEAR(std::exp(LogCombinations(250, 30)), Combinations(250, 30), Combinations(250, 30) * 1e-12);
    // One of 4 copies among 7 cards drawn from 40: 4 * C(36,6) / C(40,7). The next line draws 41
    // cards from 40, which is impossible and gives 0.
    EXPECT_NEAR(HypergeometricTerm(1, 7, 4, 40), 0.4179013021118284, 1e-15);
    EXPECT_EQ(HypergeometricTerm(0, 41, 4, 40), 0.0);
    // Beyond a double: only the ratio is needed.
    EXPECT_TRUE(std::isinf(Combinations(2000, 1000)));
    // Half of the 2000 cards are drawn, so a single copy is among them with chance 0.5. Dividing
    // the overflowed coefficients would give no number at all.
    EXPECT_NEAR(HypergeometricTerm(1, 1000, 1, 2000), 0.5, 1e-12);
}

// Checked against independent values (exact integer arithmetic).
TEST(Probability, CombinationAgainstKnownValues)
{
    const auto sixty = deckOf({{"A", 4}, {"B", 56}});
    // Turn 0 is the opening hand of 7. The hands with at least one A are C(60,7) - C(56,7) =
    // 386,206,920 - 231,917,400 = 154,289,520.
    ComboResult atLeast = compute(sixty, {DrawLine::Card(1, "A")}, 0, DrawMode::AtLeast);
    ASSERT_EQ(atLeast.State, ComboResult::Status::Ok);
    EXPECT_NEAR(atLeast.Percent, 39.94996257446656, 1e-9);
    EXPECT_EQ(atLeast.Lines, (QStringList{"Probability for drawing the following cards out of a 60 card deck on turn 0 (7 cards):",
                                          "\tAt Least  1  A  (out of 4)", "\tAt Least  0  Other  (out of 56)", "",
                                          "Number of ways to get your combo = 154,289,520",
                                          "Number of possible hands = 386,206,920", "",
                                          "Probability of drawing this combo = 39.95%"}));
    // The deck list's cards not drawn for become "Other".
    const auto withOther = deckOf({{"A", 4}, {"B", 20}, {"C", 36}});
    ComboResult exactly = compute(withOther, {DrawLine::Card(1, "A")}, 0, DrawMode::Exactly);
    // One of the 4 A and six of the 20 + 36 = 56 others: 4 * C(56,6) / C(60,7).
    EXPECT_NEAR(exactly.Percent, 33.62802095829873, 1e-9);
    EXPECT_EQ(exactly.Groups, (std::vector<DrawGroup>{{"A", 1, 4}, {"Other", 6, 56}}));
    EXPECT_EQ(exactly.Lines.last(), "Probability of drawing this combo = 33.63%");

    // A 100-card deck: at least 2 of 10 A and at least 1 of 5 B among 10 cards.
    const auto hundred = deckOf({{"A", 10}, {"B", 5}, {"C", 85}});
    // Turn 3 means 7 + 3 = 10 cards seen.
    ComboResult big = compute(hundred, {DrawLine::Card(2, "A"), DrawLine::Card(1, "B")}, 3, DrawMode::AtLeast);
    EXPECT_EQ(big.Ways, 1668686549552.0);
    EXPECT_EQ(big.Hands, 17310309456440.0);
    EXPECT_NEAR(big.Percent, 9.639842394216668, 1e-9);

    // A deck the draw list covers whole: "Exactly" means exactly.
    ComboResult covered = compute(sixty, {DrawLine::Card(1, "A"), DrawLine::Card(6, "B")}, 0, DrawMode::Exactly);
    // The wants 1 + 6 fill the hand of 7. B now has the place that "Other" had above, so the
    // percentage is the same.
    EXPECT_NEAR(covered.Percent, 33.62802095829873, 1e-9);
    ComboResult impossible = compute(sixty, {DrawLine::Card(1, "A"), DrawLine::Card(5, "B")}, 0, DrawMode::Exactly);
    // The wants add up to 6 of 7 cards, and with the whole deck listed there is no other card to
    // be the seventh, so no hand fits.
    EXPECT_EQ(impossible.Ways, 0.0);
    EXPECT_EQ(impossible.Lines.last(), "Probability of drawing this combo = 0.%");
    // (At Least: one or two of A with the rest of B.)
    ComboResult coveredAtLeast = compute(sixty, {DrawLine::Card(1, "A"), DrawLine::Card(5, "B")}, 0, DrawMode::AtLeast);
    // The seventh card may be an A or a B: 4 * C(56,6) + 6 * C(56,5) = 152,792,640 hands.
    EXPECT_NEAR(coveredAtLeast.Percent, 39.562377597998506, 1e-9);

    // A OR B: at least one of the eight.
    const auto ab = deckOf({{"A", 4}, {"B", 4}, {"C", 52}});
    ComboResult either = compute(ab, {DrawLine::Card(1, "A"), DrawLine::Or(), DrawLine::Card(0, "B")}, 0, DrawMode::AtLeast);
    // The OR pair becomes one group with its copies added, 4 + 4 = 8, and a want of 1, so either
    // card satisfies it.
    EXPECT_EQ(either.Groups, (std::vector<DrawGroup>{{"A OR B", 1, 8}, {"Other", 0, 52}}));
    EXPECT_NEAR(either.Percent, 65.35935710318189, 1e-9);

    // A 250-card deck.
    const auto large = deckOf({{"A", 4}, {"B", 246}});
    EXPECT_NEAR(compute(large, {DrawLine::Card(1, "A")}, 0, DrawMode::AtLeast).Percent, 10.800599813384393, 1e-9);
}

TEST(Probability, TurnModeAndRefusals)
{
    const auto sixty = deckOf({{"A", 4}, {"B", 56}});
    // No card wanted: "Exactly" (zero copies of A).
    ComboResult none = compute(sixty, {DrawLine::Card(0, "A")}, 0, DrawMode::AtLeast);
    // "At least none" would be true of any hand, so the mode is changed to Exactly and the result
    // reports the mode it used. The chance of no A is the complement of the first case above.
    EXPECT_EQ(none.Mode, DrawMode::Exactly);
    EXPECT_NEAR(none.Percent, 100.0 - 39.94996257446656, 1e-9);
    // 4 + 4 = 8 cards are wanted, but turn 0 shows 7.
    EXPECT_EQ(compute(sixty, {DrawLine::Card(4, "A"), DrawLine::Card(4, "B")}, 0, DrawMode::AtLeast).State,
              ComboResult::Status::TooManyWanted);
    EXPECT_EQ(compute(sixty, {}, 0, DrawMode::AtLeast).State, ComboResult::Status::EmptyDrawList);
    ComboResult missing = compute(sixty, {DrawLine::Card(1, "Z")}, 0, DrawMode::AtLeast);
    // Refusals come back as a State, with the name of the card that the deck lacks, and not as an
    // exception.
    EXPECT_EQ(missing.State, ComboResult::Status::MissingCard);
    EXPECT_EQ(missing.MissingName, "Z");
    // A deck of 5: turn -2, all five cards seen.
    ComboResult small = compute(deckOf({{"A", 1}, {"B", 4}}), {DrawLine::Card(1, "A")}, 3, DrawMode::AtLeast);
    // Turn 3 would need 10 cards. The turn is lowered to what the deck allows: 5 - 7 = -2.
    EXPECT_EQ(small.Turn, -2);
    EXPECT_EQ(small.Drawn, 5);
    EXPECT_EQ(small.Percent, 100.0);
    // With enough cards in the deck, a negative turn is raised to 0.
    EXPECT_EQ(compute(sixty, {DrawLine::Card(1, "A")}, -3, DrawMode::AtLeast).Turn, 0);
}

TEST(Probability, DrawListEditing)
{
    const auto deck = deckOf({{"A", 2}, {"B", 4}, {"C", 1}});
    std::vector<DrawLine> lines;
    int sel = -1;
    EXPECT_EQ(AddToDrawList(lines, deck, "A", true, sel), DrawAdd::Added); // OR on an empty list: a card line
    EXPECT_EQ(AddToDrawList(lines, deck, "B", true, sel), DrawAdd::Added);
    // The card added with OR starts at a want of 0, because the group is already satisfied by the
    // 1 of the card before it.
    EXPECT_EQ(lines, (std::vector<DrawLine>{DrawLine::Card(1, "A"), DrawLine::Or(), DrawLine::Card(0, "B")}));
    EXPECT_EQ(sel, 2);
    // A is already listed, so its want goes from 1 to 2 instead of a second line being added, and
    // sel moves to that line.
    EXPECT_EQ(AddToDrawList(lines, deck, "A", false, sel), DrawAdd::Stepped);
    EXPECT_EQ(sel, 0);
    EXPECT_EQ(AddToDrawList(lines, deck, "A", false, sel), DrawAdd::StepRefused); // deck holds 2
    EXPECT_EQ(lines[0].Want, 2);
    // An OR line has no count to step, and index 7 is past the three lines; both are refused and
    // the list stays as it is.
    EXPECT_FALSE(StepDrawLine(lines, deck, 1, +1)); // an OR line
    EXPECT_FALSE(StepDrawLine(lines, deck, 7, +1));
    EXPECT_TRUE(StepDrawLine(lines, deck, 2, -1));   // at 0 stays 0
    EXPECT_EQ(lines[2].Want, 0);

    // Full: nine lines refuse an OR pair but still step a listed card.
    std::vector<DrawLine> nine(9, DrawLine::Card(1, "X"));
    nine[0] = DrawLine::Card(1, "B");
    // The list takes ten lines. An OR pair would make 9 + 2 = 11 and is refused, a single card
    // still fits as the tenth, and after that even a single card is refused.
    EXPECT_EQ(AddToDrawList(nine, deck, "C", true, sel), DrawAdd::Full);
    EXPECT_EQ(AddToDrawList(nine, deck, "B", true, sel), DrawAdd::Stepped);
    EXPECT_EQ(AddToDrawList(nine, deck, "C", false, sel), DrawAdd::Added);
    EXPECT_EQ(AddToDrawList(nine, deck, "A", false, sel), DrawAdd::Full);

    // Removing a card removes the OR above it; a leading OR goes too.
    std::vector<DrawLine> abc{DrawLine::Card(1, "A"), DrawLine::Or(), DrawLine::Card(0, "B"), DrawLine::Card(1, "C")};
    std::vector<DrawLine> r1 = abc;
    // Taking out B alone would leave the OR linking A with C, which nobody asked for.
    RemoveDrawLines(r1, {2});
    EXPECT_EQ(r1, (std::vector<DrawLine>{DrawLine::Card(1, "A"), DrawLine::Card(1, "C")}));
    std::vector<DrawLine> r2 = abc;
    RemoveDrawLines(r2, {0});
    // B keeps its want of 0 although the card it was linked to is gone.
    EXPECT_EQ(r2, (std::vector<DrawLine>{DrawLine::Card(0, "B"), DrawLine::Card(1, "C")}));
}

// Two printings merge; the sideboard copies are not in the library.
TEST(Probability, DeckListFromTheFile)
{
    StatsEnv env;
    const QString path = env.load(DatabaseKind::Deck, {deckRow(3, "Shock", "R", "Instant", "R", {{"Sideboard", 1}}),
                                         deckRow(2, "Shock (1)", "R", "Instant", "R"), deckRow(0, "Spark", "R", "Instant", "R"),
                                         deckRow(4, "Bolt", "R", "Instant", "R", {{"Sideboard", 4}}),
                                         deckRow(5, "Mountain", "Lnd", "Land")});
    DatabasePtr db = OpenDatabase(path);
    RecordsetPtr rs = db->OpenRecordset("Cards", RecordsetType::Table);
    const std::vector<DeckCardLine> deck = LoadDeckLines(*rs);
    rs->Close();
    db->Close();
    // The two Shock rows give (3 - 1) + 2 = 4. Spark with Qty 0 and Bolt with 4 - 4 = 0 have no
    // copy in the library and get no line.
    EXPECT_EQ(deck, deckOf({{"Shock", 4}, {"Mountain", 5}}));
    EXPECT_EQ(DeckLinesTotal(deck), 9);
}

// The window's load: the file by its path, let go afterwards whether the
// read worked or not (an exclusive open succeeds then).
TEST(Probability, DeckFileByPathIsLetGoOnEveryPath)
{
    StatsEnv env;
    const QString deck = env.create(DatabaseKind::Deck, {deckRow(3, "Shock", "R", "Instant", "R", {{"Sideboard", 1}}),
                                         deckRow(2, "Shock (1)", "R", "Instant", "R"),
                                         deckRow(5, "Mountain", "Lnd", "Land")},
                                  "deck.mdb");
    EXPECT_EQ(LoadDeckFile(deck), deckOf({{"Shock", 4}, {"Mountain", 5}}));
    EXPECT_NO_THROW(OpenDatabase(deck, true)->Close());

    const QString master = env.create(DatabaseKind::Master, {{{"Name", "Shock"}, {"Edition", "4E"}, {"PrintFormat", "NF"}}},
                                      "master.mdb");
    const QString text = env.file("notes.txt");
    qvtest::writeFile(text, "1 Shock\n");
    // database tells whether the file can be opened as a database at all; the exclusive open that
    // proves it was let go makes sense for that case alone.
    const struct {
        const char* what;
        QString path;
        bool database;
    } refused[] = {
        {"a file without Qty and Sideboard", master, true},
        {"a text file", text, false},
        {"no file", env.file("missing.mdb"), false},
    };
    for (const auto& c : refused) {
        EXPECT_THROW(LoadDeckFile(c.path), VbError) << c.what;
        if (c.database) {
            EXPECT_NO_THROW(OpenDatabase(c.path, true)->Close()) << c.what;
        }
    }
    // A failed load must not create the file it was asked to read.
    EXPECT_FALSE(QFile::exists(env.file("missing.mdb")));
}

TEST(Probability, SpecialTable)
{
    const SpecialTable t = ComputeSpecialTable(6, 4, 60);
    // Four heading lines, then one row for the opening hand and one for each of the six turns.
    ASSERT_EQ(t.Lines.size(), 4 + 7);
    EXPECT_EQ(t.Lines[0], "Probability for drawing any of 4 cards out of a 60 card deck");
    EXPECT_EQ(t.Lines[3], "\t(none)\t 1\t 2\t 3\t 4\t 5\t 6\t 7\t 8\t");
    EXPECT_EQ(t.Lines[4], "Hand\t.6005\t.3363\t.0593\t.0038\t.0001\t");
    EXPECT_TRUE(t.Lines[10].startsWith("Turn #6\t"));
    // A row has one tab after its name and one after each cell. A hand of 7 can hold 0 to 7 of the
    // twelve specials, which makes 8 cells.
    EXPECT_EQ(ComputeSpecialTable(6, 12, 60).Lines[4].count('\t'), 1 + 8);

    // Clamped first, then checked: 30 specials of a deck answered as 10 (60).
    EXPECT_FALSE(ComputeSpecialTable(0, 30, 10).TooManySpecials);
    // Raising the deck from 10 to 60 first makes 30 specials possible, while 90 out of 85 stays
    // impossible.
    EXPECT_EQ(ComputeSpecialTable(0, 30, 10).Deck, 60);
    EXPECT_TRUE(ComputeSpecialTable(6, 90, 85).TooManySpecials);
    // 40 turns of a 40-card deck: the table ends when every card is seen.
    const SpecialTable whole = ComputeSpecialTable(40, 4, 40);
    // Turns keeps the 40 asked for although the rows end sooner: all 40 cards are seen at turn 40
    // - 7 = 33, so the hand and 33 turns make 34 rows.
    EXPECT_EQ(whole.Turns, 40);
    EXPECT_EQ(whole.Lines.size(), 4 + 34);
    // With the whole deck seen, all four specials are certain: the cells for 0 to 3 are zero and
    // the last one is 1.
    EXPECT_TRUE(whole.Lines.last().startsWith("Turn #33\t.\t.\t.\t.\t1.\t"));
}

TEST(Probability, NumberTexts)
{
    // A number that is not negative gets a blank where the minus sign would stand.
    EXPECT_EQ(probtext::Signed(60), " 60");
    EXPECT_EQ(probtext::Signed(-2), "-2");
    // Zero gives an empty text, not "0".
    EXPECT_EQ(probtext::Grouped(0), "");
    EXPECT_EQ(probtext::Grouped(1234567), "1,234,567");
    EXPECT_EQ(probtext::Grouped(999), "999");
    // Rounded to two decimals, without a zero before the point and with the point kept, as in
    // "12." and ".5". A value that would round away, like 0.001, is written in full.
    EXPECT_EQ(probtext::Percent(45.678), "45.68");
    EXPECT_EQ(probtext::Percent(12), "12.");
    EXPECT_EQ(probtext::Percent(0.5), ".5");
    EXPECT_EQ(probtext::Percent(0.001), "0.001");
    EXPECT_EQ(probtext::Percent(0), "0.");
    EXPECT_EQ(probtext::Cell(0.25), ".25");
    // A zero cell is the bare point, where Percent writes "0.".
    EXPECT_EQ(probtext::Cell(0), ".");
    EXPECT_EQ(probtext::Cell(1), "1.");
}
