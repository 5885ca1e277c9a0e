/*
 * Checks the edition chooser's logic without a window: mode names, prompts, the SQL condition
 * built from ticks, and the loading of chosen master rows into an inventory. A condition from
 * EditionCondition feeds either EditionChooserAnswer, which puts a SELECT before it, or
 * LoadEditionsIntoInventory, which returns a row count with an outcome. TellOutcome then shows
 * that outcome as a message. The loading tests share a fixture holding a small master and an empty
 * inventory.
 */
#include "transfer/edition_chooser.h"
#include "transfer/transfer_fixture.h"

#include <gtest/gtest.h>

TEST(EditionChooser, ModesAndPrompts)
{
    EXPECT_EQ(EditionChooserModeOf("MergeCloister"), EditionChooserMode::MergeCloister);
    EXPECT_EQ(EditionChooserModeOf("ValueConv"), EditionChooserMode::ValueConv);
    EXPECT_EQ(EditionChooserModeOf("ExportText"), EditionChooserMode::ExportText);
    // Mode names are matched with case, and a name that matches nothing, the empty one included,
    // falls back to AddEditions.
    EXPECT_EQ(EditionChooserModeOf("exporttext"), EditionChooserMode::AddEditions);
    EXPECT_EQ(EditionChooserModeOf(""), EditionChooserMode::AddEditions);
    EXPECT_EQ(EditionChooserPrompt(EditionChooserMode::AddEditions), "Choose Editions to load into Inventory");
    EXPECT_EQ(EditionChooserPrompt(EditionChooserMode::ExportText), "Choose which editions to export");
}

TEST(EditionChooser, SqlOfEachModeAndTicks)
{
    // The quote inside the third abbreviation must come out doubled in the SQL literal, or it
    // would end the string early.
    const std::vector<QString> eds{"4E", "LG", "A\"B"};
    const std::vector<QString> langs{"EN", "GE"};
    const std::vector<bool> none{false, false, false};
    const std::vector<bool> some{true, false, true};
    const std::vector<bool> every{true, true, true};

    // No edition ticked yields no condition at all, which differs from the empty condition that
    // means every row.
    EXPECT_FALSE(EditionCondition(eds, none, true, langs, {true, true}));
    const QString someCond = *EditionCondition(eds, some, false, langs, {});
    EXPECT_EQ(someCond, "WHERE [Edition] IN (\"4E\", \"A\"\"B\")");
    EXPECT_EQ(EditionChooserAnswer(EditionChooserMode::ExportText, someCond),
              "SELECT * FROM Cards WHERE [Edition] IN (\"4E\", \"A\"\"B\")");
    EXPECT_EQ(EditionChooserAnswer(EditionChooserMode::ValueConv, someCond),
              "SELECT Value FROM Cards WHERE [Edition] IN (\"4E\", \"A\"\"B\")");
    // With every edition and language ticked both filters drop out, so only the SELECT and its
    // trailing space remain.
    EXPECT_EQ(EditionChooserAnswer(EditionChooserMode::MergeCloister, *EditionCondition(eds, every, true, langs,
                                                                                        {true, true})),
              "SELECT * FROM Cards ");
    EXPECT_EQ(*EditionCondition(eds, every, true, langs, {false, true}), "WHERE [Lang] IN (\"GE\")");
    // With no language ticked the filter turns round: NOT IN over the known languages keeps rows
    // in some other language.
    EXPECT_EQ(*EditionCondition(eds, some, true, langs, {false, false}),
              "WHERE [Edition] IN (\"4E\", \"A\"\"B\") AND [Lang] NOT IN (\"EN\", \"GE\")");
    // Language ticks count only when the third argument is true; here two unticked languages add
    // nothing.
    EXPECT_EQ(*EditionCondition(eds, every, false, langs, {false, false}), "");
}

class LoadEditions : public ::testing::Test {
protected:
    TransferEnv env;
    QString inv;

    void SetUp() override
    {
        // The values differ from what a load should write, so the tests can tell copied fields
        // from reset ones: Value 2.5 must arrive as 0, Seq 5 unchanged.
        env.addMaster("Forest (1)", "4E", {{"Seq", 5}, {"Artist", "Someone"}, {"Value", 2.5}});
        env.addMaster("Disenchant", "4E", {{"Seq", 0}, {"PrintFormat", QVariant()}});
        env.addMaster("Lightning Bolt", "LG", {});
        env.openMaster();
        env.State.Settings.DefaultLanguage = "English";
        inv = env.file("inv.mdb");
        CreateInventoryDB(inv);
    }
};

TEST_F(LoadEditions, AddsTheEditionsRowsEachTime)
{
    EXPECT_EQ(LoadEditionsIntoInventory(env.State, "WHERE [Edition] IN (\"4E\")", inv).Rows, 2);
    // Loading does not look for duplicates: the same two 4E rows are added again, giving four.
    EXPECT_EQ(LoadEditionsIntoInventory(env.State, "WHERE [Edition] IN (\"4E\")", inv).Rows, 2);
    const auto r = TransferEnv::rows(inv);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].at("Name").toString(), "Forest (1)");
    EXPECT_DOUBLE_EQ(r[0].at("Value").toDouble(), 0.0);
    EXPECT_EQ(r[0].at("Seq").toInt(), 5);
    EXPECT_EQ(r[0].at("Artist").toString(), "Someone");
    EXPECT_EQ(r[0].at("LangName").toString(), "Forest (1)");
    EXPECT_EQ(r[0].at("Lang").toString(), "EN");
    EXPECT_TRUE(r[0].at("Qty").isNull());
    // A master Seq of 0 is stored as null, and a null PrintFormat becomes NF.
    EXPECT_TRUE(r[1].at("Seq").isNull());
    EXPECT_EQ(r[1].at("PrintFormat").toString(), "NF");
}

TEST_F(LoadEditions, NothingSelectedOrCancelledLeavesTheInventory)
{
    // Sound is on, so the zero beep counts below cannot come from the setting being off.
    env.State.Settings.Sound = true;
    RowsOutcome loaded = LoadEditionsIntoInventory(env.State, "WHERE [Edition] IN (\"ZZ\")", inv);
    EXPECT_EQ(loaded.Rows, 0);
    EXPECT_EQ(loaded.End.Reason, "Could not find any cards in the master database of the editions you selected");
    EXPECT_EQ(loaded.End.Style, msgstyle::Exclamation);
    // Told as it always was: without the beep.
    TellOutcome(env.State, loaded.End);
    EXPECT_EQ(env.Ui.Messages.back().Prompt, loaded.End.Reason);
    EXPECT_EQ(env.Ui.BeepCount, 0);
    // Clicks the progress box's button at its first step, which cancels the load; the empty
    // condition selects every master row, so there are steps to interrupt.
    env.Ui.Box.OnStep = [this](int) { env.Ui.Box.ButtonClicked(); };
    loaded = LoadEditionsIntoInventory(env.State, "", inv);
    EXPECT_EQ(loaded.Rows, -1);
    EXPECT_TRUE(loaded.End.Cancelled());
    EXPECT_EQ(loaded.End.Reason, "Loading editions canceled\rNo cards were added");
    EXPECT_TRUE(TransferEnv::rows(inv).empty());
    // Without this the next load could end as cancelled instead of failing on the missing file;
    // both give -1 rows, and only the ending tells them apart.
    env.Ui.Box.OnStep = nullptr;
    loaded = LoadEditionsIntoInventory(env.State, "", env.file("missing.mdb"));
    EXPECT_EQ(loaded.Rows, -1);
    EXPECT_TRUE(loaded.End.End == Outcome::Ending::Failed);
    EXPECT_TRUE(loaded.End.Reason.startsWith("Error loading editions\r"));
    TellOutcome(env.State, loaded.End);
    EXPECT_EQ(env.Ui.BeepCount, 0);
}

TEST_F(LoadEditions, DefaultLanguageNames)
{
    env.State.Settings.DefaultLanguage = "German";
    EXPECT_EQ(EditionLoadLanguageName(env.State, "Forest"), "<unknown>"); // no language database open
    env.State.LanguageDefs[1].InLanguageDB = 0;
    EXPECT_EQ(EditionLoadLanguageName(env.State, "Forest"), "<unknown>");
    // English needs no lookup: the card's own name is returned with no language database open.
    env.State.Settings.DefaultLanguage = "English";
    EXPECT_EQ(EditionLoadLanguageName(env.State, "Forest"), "Forest");
}
