#include "maintenance/combine_duplicates.h"
#include "support/told_files.h"
#include "maintenance/maintenance_fixture.h"
#include "support/scripted_questions.h"

#include <gtest/gtest.h>

namespace {

QString noteOf(const std::map<QString, QVariant>& r) { return r.at("Note").toString(); }

// The command run on the file the user chooses.
Outcome combineIn(MaintEnv& env, const QString& path)
{
    ScriptedQuestions q;
    q.Files = {FileChoice{path, Outcome::Finished()}};
    return CombineDuplicates(env.State, q);
}

} // namespace

// Runs of the same card (name and edition in any case, same language and
// rarity) merge into their first row; the sideboard counts add up too; a row
// of another rarity between two equal rows keeps them apart; a row named
// "xxx" is an ordinary row.
TEST(CombineDuplicates, DeckRunsMergeIntoTheirFirstRow)
{
    MaintEnv env;
    const QString path = env.deck("deck.mdb", {
        {{"Name", "Shock"}, {"Edition", "TE"}, {"Qty", 4}, {"Sideboard", 1}, {"Note", "main"}},
        {{"Name", "shock"}, {"Edition", "te"}, {"Qty", 2}, {"Sideboard", 2}, {"Note", "extra"}},
        {{"Name", "Bolt"}, {"Edition", "LE"}, {"Rarity", "C"}, {"Qty", 1}},
        {{"Name", "Bolt"}, {"Edition", "LE"}, {"Rarity", "U"}, {"Qty", 1}},
        {{"Name", "Bolt"}, {"Edition", "LE"}, {"Rarity", "C"}, {"Qty", 1}},
        {{"Name", "xxx"}, {"Edition", "LE"}, {"Qty", 3}},
        {{"Name", "Alone"}, {"Edition", "LE"}, {"Qty", QVariant()}, {"Note", "kept as it is"}},
    });
    const Outcome end = combineIn(env, path);
    EXPECT_TRUE(end.Done());
    EXPECT_EQ(end.Reason, "Combine Duplicates completed successfully\r1 Rows were deleted and combined");
    EXPECT_EQ(end.Style, msgstyle::Exclamation);
    EXPECT_TRUE(env.prompts().isEmpty());
    const auto rows = TransferEnv::rows(path);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].at("Name").toString(), "Shock");
    EXPECT_EQ(rows[0].at("Qty").toInt(), 6);
    EXPECT_EQ(rows[0].at("Sideboard").toInt(), 3);
    EXPECT_EQ(noteOf(rows[0]), "main extra");
    EXPECT_EQ(rows[4].at("Name").toString(), "xxx");
    // A row without duplicates is not rewritten.
    EXPECT_TRUE(rows[5].at("Qty").isNull());
    EXPECT_EQ(noteOf(rows[5]), "kept as it is");
    EXPECT_FALSE(env.Ui.Box.IsLoaded());
}

// Inventory sums of 0 are stored as Null; notes join with a blank each side
// of an empty one.
TEST(CombineDuplicates, InventoryCountsAndNotes)
{
    MaintEnv env;
    const QString path = env.inventory("inv.mdb", {
        {{"Name", "Forest"}, {"Edition", "TE"}, {"Qty", 2}, {"Buy", 0}, {"Sell", 1}, {"Note", "a"}},
        {{"Name", "Forest"}, {"Edition", "TE"}, {"Qty", 3}, {"Buy", QVariant()}, {"Sell", 2}, {"Note", ""}},
        {{"Name", "Forest"}, {"Edition", "TE"}, {"Qty", 5}, {"Buy", 0}, {"Used", 1}, {"Note", "b"}},
    });
    CombineResult r = CombineDuplicateRows(env.State, path, DatabaseKind::Inventory);
    EXPECT_EQ(r.Deleted, 2);
    const auto rows = TransferEnv::rows(path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("Qty").toInt(), 10);
    EXPECT_TRUE(rows[0].at("Buy").isNull());
    EXPECT_EQ(rows[0].at("Sell").toInt(), 3);
    EXPECT_EQ(rows[0].at("Used").toInt(), 1);
    EXPECT_EQ(noteOf(rows[0]), "a  b");
}

// A sum beyond the field's range ends in the error message and leaves every
// row as it was; so does a Cancel (without a message).
TEST(CombineDuplicates, OverflowAndCancelLeaveTheFileAsItWas)
{
    MaintEnv env;
    const QString path = env.deck("deck.mdb", {
        {{"Name", "Island"}, {"Edition", "TE"}, {"Qty", 20000}},
        {{"Name", "Island"}, {"Edition", "TE"}, {"Qty", 20000}},
        {{"Name", "Swamp"}, {"Edition", "TE"}, {"Qty", 1}},
        {{"Name", "Swamp"}, {"Edition", "TE"}, {"Qty", 1}},
    });
    Outcome end = combineIn(env, path);
    EXPECT_TRUE(end.End == Outcome::Ending::Failed);
    EXPECT_TRUE(end.Reason.startsWith("Combine Duplicates Error 6\r")) << end.Reason.toStdString();
    EXPECT_EQ(end.Style, msgstyle::Critical);
    EXPECT_EQ(TransferEnv::rows(path).size(), 4u);
    EXPECT_FALSE(env.Ui.Box.IsLoaded());

    // Without the overflow, Cancel at the first row.
    env.deck("deck2.mdb", {{{"Name", "Swamp"}, {"Edition", "TE"}}, {{"Name", "Swamp"}, {"Edition", "TE"}}});
    env.Ui.Messages.clear();
    env.cancelAt(2);
    end = combineIn(env, env.file("deck2.mdb"));
    EXPECT_TRUE(end.Cancelled());
    EXPECT_FALSE(end.ToTell());
    EXPECT_TRUE(env.Ui.Messages.empty());
    EXPECT_EQ(TransferEnv::rows(env.file("deck2.mdb")).size(), 2u);
}

// Master and language files are refused untouched; the grid that shows a
// combined deck shows the new rows.
TEST(CombineDuplicates, RefusedKindsAndTheGridShowingTheFile)
{
    MaintEnv env;
    env.addMaster("Shock", "TE");
    const Outcome end = combineIn(env, env.MasterPath);
    EXPECT_TRUE(end.End == Outcome::Ending::Refused);
    EXPECT_EQ(end.Reason, "Cannot Combine Duplicates on this type of Database");
    EXPECT_EQ(end.Style, msgstyle::Exclamation);

    const QString path = env.deck("deck.mdb", {{{"Name", "Shock"}, {"Edition", "TE"}}, {{"Name", "Shock"}, {"Edition", "TE"}}});
    LoadFileTold(env.State, 1, path);
    ASSERT_EQ(env.View.G[1].Rows, 2);
    env.Ui.Messages.clear();
    EXPECT_TRUE(combineIn(env, path).Done());
    EXPECT_EQ(env.View.G[1].Rows, 1);
}
