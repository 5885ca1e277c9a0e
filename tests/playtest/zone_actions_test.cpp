#include "playtest_fixture.h"

#include <gtest/gtest.h>


// Draw takes the top of the library face up to the end of the hand and
// selects it; an empty library draws nothing; the last card leaves no selection.
TEST(ZoneActions, Draw)
{
    PlaytestEnv env;
    PlaytestTable& t = env.T();
    t.Draw(1);
    EXPECT_TRUE(env.Rows(1, Zone::Hand).isEmpty());

    env.Rows(1, Zone::Hand) = {Up("Shock", "R", "STH")};
    env.Rows(1, Zone::Library) = {Down("Forest"), Down("Llanowar Elves", "G")};
    t.Draw(1);
    EXPECT_EQ(env.Rows(1, Zone::Hand), QStringList({Up("Shock", "R", "STH"), Up("Forest")}));
    EXPECT_EQ(t.List(1, Zone::Hand).Selected, 1);
    EXPECT_EQ(t.List(1, Zone::Library).Selected, 0);
    t.Draw(1);
    EXPECT_EQ(env.Rows(1, Zone::Hand).last(), Up("Llanowar Elves", "G"));
    EXPECT_TRUE(env.Rows(1, Zone::Library).isEmpty());
    EXPECT_EQ(t.List(1, Zone::Library).Selected, -1);
    EXPECT_TRUE(env.Rows(2, Zone::Hand).isEmpty()); // the other player is untouched
}

// The library is ordered by a key of 100..999 per entry; equal keys order
// the entries by their text (alphabetically by name, case ignored); every
// entry ends face down and the prefix is never doubled.
TEST(ZoneActions, ShuffleKeysAndTies)
{
    PlaytestEnv env;
    PlaytestTable& t = env.T();
    env.Rows(1, Zone::Library) = {Up("zebra"), Down("Apple"), Up("Mango"), Down("banana")};
    env.Random.Values = {0.5, 0.5, 0.5, 0.5}; // one key for all: text order decides
    t.ShuffleLibrary(1);
    EXPECT_EQ(env.Rows(1, Zone::Library), QStringList({Down("Apple"), Down("banana"), Down("Mango"), Down("zebra")}));
    EXPECT_EQ(t.SortList.first(), " 550" + Down("Apple"));
    EXPECT_EQ(t.List(1, Zone::Library).Selected, -1);

    // Keys decide before names; the highest draw still gives a three-digit key.
    env.Random.Values = {0.9999999999, 0.0, 0.5, 0.0};
    t.ShuffleLibrary(1);
    EXPECT_EQ(env.Rows(1, Zone::Library), QStringList({Down("banana"), Down("zebra"), Down("Mango"), Down("Apple")}));
    EXPECT_EQ(t.SortList.last(), " 999" + Down("Apple"));

    // One entry stays, face down.
    env.Rows(2, Zone::Library) = {Up("Shock", "R", "STH")};
    t.ShuffleLibrary(2);
    EXPECT_EQ(env.Rows(2, Zone::Library), QStringList({Down("Shock", "R", "STH")}));
}

// With the program's generator seeded alike, a shuffle gives the same order;
// the order is a permutation of the entries.
TEST(ZoneActions, ShuffleWithAFixedSeed)
{
    auto shuffled = [](uint64_t seed) {
        PlaytestEnv env;
        SeededRandom random(seed);
        PlaytestTable t(env.State, random, env.Questions);
        for (int i = 0; i < 40; ++i)
            t.List(1, Zone::Library).Rows << Up(QStringLiteral("Card %1").arg(i, 2, 10, QLatin1Char('0')));
        t.ShuffleLibrary(1);
        return t.List(1, Zone::Library).Rows;
    };
    const QStringList a = shuffled(7);
    EXPECT_EQ(a, shuffled(7));
    EXPECT_NE(a, shuffled(8));
    QStringList sorted = a;
    sorted.sort();
    QStringList expected;
    for (int i = 0; i < 40; ++i)
        expected << Down(QStringLiteral("Card %1").arg(i, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(sorted, expected);
}

// Mulligans: the hand goes under the library, the library is shuffled, and
// 6, 5, 4, 3, 2, 1, 1 ... cards are drawn; a short library gives what it has.
TEST(ZoneActions, MulliganSequence)
{
    PlaytestEnv env;
    PlaytestTable& t = env.T();
    for (int i = 0; i < 7; ++i)
        env.Rows(1, Zone::Hand) << Up(QStringLiteral("Hand %1").arg(i));
    for (int i = 0; i < 20; ++i)
        env.Rows(1, Zone::Library) << Down(QStringLiteral("Lib %1").arg(i, 2, 10, QLatin1Char('0')));
    const int expected[] = {6, 5, 4, 3, 2, 1, 1, 1};
    for (int drawn : expected) {
        t.MulliganHand(1);
        ASSERT_EQ(env.Rows(1, Zone::Hand).size(), drawn);
        EXPECT_EQ(env.Rows(1, Zone::Hand).size() + env.Rows(1, Zone::Library).size(), 27);
        for (const QString& e : env.Rows(1, Zone::Hand))
            EXPECT_FALSE(zone::IsFaceDown(e));
        for (const QString& e : env.Rows(1, Zone::Library))
            EXPECT_TRUE(zone::IsFaceDown(e));
    }
    EXPECT_EQ(t.MulliganCount[1], 1);
    EXPECT_EQ(t.MulliganCount[2], 6);

    env.Rows(2, Zone::Library) = {Down("Shock")};
    env.Rows(2, Zone::Hand) = {Up("Forest")};
    t.MulliganHand(2); // two cards in all: both arrive
    EXPECT_EQ(env.Rows(2, Zone::Hand).size(), 2);
    EXPECT_EQ(t.MulliganCount[2], 5);
}

// Reveal turns the library face up in place; a shuffle turns it back. The
// graveyard can be removed (leaving Removed from Game alone) or shuffled in,
// an empty one still shuffling the library.
TEST(ZoneActions, RevealAndGraveyardMoves)
{
    PlaytestEnv env;
    PlaytestTable& t = env.T();
    env.Rows(1, Zone::Library) = {Down("B"), Up("A"), Down("C")};
    t.List(1, Zone::Library).Selected = 2;
    t.RevealLibrary(1);
    EXPECT_EQ(env.Rows(1, Zone::Library), QStringList({Up("B"), Up("A"), Up("C")}));
    EXPECT_EQ(t.List(1, Zone::Library).Selected, 2);

    env.Random.Values = {0.1, 0.1, 0.1};
    t.GraveyardToLibrary(1); // empty graveyard: still shuffles
    EXPECT_EQ(env.Rows(1, Zone::Library), QStringList({Down("A"), Down("B"), Down("C")}));

    env.Rows(1, Zone::Graveyard) = {Up("D"), Up("E")};
    env.Rows(1, Zone::OutOfPlay) = {Up("X")};
    env.Random.Values = {0.9, 0.9, 0.9, 0.1, 0.2};
    t.GraveyardToLibrary(1);
    EXPECT_TRUE(env.Rows(1, Zone::Graveyard).isEmpty());
    EXPECT_EQ(env.Rows(1, Zone::Library), QStringList({Down("D"), Down("E"), Down("A"), Down("B"), Down("C")}));

    env.Rows(1, Zone::Graveyard) = {Up("F"), Up("G")};
    t.RemoveGraveyard(1);
    EXPECT_TRUE(env.Rows(1, Zone::Graveyard).isEmpty());
    EXPECT_EQ(env.Rows(1, Zone::OutOfPlay), QStringList({Up("X")}));
}

// A random discard moves row int(n * r) of the hand to the top of the
// graveyard unchanged, naming only the card; a draw just below 1 takes the last row.
TEST(ZoneActions, DiscardAtRandom)
{
    PlaytestEnv env;
    PlaytestTable& t = env.T();
    t.DiscardRandomCard(1); // empty hand: nothing, no message
    EXPECT_TRUE(env.Questions.Asks.empty());

    env.Rows(1, Zone::Hand) = {Up("Shock", "R", "STH"), Up("Forest"), Up("Llanowar Elves", "G")};
    env.Rows(1, Zone::Graveyard) = {Up("Old")};
    env.Random.Values = {0.5};
    t.DiscardRandomCard(1);
    EXPECT_EQ(env.Rows(1, Zone::Hand), QStringList({Up("Shock", "R", "STH"), Up("Llanowar Elves", "G")}));
    EXPECT_EQ(env.Rows(1, Zone::Graveyard), QStringList({Up("Forest"), Up("Old")}));
    ASSERT_EQ(env.Questions.Asks.size(), 1u);
    EXPECT_EQ(env.Questions.Asks[0].Prompt, "Discarding Forest");
    EXPECT_EQ(env.Questions.Asks[0].Style, 64);

    env.Random.Values = {0.99999999999};
    t.DiscardRandomCard(1);
    EXPECT_EQ(env.Rows(1, Zone::Graveyard).first(), Up("Llanowar Elves", "G"));
    env.Random.Values = {0.7};
    t.DiscardRandomCard(1); // a one-card hand always gives row 0
    EXPECT_TRUE(env.Rows(1, Zone::Hand).isEmpty());
    EXPECT_EQ(env.Rows(1, Zone::Graveyard).first(), Up("Shock", "R", "STH"));
}

// The list menu: top or bottom of the library (face down, never doubled, a
// row of that very library simply moves), into play face down (the row goes
// only when a card was made), and a random discard from the hand it was opened on.
TEST(ZoneActions, ListMenu)
{
    PlaytestEnv env;
    PlaytestTable& t = env.T();
    const QPoint centre(300, 250);
    auto menu = [&](const QString& zoneName, int row, int item) {
        Zone z{};
        EXPECT_TRUE(PlaytestTable::ZoneOfName(zoneName, z));
        t.ActiveZone = zoneName;
        t.SelectedSlot = int16_t(row);
        return t.ListMenuAction(item, t.List(PlaytestTable::PlayerOfZone(zoneName), z).Row(row), centre);
    };

    env.Rows(2, Zone::Library) = {Down("A"), Down("B"), Down("C")};
    menu("Library(2)", 2, 10);
    EXPECT_EQ(env.Rows(2, Zone::Library), QStringList({Down("C"), Down("A"), Down("B")}));
    menu("Library(2)", 0, 20);
    EXPECT_EQ(env.Rows(2, Zone::Library), QStringList({Down("A"), Down("B"), Down("C")}));

    env.Rows(2, Zone::Hand) = {Up("Shock", "R", "STH")};
    menu("Hand(2)", 0, 10);
    EXPECT_TRUE(env.Rows(2, Zone::Hand).isEmpty());
    EXPECT_EQ(env.Rows(2, Zone::Library).first(), Down("Shock", "R", "STH"));

    // An empty entry does nothing.
    t.ActiveZone = "Library(2)";
    t.SelectedSlot = 0;
    t.ListMenuAction(20, QString(), centre);
    EXPECT_EQ(env.Rows(2, Zone::Library).size(), 4);

    // Into play face down from the graveyard: a card showing its back in the middle.
    env.Rows(1, Zone::Graveyard) = {Up("Grizzly Bears", "1G", "B"), Up("Forest")};
    menu("Graveyard(1)", 0, 30);
    EXPECT_EQ(env.Rows(1, Zone::Graveyard), QStringList({Up("Forest")}));
    const int slot = 1;
    EXPECT_EQ(t.CardInfo[slot].Name, "Grizzly Bears");
    EXPECT_EQ(t.CardInfo[slot].FaceDown, -1);
    EXPECT_EQ(t.CardInfo[slot].Owner, 1);
    EXPECT_FALSE(t.Boxes[slot].Sideways());
    EXPECT_TRUE(t.Boxes[slot].PTText.isEmpty());
    EXPECT_EQ(t.Boxes[slot].Pos + QPoint(37, 47), centre);
    EXPECT_EQ(t.Boxes[slot].Surface.pixel(10, 10), [&] {
        CardBox b = t.Boxes[slot];
        DrawCardBack(b, 0, t.Backs);
        return b.Surface.pixel(10, 10);
    }());

    // With the table full the row stays.
    for (int i = 2; i <= 60; ++i)
        env.Play(1, "Shock");
    const Outcome full = menu("Graveyard(1)", 0, 30);
    EXPECT_EQ(env.Rows(1, Zone::Graveyard), QStringList({Up("Forest")}));
    EXPECT_EQ(full.End, Outcome::Ending::Refused);
    EXPECT_EQ(full.Reason, "Too Many Cards in Play");

    // Item 40 discards at random from that hand; from another list it does nothing.
    env.Rows(1, Zone::Hand) = {Up("Shock", "R", "STH")};
    EXPECT_FALSE(menu("Library(2)", 0, 40).ToTell());
    EXPECT_EQ(env.Rows(1, Zone::Hand).size(), 1);
    menu("Hand(1)", 0, 40);
    EXPECT_TRUE(env.Rows(1, Zone::Hand).isEmpty());
    EXPECT_EQ(env.Rows(1, Zone::Graveyard).first(), Up("Shock", "R", "STH"));
}

TEST(ZoneActions, ZoneNames)
{
    EXPECT_EQ(PlaytestTable::ZoneName(1, Zone::Graveyard), "Graveyard(1)");
    EXPECT_EQ(PlaytestTable::ZoneName(2, Zone::OutOfPlay), "Out_Of_Play(2)");
    EXPECT_EQ(PlaytestTable::PlayerOfZone("Hand(1)"), 1);
    EXPECT_EQ(PlaytestTable::PlayerOfZone("Library(2)"), 2);
    EXPECT_EQ(PlaytestTable::PlayerOfZone(""), 2);
    Zone z{};
    EXPECT_FALSE(PlaytestTable::ZoneOfName("Table", z));
}
