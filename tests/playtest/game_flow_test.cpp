#include "playtest_fixture.h"

#include "db/master_list.h"
#include "playtest/sideboard_deck.h"
#include "platform/dao/recordset.h"

#include <gtest/gtest.h>

namespace {

struct DeckRow {
    int Qty;
    QString Name;
    QVariant Sideboard;
    QString Cost;
    QString Edition;
};

QString MakeDeck(PlaytestEnv& env, const QString& name, const std::vector<DeckRow>& rows)
{
    const QString path = env.file(name);
    EXPECT_TRUE(CreateDeckDB(path, NoQuestions()).Done());
    for (const DeckRow& r : rows) {
        std::map<QString, QVariant> row{{"Qty", r.Qty}, {"Name", r.Name}, {"PrintFormat", "NF"}};
        if (!r.Sideboard.isNull())
            row["Sideboard"] = r.Sideboard;
        if (!r.Cost.isEmpty())
            row["Cost"] = r.Cost;
        if (!r.Edition.isEmpty())
            row["Edition"] = r.Edition;
        AddRow(path, row);
    }
    return path;
}

// Sixty copies of fifteen cards, four of each.
QString SixtyCardDeck(PlaytestEnv& env, const QString& name, const QString& prefix)
{
    std::vector<DeckRow> rows;
    for (int i = 0; i < 15; ++i)
        rows.push_back({4, QStringLiteral("%1 %2").arg(prefix).arg(i, 2, 10, QLatin1Char('0')), {}, "1G", "4E"});
    return MakeDeck(env, name, rows);
}

} // namespace

// Main-deck copies only (Qty less Sideboard, never below 0), face down in
// stored order, under the base name; a blank cost leaves two adjacent tabs.
TEST(PlaytestDecks, LoadDeckTakesMainDeckCopies)
{
    PlaytestEnv env;
    const QString deck = MakeDeck(env, "deck.mdb",
                                  {{3, "Shock", 1, "R", "STH"},
                                   {2, "Forest (1)", {}, "", "4E"},
                                   {0, "Nothing", {}, "", "4E"},
                                   {-2, "Negative", {}, "", "4E"},
                                   {1, "All Sided", 3, "G", "4E"}});
    env.T().List(1, Zone::Hand).Rows << Up("Old");
    ASSERT_TRUE(env.T().LoadDeck(deck, 1).Done());
    EXPECT_EQ(env.Rows(1, Zone::Library),
              QStringList({Down("Shock", "R", "STH"), Down("Shock", "R", "STH"), Down("Forest"), Down("Forest")}));
    EXPECT_TRUE(env.Rows(1, Zone::Library).at(2).contains("\t\t|4E"));
    EXPECT_TRUE(env.Rows(1, Zone::Hand).isEmpty()); // the player was cleared
    EXPECT_EQ(env.T().PlayerDeckPath[1], deck);
    EXPECT_TRUE(env.Ui.Messages.empty());
}

// A file that is no deck (or is missing) is refused and changes nothing; at
// New Game the refusal is told on the way and the game goes on.
TEST(PlaytestDecks, RefusesFilesOfOtherKinds)
{
    PlaytestEnv env;
    env.Rows(1, Zone::Library) << Down("Kept");
    for (const QString& path : {env.Master, env.file("missing.mdb")}) {
        const Outcome refused = env.T().LoadDeck(path, 1);
        EXPECT_EQ(refused.End, Outcome::Ending::Refused);
        EXPECT_EQ(refused.Reason, "You can only load Deck database types.");
        EXPECT_EQ(refused.Style, 64);
    }
    EXPECT_EQ(env.Rows(1, Zone::Library), QStringList({Down("Kept")}));
    EXPECT_TRUE(env.T().PlayerDeckPath[1].isEmpty());
    EXPECT_TRUE(env.Ui.Messages.empty());

    env.T().PlayerDeckPath[2] = env.file("missing.mdb");
    env.T().NewGame();
    ASSERT_EQ(env.Questions.Asks.size(), 1u);
    EXPECT_EQ(env.Questions.Asks[0].Prompt, "You can only load Deck database types.");
    EXPECT_EQ(env.Questions.Asks[0].Style, 64);
    EXPECT_EQ(env.Rows(1, Zone::Hand), QStringList({Up("Kept")}));
}

// 300 copies load whole; the 301st is refused and not kept.
TEST(PlaytestDecks, ThreeHundredCardLimit)
{
    PlaytestEnv env;
    const QString full = MakeDeck(env, "full.mdb", {{250, "Forest", {}, "", "4E"}, {50, "Shock", {}, "R", "STH"}});
    const QString over = MakeDeck(env, "over.mdb", {{250, "Forest", {}, "", "4E"}, {51, "Shock", {}, "R", "STH"},
                                                    {5, "Never Read", {}, "", "4E"}});
    int loaded = 0;
    env.T().OnDeckLoaded = [&] { ++loaded; };
    EXPECT_TRUE(env.T().LoadDeck(full, 1).Done());
    EXPECT_EQ(env.Rows(1, Zone::Library).size(), 300);
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_EQ(loaded, 1);

    const Outcome tooLarge = env.T().LoadDeck(over, 2);
    EXPECT_EQ(env.Rows(2, Zone::Library).size(), 300);
    EXPECT_FALSE(env.Rows(2, Zone::Library).join(' ').contains("Never Read"));
    EXPECT_EQ(tooLarge.End, Outcome::Ending::Failed);
    EXPECT_EQ(tooLarge.Reason, "Error: Deck too large (>300 cards)");
    EXPECT_EQ(tooLarge.Style, 64);
    EXPECT_EQ(loaded, 1); // the caption is not changed
}

// New Game: both 60-card libraries shuffled from the one generator, seven
// cards dealt face up to each player, lists cleared, objects of the players
// removed and generic counters kept. The same seed deals the same hands;
// a second game from the same generator deals other hands.
TEST(PlaytestDecks, NewGameDealsSevenFromShuffledDecks)
{
    auto deal = [](uint64_t seed, int games) {
        PlaytestEnv env;
        SeededRandom random(seed);
        PlaytestTable table(env.State, random, env.Questions);
        table.MarkAllFree();
        EXPECT_TRUE(table.LoadDeck(SixtyCardDeck(env, "a.mdb", "Alpha"), 1).Done());
        EXPECT_TRUE(table.LoadDeck(SixtyCardDeck(env, "b.mdb", "Beta"), 2).Done());
        QString e = Up("Shock", "R", "STH");
        const int card = table.CreateCard(1, e, QPoint(100, 100)).Slot;
        const int counter = table.GetCardNumber();
        table.CardInfo[size_t(counter)].Name = "COUNTER";
        table.Boxes[size_t(counter)].Loaded = true;
        table.List(1, Zone::Graveyard).Rows << Up("Dead");
        std::vector<QStringList> hands;
        for (int g = 0; g < games; ++g) {
            table.NewGame();
            EXPECT_EQ(table.List(1, Zone::Hand).Count(), 7);
            EXPECT_EQ(table.List(2, Zone::Hand).Count(), 7);
            EXPECT_EQ(table.List(1, Zone::Library).Count(), 53);
            EXPECT_EQ(table.List(2, Zone::Library).Count(), 53);
            EXPECT_EQ(table.List(1, Zone::Graveyard).Count(), 0);
            for (const QString& h : table.List(1, Zone::Hand).Rows) {
                EXPECT_FALSE(zone::IsFaceDown(h));
                EXPECT_TRUE(h.startsWith("Alpha"));
            }
            for (const QString& l : table.List(2, Zone::Library).Rows)
                EXPECT_TRUE(zone::IsFaceDown(l));
            EXPECT_EQ(table.CardInfo[size_t(card)].InUse, 0);
            EXPECT_EQ(table.CardInfo[size_t(counter)].InUse, -1);
            EXPECT_EQ(table.MulliganCount[1], 6);
            hands.push_back(table.List(1, Zone::Hand).Rows + table.List(2, Zone::Hand).Rows);
        }
        return hands;
    };
    const auto first = deal(42, 2);
    const auto again = deal(42, 1);
    EXPECT_EQ(first[0], again[0]);
    EXPECT_NE(first[0], first[1]);
    // A shuffled deal is not the stored order (four of the first card, then the second).
    QStringList stored;
    for (int i = 0; i < 7; ++i)
        stored << Up(QStringLiteral("Alpha 0%1").arg(i / 4), "1G", "4E");
    EXPECT_NE(first[0].mid(0, 7), stored);
}

// With the sideboard editor's lists New Game takes the libraries from them;
// a player without a deck keeps (and is dealt from) the library held.
TEST(PlaytestDecks, NewGameFromDeckListsAndWithoutDecks)
{
    PlaytestEnv env;
    std::array<std::optional<QStringList>, 3> lists;
    lists[1] = QStringList({Up("Shock", "R", "STH"), Up("Forest")});
    env.T().NewGame(lists);
    EXPECT_EQ(env.Rows(1, Zone::Hand).size(), 2);
    EXPECT_TRUE(env.Rows(2, Zone::Hand).isEmpty());
    EXPECT_TRUE(env.Questions.Asks.empty());

    PlaytestEnv other;
    other.Rows(2, Zone::Library) << Down("A") << Down("B") << Down("C");
    other.T().NewGame();
    EXPECT_EQ(other.Rows(2, Zone::Hand).size(), 3);
    EXPECT_TRUE(other.Rows(2, Zone::Library).isEmpty());
}

// Count Cards: list sizes and objects in play per owner; generic counters count for nobody.
TEST(PlaytestDecks, CountCardsText)
{
    PlaytestEnv env;
    env.Rows(1, Zone::Hand) << Up("A") << Up("B");
    env.Rows(2, Zone::Library) << Down("C");
    env.Rows(2, Zone::OutOfPlay) << Up("D");
    env.Play(1, Up("Shock", "R", "STH"));
    const int swapped = env.Play(1, Up("Forest"));
    env.T().CardInfo[size_t(swapped)].Owner = 2;
    const int counter = env.T().GetCardNumber();
    env.T().CardInfo[size_t(counter)].Name = "COUNTER";
    EXPECT_EQ(env.T().CountCardsText("Alice", "Bob"),
              "Alice\r\nHand   \t2\r\nLibrary\t0\r\nGraveyd\t0\r\nRemoved\t0\r\nIn Play\t1\r\n\r\n"
              "Bob\r\nHand   \t0\r\nLibrary\t1\r\nGraveyd\t0\r\nRemoved\t1\r\nIn Play\t1\r\n\r\n");
}

TEST(PlaytestDecks, CoinAndDie)
{
    const std::pair<float, const char*> coins[] = {{0.0f, "TAILS"}, {0.5f, "TAILS"}, {0.5001f, "HEADS"},
                                                   {0.9999999f, "HEADS"}};
    for (const auto& [r, want] : coins)
        EXPECT_EQ(CoinResult(r), want) << r;
    const std::pair<float, int> dice[] = {{0.0f, 1}, {0.1666f, 1}, {0.1667f, 2}, {0.5f, 4}, {0.99999994f, 6}};
    for (const auto& [r, want] : dice)
        EXPECT_EQ(DieResult(r), want) << r;
}

// --- Drops ----------------------------------------------------------------------

// The drop row: rounded point over rounded row height below the top row; past the end appends.
TEST(PlaytestDrops, DropRowCells)
{
    struct Case {
        double Y, H;
        int Top, Count, Want;
    };
    const Case cases[] = {
        {0, 195, 0, 3, 0},      {194.4, 195, 0, 3, 0}, {195, 195, 0, 3, 1},  {389.5, 194.5, 0, 3, 2},
        {600, 195, 0, 3, 3},    {100, 195, 2, 5, 2},   {400, 195, 2, 5, 4},  {600, 195, 2, 5, 5},
        {50, 195, 0, 0, 0},     {10, 0, 0, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaytestTable::DropRow(c.Y, c.H, c.Top, c.Count), c.Want) << c.Y << " " << c.Top;
}

// List to list: same list keeps the entry as it is; another list gets it face up.
TEST(PlaytestDrops, ListToList)
{
    PlaytestEnv env;
    auto& lib = env.Rows(1, Zone::Library);
    lib << Down("A") << Down("B") << Down("C");
    env.T().SelectedSlot = 1;
    env.T().DropListOnList(1, Zone::Library, 1, Zone::Library, 1);
    EXPECT_EQ(lib, QStringList({Down("A"), Down("B"), Down("C")}));
    env.T().SelectedSlot = 0;
    env.T().DropListOnList(1, Zone::Library, 1, Zone::Library, 3); // below the last row: to the end
    EXPECT_EQ(lib, QStringList({Down("B"), Down("C"), Down("A")}));
    EXPECT_EQ(env.T().List(1, Zone::Library).Selected, 2);

    env.Rows(1, Zone::Hand) << Up("H1") << Up("H2");
    env.T().SelectedSlot = 0;
    env.T().DropListOnList(1, Zone::Library, 1, Zone::Hand, 1);
    EXPECT_EQ(env.Rows(1, Zone::Hand), QStringList({Up("H1"), Up("B"), Up("H2")}));
    env.T().SelectedSlot = 0;
    env.T().DropListOnList(1, Zone::Library, 2, Zone::Library, 0); // empty list: row 0
    EXPECT_EQ(env.Rows(2, Zone::Library), QStringList({Up("C")}));
    EXPECT_EQ(lib, QStringList({Down("A")}));
}

// A card back into a list: its entry (no marker, cost in braces only when it
// has one) at the row, the slot freed with its counter; a generic counter stays.
TEST(PlaytestDrops, CardToListAndToTable)
{
    PlaytestEnv env;
    const int shock = env.Play(1, Up("Shock", "R", "STH"));
    env.T().AddRemoveCounter(shock);
    env.T().FlipCard(shock);
    env.Rows(2, Zone::Graveyard) << Up("X");
    env.T().DropCardOnList(shock, 2, Zone::Graveyard, 0);
    EXPECT_EQ(env.Rows(2, Zone::Graveyard), QStringList({Up("Shock", "R", "STH"), Up("X")}));
    EXPECT_EQ(env.T().CardInfo[size_t(shock)].InUse, 0);
    EXPECT_FALSE(env.T().Boxes[size_t(shock)].CounterLoaded);

    const int counter = env.T().GetCardNumber();
    env.T().CardInfo[size_t(counter)].Name = "COUNTER";
    env.T().DropCardOnList(counter, 1, Zone::Hand, 0);
    EXPECT_TRUE(env.Rows(1, Zone::Hand).isEmpty());
    EXPECT_EQ(env.T().CardInfo[size_t(counter)].InUse, -1);

    // A hand entry onto the table: a card of that player, tapped when it enters tapped.
    env.Rows(2, Zone::Hand) << Up("Tapped Land", "", "MI") << Up("Shock", "R", "STH");
    env.T().SelectedSlot = 0;
    const int land = env.T().DropListOnTable(2, Zone::Hand, QPoint(300, 300)).Slot;
    ASSERT_GT(land, 0);
    EXPECT_EQ(env.T().CardInfo[size_t(land)].Owner, 2);
    EXPECT_TRUE(env.T().Boxes[size_t(land)].Sideways());
    EXPECT_EQ(env.Rows(2, Zone::Hand), QStringList({Up("Shock", "R", "STH")}));

    // With the table full the entry stays in the hand.
    while (env.T().GetCardNumber() != -1) {
    }
    env.T().SelectedSlot = 0;
    const PlacedObject full = env.T().DropListOnTable(2, Zone::Hand, QPoint(300, 300));
    EXPECT_EQ(full.Slot, -1);
    EXPECT_EQ(env.Rows(2, Zone::Hand).size(), 1);
    EXPECT_EQ(full.End.Reason, "Too Many Cards in Play");
}

// --- Tokens and generic counters ---------------------------------------------------

// The dialog's answer becomes a card of the player: name, P/T, colour from
// the playtest colour row, black or white text, whichever reads better on it.
TEST(PlaytestTokens, CardFromTheDialogAnswer)
{
    PlaytestEnv env;
    struct Case {
        const char* Code;
        int32_t Card;
        int32_t Text;
    };
    const Case cases[] = {{"B", 0x202020, 0xFFFFFF}, {"W", 0xF0F0F0, 0}, {"Lnd", 0x3060A0, 0xFFFFFF},
                          {"Gld", 0x00C0C0, 0},        {"--", 0x808080, 0}, {"R", 0x0000C0, 0xFFFFFF}};
    for (const Case& c : cases) {
        const int slot = env.T().CreateCardFromAnswer(
            2, QStringLiteral("Soldier|2/3|%1|pics/to/soldier.bmp").arg(QLatin1String(c.Code)), QPoint(300, 300)).Slot;
        ASSERT_GT(slot, 0) << c.Code;
        const CardObject& o = env.T().CardInfo[size_t(slot)];
        EXPECT_EQ(o.Name, "Soldier");
        EXPECT_EQ(o.PT, "2/3");
        EXPECT_EQ(o.Owner, 2);
        EXPECT_EQ(o.Picture, "pics/to/soldier.bmp");
        EXPECT_EQ(o.CardColor, c.Card) << c.Code;
        EXPECT_EQ(o.TextColor, c.Text) << c.Code;
        EXPECT_EQ(env.T().Boxes[size_t(slot)].PTText, "2/3");
    }
    // A name found in the master list keeps its cost; long texts are cut.
    const int elves = env.T().CreateCardFromAnswer(1, "Llanowar Elves|1/1|G|", QPoint(10, 10)).Slot;
    EXPECT_EQ(env.T().CardInfo[size_t(elves)].Cost, "G");
    const int longOne = env.T().CreateCardFromAnswer(
        1, QString(40, 'N') + "|" + QString(20, '9') + "|G|", QPoint(10, 10)).Slot;
    EXPECT_EQ(env.T().CardInfo[size_t(longOne)].Name.size(), 32);
    EXPECT_EQ(env.T().CardInfo[size_t(longOne)].PT.size(), 16);

    // Cancelled, empty name, no bar: nothing made.
    for (const char* answer : {"", "|1/1|B|", "Token Creature"}) {
        const PlacedObject none = env.T().CreateCardFromAnswer(1, answer, QPoint(10, 10));
        EXPECT_EQ(none.Slot, -1) << answer;
        EXPECT_FALSE(none.End.ToTell()) << answer;
    }
    while (env.T().GetCardNumber() != -1) {
    }
    const PlacedObject full = env.T().CreateCardFromAnswer(1, "Token|1/1|B|", QPoint(10, 10));
    EXPECT_EQ(full.Slot, -1);
    EXPECT_EQ(full.End.Reason, "Too Many Cards in Play");
    EXPECT_EQ(full.End.Style, 64);
}

// A generic counter: owned by nobody, survives New Game, is not counted,
// steps up to 99; a full table refuses it without keeping a slot.
TEST(PlaytestTokens, GenericCounters)
{
    PlaytestEnv env;
    const int slot = env.T().CreateCounter("Turns", QPoint(50, 60)).Slot;
    ASSERT_GT(slot, 0);
    const CardObject& c = env.T().CardInfo[size_t(slot)];
    const CardBox& b = env.T().Boxes[size_t(slot)];
    EXPECT_TRUE(c.IsCounter());
    EXPECT_EQ(c.Owner, 0);
    EXPECT_EQ(c.HasCounter, -1);
    EXPECT_EQ(b.Outer, QSize(60, 50));
    EXPECT_EQ(b.Pos, QPoint(50, 60));
    EXPECT_EQ(b.Surface.pixelColor(b.Surface.width() - 1, 2), QColor(0xFF, 0xFF, 0x80));
    EXPECT_EQ(b.Surface.pixelColor(b.Surface.width() - 1, b.Surface.height() - 1), QColor(0xC0, 0xC0, 0xC0));
    env.T().SetCounterValue(slot, 50);
    EXPECT_EQ(b.CounterValue, 50);
    env.T().SetCounterValue(slot, 150);
    EXPECT_EQ(b.CounterValue, 99);
    env.T().NewGame();
    EXPECT_EQ(c.InUse, -1);
    EXPECT_EQ(env.T().CardsInPlay(1) + env.T().CardsInPlay(2), 0);
    env.T().UntapPlayer(1);
    env.T().TapUntap(slot);
    EXPECT_EQ(b.Outer, QSize(60, 50)); // never turned

    while (env.T().GetCardNumber() != -1) {
    }
    env.T().RemoveObject(5);
    env.T().RemoveObject(6);
    EXPECT_GT(env.T().CreateCounter("A", QPoint()).Slot, 0);
    EXPECT_GT(env.T().CreateCounter("B", QPoint()).Slot, 0);
    const PlacedObject full = env.T().CreateCounter("C", QPoint());
    EXPECT_EQ(full.Slot, -1);
    EXPECT_EQ(full.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(full.End.Reason, "Too Many Objects in Play");
    EXPECT_EQ(full.End.Style, 64);
}

// --- Sideboard editor logic ------------------------------------------------------------

// Deck lines are the main-deck copies and sideboard lines the sideboard copies.
TEST(PlaytestSideboard, DeckAndSideboardLines)
{
    PlaytestEnv env;
    const QString deck = MakeDeck(env, "sb.mdb",
                                  {{4, "Shock", 1, "R", "STH"},
                                   {1, "Forest (1)", 3, "", "4E"},
                                   {2, "Grizzly Bears", -1, "1G", "B"}});
    SideboardDeck d;
    ASSERT_TRUE(LoadSideboardDeck(NoQuestions(), deck, d).Done());
    const QString shock = Up("Shock", "R", "STH"), forest = Up("Forest"), bears = Up("Grizzly Bears", "1G", "B");
    EXPECT_EQ(d.Deck, QStringList({shock, shock, shock, bears, bears}));
    EXPECT_EQ(d.Sideboard, QStringList({shock, forest, forest, forest}));
    EXPECT_EQ(d.DeckCount, 5);
    EXPECT_EQ(d.SideboardCount, 4);

    const Outcome notDeck = LoadSideboardDeck(NoQuestions(), env.Master, d);
    EXPECT_EQ(notDeck.End, Outcome::Ending::Refused);
    EXPECT_EQ(notDeck.Reason, "You can only load Deck database types.");
    const QString big = MakeDeck(env, "big.mdb", {{300, "Forest", 0, "", "4E"}, {2, "Shock", 0, "R", "STH"}});
    const Outcome tooLarge = LoadSideboardDeck(NoQuestions(), big, d);
    EXPECT_EQ(tooLarge.End, Outcome::Ending::Failed);
    EXPECT_EQ(tooLarge.Reason, "Error: Deck too large (>300 cards)");
    EXPECT_EQ(tooLarge.Style, 64);
    EXPECT_TRUE(env.Ui.Messages.empty());

    // Several selected lines move last to first, so they arrive reversed.
    QStringList from({"a", "b", "c", "d"}), to({"x"});
    MoveSelectedLines(from, {0, 2, 3}, to);
    EXPECT_EQ(from, QStringList({"b"}));
    EXPECT_EQ(to, QStringList({"x", "d", "c", "a"}));
    MoveSelectedLines(from, {}, to);
    EXPECT_EQ(from, QStringList({"b"}));
}

// Details come from the card's own record (or its " (1)" printing); a card
// missing from the master list shows nothing rather than the next card's.
TEST(PlaytestSideboard, CardDetails)
{
    PlaytestEnv env;
    Recordset* master = env.State.Slots.Master().Table().get();
    const QString rtf = CardDetailsRtf(master, Up("Grizzly Bears", "1G", "B"), 2000);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\deff0\\deflang1033{\\fonttbl")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\widctlpar\\tx2000{\\b\\f2\\fs22 Grizzly Bears     }\\tab\\par\\f1 1G\\par "));
    EXPECT_TRUE(rtf.contains("\\fs16\\f0 Green "));
    EXPECT_TRUE(rtf.contains("2/2\\par\\par A bear.\\par\\par \\par }"));
    EXPECT_TRUE(CardDetailsRtf(master, Up("Forest"), 2000).contains("Forest     }"));
    EXPECT_TRUE(CardDetailsRtf(master, Up("Grizzly", "", "B"), 2000).isEmpty());
    EXPECT_TRUE(CardDetailsRtf(master, Up("Elvish", "", "4E"), 2000).isEmpty());
    EXPECT_TRUE(CardDetailsRtf(master, "", 2000).isEmpty());
}
