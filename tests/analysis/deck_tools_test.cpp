#include "analysis/deck_checks.h"
#include "analysis/deck_tools.h"
#include "app/random_source.h"
#include "db/slot_database.h"
#include "stats_fixture.h"
#include "support/card_file_builder.h"

#include <gtest/gtest.h>
#include <deque>

namespace {

// A generator that hands out a fixed sequence.
class FixedRandom : public RandomSource {
public:
    explicit FixedRandom(std::deque<double> values) : values_(std::move(values)) {}
    double Next() override
    {
        const double v = values_.front();
        values_.pop_front();
        return v;
    }

private:
    std::deque<double> values_;
};

std::vector<DeckCopy> loadCopies(const QString& path, const TourneyLookup& tourney = {})
{
    DatabasePtr db = OpenDatabase(path);
    RecordsetPtr rs = db->OpenRecordset("Cards", RecordsetType::Table);
    std::vector<DeckCopy> copies = LoadDeckCopies(*rs, tourney);
    rs->Close();
    db->Close();
    return copies;
}

} // namespace

// Qty counts every copy and Sideboard those in the sideboard: the library
// holds Qty - Sideboard copies of a row; a row of Qty 0 gives nothing.
TEST(DeckCopies, LibraryHoldsTheMainDeckOnly)
{
    StatsEnv env;
    const QString path = env.load(DatabaseKind::Deck, {deckRow(3, "Shock", "R", "Instant", "R", {{"Sideboard", 2}}),
                                         deckRow(0, "Spark", "R", "Instant", "R", {{"Sideboard", 4}}),
                                         deckRow(2, "Forest (1)", "Lnd", "Land"),
                                         deckRow(2, "Giant Growth", "G", "Instant", "G", {{"Sideboard", 5}})});
    QStringList seen;
    const std::vector<DeckCopy> copies = loadCopies(path, [&](const QString& n, const QString& e) {
        seen << n + "|" + e;
        return n == "Shock" ? QStringLiteral("T1:R") : QString();
    });
    ASSERT_EQ(copies.size(), 7u);
    EXPECT_EQ(LibraryNames(copies), (QStringList{"Shock", "Forest", "Forest"}));
    EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [](const DeckCopy& c) { return c.InSideboard; }), 4);
    EXPECT_EQ(copies[0].MasterTourney, "T1:R");
    EXPECT_EQ(seen, (QStringList{"Shock|4E", "Forest (1)|4E", "Giant Growth|4E"}));
}

// Keys of 100 to 999 from the generator; equal keys follow the names
// without regard to case.
TEST(SortKeyShuffle, OrdersByKeyThenName)
{
    FixedRandom r({0.9, 0.0, 0.5, 0.5, 0.999999});
    const QStringList keyed = SortKeyShuffle({"Zebra", "Ant", "bee", "Bear", "Cat"}, r);
    EXPECT_EQ(keyed, (QStringList{" 100Ant", " 550Bear", " 550bee", " 910Zebra", " 999Cat"}));
    EXPECT_EQ(WithoutSortKey(keyed[1]), "Bear");
    EXPECT_EQ(StartingHandSize(60), 7);
    EXPECT_EQ(StartingHandSize(4), 4);
    EXPECT_EQ(StartingHandSize(0), 0);
}

// Two printings of one card merge; every inventory printing counts; a name
// with pattern characters is matched as written.
TEST(InventoryCheck, NeedsFromBuyAndUsedColumns)
{
    StatsEnv env;
    const QString inv = env.file("inv.mdb");
    qvtest::CardFileBuilder(inv)
        .Create([&](const QString& p) { CreateInventoryDB(p); })
        .Defaults({{"Buy", 0}, {"Sell", 0}, {"Used", 0}, {"PrintFormat", "NF"}})
        .Row({{"Name", "Shock"}, {"Edition", "TE"}, {"Qty", 3}, {"Used", 2}})
        .Row({{"Name", "Shock (1)"}, {"Edition", "AL"}, {"Qty", 1}, {"Used", 1}})
        .Row({{"Name", "Shocker"}, {"Edition", "AL"}, {"Qty", 9}})
        .Row({{"Name", "Bolt"}, {"Edition", "AL"}, {"Qty", 1}, {"Buy", 5}})
        .Row({{"Name", "Odd [x]*"}, {"Edition", "AL"}, {"Qty", 1}})
        .Row({{"Name", "Odd Xx"}, {"Edition", "AL"}, {"Qty", 9}})
        .Build();
    env.State.Slots.DefaultInventoryPath = inv;
    env.load(DatabaseKind::Deck, {deckRow(2, "Shock", "R", "Instant", "R"), deckRow(1, "Shock", "R", "Instant", "R", {{"Edition", "AL"}}),
                    deckRow(3, "Bolt", "R", "Instant", "R"), deckRow(2, "Odd [x]*", "R", "Instant", "R")});
    EXPECT_EQ(CheckInventory(env.State, env.slot()),
              (QStringList{"Inventory Check:", "\tNeed 2 Shock (3 listed in 'Used' column)",
                           "\tNeed 2 Bolt (5 listed in 'Buy' column)", "\tNeed 1 Odd [x]* (0 listed in 'Buy' column)",
                           "\tDone checking your inventory"}));

    env.load(DatabaseKind::Deck, {deckRow(1, "Shock", "R", "Instant", "R")}, 1, "deck2.mdb");
    EXPECT_EQ(CheckInventory(env.State, env.slot()).last(), "\tAll cards are in your inventory");

    env.State.Slots.DefaultInventoryPath.clear();
    EXPECT_EQ(CheckInventory(env.State, env.slot()),
              (QStringList{"Inventory Check:", "\tERROR: No Default Inventory Database defined."}));
}
