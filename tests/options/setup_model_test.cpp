/*
 * Exercises the model behind the setup dialog without any window: each test loads a program state,
 * builds a SetupModel from it, edits the model as the pages would, and reads back the model or the
 * state. The model works on its own copies, so edits reach the state when Apply is called, and
 * dropping the model without Apply acts as Cancel. Models built later from the same state show
 * what the earlier Apply stored, which is why several tests open a second one. Apply also takes a
 * scripted question object, which records the prompts told while database slots change, and a set
 * of callbacks for follow-up work such as refreshing the grids.
 */
#include "options/setup_model.h"

#include "db/master_list.h"
#include "app/app_state.h"
#include "app/settings_file.h"
#include "db/card_database.h"
#include "db/db_fixture.h"
#include "support/told_files.h"
#include "support/scripted_questions.h"

#include <gtest/gtest.h>

namespace {

// A state loaded as at start-up (defaults, no settings file) with a scripted UI.
struct SetupEnv : DbTestEnv {
    // What applying the database slots tells on the way.
    ScriptedQuestions Questions;
    // Flattens the recorded asks to their prompt texts in the order they were made, so a test can
    // compare the whole sequence at once. These come from the object handed to Apply, apart from
    // what the base fixture collects in Ui.Messages and prompts().
    QStringList asked() const
    {
        QStringList out;
        for (const auto& a : Questions.Asks)
            out << a.Prompt;
        return out;
    }
    SetupEnv()
    {
        // The settings' files are not opened: the slots hold none.
        LoadINIFile(State);
        // Cleared after loading, so that whatever path the load leaves here cannot reach the
        // tests.
        State.Slots.DefaultInventoryPath.clear();
    }
};

// Fills just the name and abbreviation and leaves the other fields at their defaults. UserEdition
// therefore stays unset, and the setup list does not show such an entry as a user edition.
EditionInfo ConfigEdition(const QString& name, const QString& abbr)
{
    EditionInfo e;
    e.Name = name;
    e.Abbr = abbr;
    return e;
}

} // namespace

TEST(SetupModel, DatabaseSlotDecisions)
{
    // Stands in for the disk: a path counts as present unless it contains "missing", so the plan
    // is tested without real files.
    const auto exists = [](const QString& p) { return !p.contains(QLatin1String("missing")); };
    // One row of the table: the paths now open, the texts in the boxes, and the plan expected from
    // comparing them. Index 1 is the top slot, 2 the bottom one and 3 the master. Steps are
    // compared as an ordered list, so their sequence is part of the expectation.
    struct Case {
        const char* what;
        std::array<QString, 4> current;
        std::array<QString, 4> boxes;
        std::vector<std::pair<int, SlotAction>> steps;
        QStringList messages;
        bool loading;
    };
    const Case cases[] = {
        {"nothing changed", {"", "/d/top.mdb", "", "/d/master.mdb"}, {"", "/d/top.mdb", "", "/d/master.mdb"},
         {}, {}, false},
        {"top emptied", {"", "/d/top.mdb", "/d/b.mdb", "/d/m.mdb"}, {"", "", "/d/b.mdb", "/d/m.mdb"},
         {{1, SlotAction::Close}}, {"Closing Database: /d/top.mdb"}, false},
        {"empty slot emptied again", {"", "", "/d/b.mdb", "/d/m.mdb"}, {"", "", "/d/b.mdb", "/d/m.mdb"},
         {}, {}, false},
        {"master emptied: no message", {"", "", "", "/d/m.mdb"}, {"", "", "", ""},
         {{3, SlotAction::Close}}, {}, false},
        {"missing file keeps the slot, others load", {"", "/d/a.mdb", "/d/b.mdb", "/d/m.mdb"},
         {"", "/d/missing.mdb", "/d/new.mdb", "/d/m.mdb"},
         {{1, SlotAction::Keep}, {2, SlotAction::Load}}, {"File /d/missing.mdb does not exist"}, true},
        {"top and master load, top first", {"", "/d/a.mdb", "/d/b.mdb", "/d/m.mdb"},
         {"", "/d/a2.mdb", "/d/b.mdb", "/d/m2.mdb"}, {{1, SlotAction::Load}, {3, SlotAction::Load}}, {}, true},
        {"letter case counts", {"", "/d/A.mdb", "/d/b.mdb", "/d/m.mdb"}, {"", "/d/a.mdb", "/d/b.mdb", "/d/m.mdb"},
         {{1, SlotAction::Load}}, {}, true},
    };
    for (const Case& c : cases) {
        // The plan is pure data: nothing is opened or closed here. A slot whose text is unchanged
        // yields no step, while a changed box naming an absent file yields Keep plus a message.
        // Loading is true as soon as one slot loads, as in the "missing file" row, where slot 2
        // loads although slot 1 is kept.
        const SlotPlan plan = PlanDatabaseSlots(c.current, c.boxes, exists);
        std::vector<std::pair<int, SlotAction>> steps;
        QStringList messages;
        for (const SlotStep& s : plan.Steps) {
            steps.emplace_back(s.Slot, s.Action);
            // Steps without a message are skipped, so the expected list holds just the texts told;
            // closing the master, for instance, produces a step but no text.
            if (!s.Message.isEmpty())
                messages << s.Message;
        }
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_EQ(messages, c.messages) << c.what;
        EXPECT_EQ(plan.Loading, c.loading) << c.what;
    }
}

TEST(SetupModel, CheckWidthsTexts)
{
    SetupEnv env;
    SetupModel m(env.State);
    PrintFormatType& p = m.SetupPrintFormats;
    // Writes straight into the model's working formats, past the limits that EditWidth applies.
    // Both vectors must have the same length, because visible is indexed by the size of widths.
    auto setWidths = [&](int kind, std::vector<int> widths, std::vector<int> visible) {
        p.FieldCount[kind] = static_cast<int16_t>(widths.size());
        for (size_t i = 0; i < widths.size(); ++i) {
            p.FieldLength[kind][i] = static_cast<int16_t>(widths[i]);
            p.Visible[kind][i] = static_cast<int16_t>(visible[i]);
        }
    };
    setWidths(1, {1000, 1000, 700}, {1, 1, 0}); // the invisible field does not count
    p.Orientation[1] = "P";
    p.Columns[1] = 1;
    EXPECT_EQ(m.CheckWidthsText(1), "The total width of the page in Portrait mode is 2400.\r"
                                    "\rYour custom setup is 2000 wide.\rYour custom setup is OK");
    // 1000 + 1500 = 2500, which is 100 over the 2400 of a portrait page.
    setWidths(1, {1000, 1500}, {1, 1});
    EXPECT_TRUE(m.CheckWidthsText(1).endsWith("Your custom setup is too wide by 100."));

    // With several columns the fields must fit one column, not the page: 3150 / 4 = 787.5, shown
    // as 788, and 500 + 300 = 800 is 12 too wide. The one-column text above has no line for the
    // column width.
    setWidths(2, {500, 300}, {1, 1});
    p.Orientation[2] = "L";
    p.Columns[2] = 4;
    EXPECT_EQ(m.CheckWidthsText(2), "The total width of the page in Landscape mode is 3150.\r"
                                    "The width of each column is 788.\r"
                                    "\rYour custom setup is 800 wide.\rYour custom setup is too wide by 12.");
    // 18 visible fields at the largest width: the total is reported whole.
    setWidths(3, std::vector<int>(18, 2400), std::vector<int>(18, 1));
    p.Orientation[3] = "P";
    p.Columns[3] = 1;
    // 18 * 2400 = 43200 is beyond the 32767 an int16_t can hold, although each single width fits,
    // so the sum needs a wider type than the fields.
    EXPECT_TRUE(m.CheckWidthsText(3).contains("Your custom setup is 43200 wide."));
    // Kind 0 means no print format is chosen, and the text is then empty.
    EXPECT_EQ(m.CheckWidthsText(0), "");
}

TEST(SetupModel, PrintFormatEditsAndColumnClamps)
{
    SetupEnv env;
    SetupModel m(env.State);
    EXPECT_EQ(m.PrintFontCaption(0), "Font Settings...");
    EXPECT_EQ(m.WidthRows(2).size(), 17u);

    struct Edit { int column; const char* text; bool stored; };
    // Column 1 edits the tab stop, with 79 as its highest accepted value, and column 2 the field
    // width, with 2400 as its highest. Negative and non-numeric texts are refused, while a
    // fraction is accepted and stored whole. The rows run in order on the same cells, so "80" has
    // to leave the 79 stored just before it.
    const Edit edits[] = {{1, "79", true}, {1, "80", false}, {2, "2400", true}, {2, "2401", false},
                          {2, "-1", false}, {2, "abc", false}, {2, "12.5", true}};
    for (const Edit& e : edits) {
        const int16_t before = e.column == 1 ? m.SetupPrintFormats.AsciiTabStop[1][0]
                                             : m.SetupPrintFormats.FieldLength[1][0];
        EXPECT_EQ(m.EditWidth(1, 0, e.column, e.text), e.stored) << e.text;
        const int16_t after = e.column == 1 ? m.SetupPrintFormats.AsciiTabStop[1][0]
                                            : m.SetupPrintFormats.FieldLength[1][0];
        // The value for "12.5" is spelled out because QString::toInt fails on a fraction and
        // returns 0, which would make the expectation wrong.
        if (e.stored)
            EXPECT_EQ(after, static_cast<int16_t>(QString(e.text) == "12.5" ? 12 : QString(e.text).toInt()));
        else
            EXPECT_EQ(after, before) << e.text;
    }

    // Columns box without a kind: nothing; then the clamps.
    m.PFKind = 0;
    EXPECT_EQ(m.NumColumns_LostFocus("9"), "9");
    m.PFKind = 2;
    struct Clamp { const char* typed; const char* shown; int stored; };
    // The count is held between 1 and 6, and text that is no number becomes 1. For "2.5" the box
    // keeps what was typed while the stored count is the whole number 2, so the shown text and the
    // stored value can differ.
    const Clamp clamps[] = {{"0", "1", 1}, {"9", "6", 6}, {"2.5", "2.5", 2}, {"abc", "1", 1}, {"3", "3", 3}};
    for (const Clamp& c : clamps) {
        EXPECT_EQ(m.NumColumns_LostFocus(c.typed), c.shown) << c.typed;
        EXPECT_EQ(m.SetupPrintFormats.Columns[2], c.stored) << c.typed;
    }

    // Restore Defaults touches the chosen kind only; Cancel (no Apply) keeps the program's formats.
    m.EditWidth(2, 0, 2, "999");
    m.EditWidth(1, 0, 2, "777");
    m.RestoreDefaults(1);
    EXPECT_EQ(m.SetupPrintFormats.FieldLength[2][0], 999);
    // The state still holds the loaded defaults because nothing was applied, so it serves as the
    // reference for the 777 that was just undone.
    EXPECT_EQ(m.SetupPrintFormats.FieldLength[1][0], env.State.PrintFormats.FieldLength[1][0]);
    EXPECT_NE(env.State.PrintFormats.FieldLength[2][0], 999);
}

TEST(SetupModel, UserEditions)
{
    SetupEnv env;
    env.State.EditionDefs[0] = ConfigEdition("Alpha", "A");
    env.State.EditionCount = 1;
    {
        // An empty list is represented by one blank entry, a lone tab between empty name and
        // abbreviation, so there is something selected to type into.
        SetupModel m(env.State); // none yet: one blank entry
        EXPECT_EQ(m.EditionsList, QStringList{"\t"});
        EXPECT_EQ(m.EditionName(), "");
        m.SetEditionName("Mine");
        m.SetEditionAbbr("MN");
        EXPECT_EQ(m.EditionsList, QStringList{"Mine\tMN"});
        ASSERT_TRUE(m.AddEdition());                 // a blank in front of the selected entry
        EXPECT_EQ(m.EditionsList, (QStringList{"\t", "Mine\tMN"}));
        m.SetEditionName("Only a name");              // dropped by OK
        // A new entry goes in front of the selected one and becomes selected itself. Choosing row
        // 1 first therefore puts the next blank between "Only a name" and "Mine".
        m.SelectEdition(1);
        ASSERT_TRUE(m.AddEdition());
        m.SetEditionName(" Second ");
        m.SetEditionAbbr("S2 ");
        EXPECT_EQ(m.EditionsList, (QStringList{"Only a name\t", " Second \tS2 ", "Mine\tMN"}));
        m.SelectEdition(1); // selecting rewrites the entry trimmed
        EXPECT_EQ(m.EditionsList[1], "Second\tS2");
        // Row 0 is taken out and reinserted as row 2, so the other two move up by one. The
        // selection follows the moved entry.
        m.MoveEdition(0, 2); // dragged down over the third row
        EXPECT_EQ(m.EditionsList, (QStringList{"Second\tS2", "Mine\tMN", "Only a name\t"}));
        EXPECT_EQ(m.EditionSelected, 2);
        // Removes the entry that has a name but no abbreviation, so Apply receives two complete
        // editions.
        m.DeleteEdition(); // the last entry: the new last one is selected
        EXPECT_EQ(m.EditionSelected, 1);
        m.Apply(env.State, env.Questions, {});
    }
    // User editions are appended after the configured ones: Alpha keeps index 0, and the two from
    // the list follow in list order.
    ASSERT_EQ(env.State.EditionCount, 3);
    EXPECT_EQ(env.State.EditionDefs[0].Abbr, "A");
    EXPECT_EQ(env.State.EditionDefs[1].Abbr, "S2");
    EXPECT_EQ(env.State.EditionDefs[2].Name, "Mine");
    EXPECT_EQ(env.State.EditionDefs[2].UserEdition, -1);
    // The page supplied just a name and an abbreviation, so Apply has to give a new user edition
    // its booster pack contents itself.
    EXPECT_EQ(env.State.EditionDefs[2].PackSlots[BoosterPack][CommonSlot], 11);

    {
        SetupModel m(env.State); // only the blank entry: every user edition goes
        // Alpha is absent: the list is filled from the editions marked as user editions, not from
        // the whole table.
        EXPECT_EQ(m.EditionsList, (QStringList{"Second\tS2", "Mine\tMN"}));
        m.DeleteEdition();
        m.DeleteEdition();
        EXPECT_EQ(m.EditionsList, QStringList{"\t"});
        m.Apply(env.State, env.Questions, {});
    }
    EXPECT_EQ(env.State.EditionCount, 1);

    // The list's limit is the room left in the shared edition table.
    for (int i = 1; i < 995; ++i)
        env.State.EditionDefs[size_t(i)] = ConfigEdition(QString("E%1").arg(i), QString("C%1").arg(i));
    env.State.EditionCount = 995;
    SetupModel m(env.State);
    // The table takes 1000 editions, so 995 configured ones leave room for 5. The blank entry
    // present at the start already uses one of these, hence four successful adds and a refused
    // fifth.
    EXPECT_EQ(m.EditionLimit, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m.AddEdition());
    EXPECT_FALSE(m.AddEdition());
    EXPECT_EQ(m.EditionsList.size(), 5);
    for (int i = 0; i < 5; ++i) {
        m.SelectEdition(i);
        m.SetEditionName(QString("U%1").arg(i));
        m.SetEditionAbbr(QString("U%1").arg(i));
    }
    m.Apply(env.State, env.Questions, {});
    EXPECT_EQ(env.State.EditionCount, 1000);
    // The fifth entry lands at 995 + 4 = 999, the last index of the full table.
    EXPECT_EQ(env.State.EditionDefs[999].Abbr, "U4");
}

TEST(SetupModel, TradeListSortRoundTripWithCancel)
{
    SetupEnv env;
    env.State.Paths.SortOrder[5] = "[Name]";
    env.State.Paths.SelectFilter[5] = "";
    env.State.Settings.TradeListBuySell = 3;
    SetupModel m(env.State);
    // The filter dialog works on the state itself, so the model lends it the working values: they
    // are put into the state for the length of the callback, the answers are taken back into the
    // model, and the program's own values are restored. Returning true stands for an accepted
    // dialog.
    m.TradeListSort(env.State, [&] {
        // The filter dialog sees the working copies and stores its answer.
        EXPECT_EQ(env.State.Paths.SortOrder[5], "[Name]");
        env.State.Paths.SortOrder[5] = "[Value], [Name]";
        env.State.Paths.SelectFilter[5] = "WHERE [Edition] = '4E'";
        env.State.Settings.TradeListBuySell = 2;
        return true;
    });
    EXPECT_EQ(m.SetupTradeListSortOrder, "[Value], [Name]");
    EXPECT_EQ(m.SetupTradeListBuySell, 2);
    // The program's values are untouched while the dialog is open ...
    EXPECT_EQ(env.State.Paths.SortOrder[5], "[Name]");
    EXPECT_EQ(env.State.Settings.TradeListBuySell, 3);
    // ... and Cancel (the model dropped without Apply) leaves them so. A
    // fresh opening shows them again.
    SetupModel again(env.State);
    EXPECT_EQ(again.SetupTradeListSortOrder, "[Name]");
    // OK stores the sort.
    m.Apply(env.State, env.Questions, {});
    EXPECT_EQ(env.State.Paths.SortOrder[5], "[Value], [Name]");
    EXPECT_EQ(env.State.Paths.SelectFilter[5], "WHERE [Edition] = '4E'");
    EXPECT_EQ(env.State.Settings.TradeListBuySell, 2);
}

TEST(SetupModel, StoredValuesOutOfRangeAreCorrectedOnOpening)
{
    SetupEnv env;
    // Each of these lies outside its range and is pulled to the nearest limit when the model
    // opens: card size 7 becomes 2, font size 40 becomes 16, and factor 0.01 becomes 0.1.
    env.State.Settings.Playtest.CardSize = 7;
    env.State.Settings.GridFontSize[2] = 40;
    env.State.Settings.CardValueFactor = 0.01f;
    env.State.Settings.Sound = 5; // a switch is on whenever it is not 0
    SetupModel m(env.State);
    EXPECT_EQ(m.Record.Playtest.CardSize, 2);
    EXPECT_EQ(m.Record.GridFontSize[2], 16);
    EXPECT_EQ(m.PriceConvBox, "0.1");
    EXPECT_TRUE(m.Checked("SoundBox"));
    // The model also records the names of the settings it corrected, so a correction can be traced
    // to its stored value.
    EXPECT_TRUE(m.Corrected.contains("Settings.Playtest.CardSize"));
    m.Apply(env.State, env.Questions, {});
    // Apply writes a switch back as 0 or 1, so the odd but valid 5 is normalised to 1.
    EXPECT_EQ(env.State.Settings.Sound, 1);
    EXPECT_EQ(env.State.Settings.Playtest.CardSize, 2);
}

TEST(SetupModel, SmallPagesLoadAndApply)
{
    SetupEnv env;
    env.State.Settings.CardValueFactor = 1.27f;
    env.State.LanguageDefs[0].Name = "English";
    env.State.LanguageDefs[1].Name = "German";
    env.State.LanguageCount = 2;
    env.State.Settings.DefaultLanguage = "German";
    SetupModel m(env.State);
    EXPECT_EQ(m.PriceConvBox, "1.27"); // as stored, not rounded to one decimal
    EXPECT_EQ(m.LangCombo, "German");
    EXPECT_EQ(m.Languages, (QStringList{"English", "German"}));
    EXPECT_EQ(m.CastingCost, (std::array<QString, 4>{"2", "2", "3", "3"}));
    EXPECT_EQ(m.Mana[0], "33.33333");

    // Mirrors and limits of the Statistics page.
    m.CastingCost_Change(0, "4");
    EXPECT_EQ(m.CastingCost[1], "4");
    m.CastingCost_LostFocus(0);
    EXPECT_EQ(m.CastingCost[2], "4.1");
    EXPECT_EQ(m.CastingCost[3], "4.1");
    m.CastingCost_Change(2, "9");
    // The 9 typed in box 2 is limited when focus leaves, and its mirror in box 3 shows the limit
    // 5.
    m.CastingCost_LostFocus(2);
    EXPECT_EQ(m.CastingCost[3], "5");
    m.Mana[1] = "120";
    m.Mana_LostFocus(1);
    // An entry of 120 is not cut to the nearest limit but replaced by 33.33, which is shorter than
    // the 33.33333 shown on loading.
    EXPECT_EQ(m.Mana[1], "33.33");
    m.PriceConvBox = "5000";
    m.PriceConvBox_LostFocus();
    EXPECT_EQ(m.PriceConvBox, "1000");
    m.PriceConvBox = "1.27";

    // Backslashes become forward slashes and a closing slash is added, even to an empty path,
    // which is stored as "/".
    EXPECT_EQ(SetupModel::PicturePathStored("C:\\pics"), "C:/pics/");
    EXPECT_EQ(SetupModel::PicturePathStored(""), "/");

    m.SetChecked("NotesBox", false);
    m.PlayerName[1] = "Ann";
    m.Record.Playtest.CardSize = 0;
    // Index 4 is the default inventory path. It is stored as text and, unlike the database slots,
    // leads to no message here.
    m.SetupDBName[4] = "/d/inv.mdb";
    int tradeItem = 0;
    bool grids = false;
    // The first callback refreshes the grids and must stay uncalled when the Grids page was not
    // touched; the last one is expected exactly once.
    m.Apply(env.State, env.Questions, {[&] { grids = true; }, {}, {}, [&] { ++tradeItem; }});
    EXPECT_FALSE(grids); // no Grids page change: the grids are left alone
    EXPECT_FLOAT_EQ(env.State.Settings.CardValueFactor, 1.27f);
    EXPECT_EQ(env.State.Settings.PrintNotes, 0);
    // The player name is stored padded with trailing blanks, so comparisons must include them.
    EXPECT_EQ(env.State.Settings.Playtest.Player1Name, "Ann            ");
    EXPECT_EQ(env.State.Settings.Playtest.CardSize, 0);
    EXPECT_EQ(env.State.Settings.ManaAdvice[2], 5);
    EXPECT_EQ(env.State.Slots.DefaultInventoryPath, "/d/inv.mdb");
    EXPECT_EQ(tradeItem, 1);
    EXPECT_TRUE(env.Ui.Messages.empty()); // nothing changed among the slots: no message
}

TEST(SetupModel, EveryPageIsCheckedBeforeAnythingIsApplied)
{
    SetupEnv env;
    SetupModel m(env.State);
    m.SetChecked("SoundBox", false);
    m.Mana[2] = "";
    // Validate reports the page and control of a problem and writes nothing to the state. Sound is
    // still 1 afterwards although its box was unticked before the check.
    const auto problem = m.Validate();
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->Page, StatisticsPage);
    EXPECT_EQ(problem->Control, "Mana(2)");
    EXPECT_EQ(env.State.Settings.Sound, 1);
    m.Mana[2] = "45";
    EXPECT_FALSE(m.Validate().has_value());
}

TEST(SetupModel, GridsPage)
{
    SetupEnv env;
    SetupModel m(env.State);
    EXPECT_FALSE(m.GridSettingsChanged);
    auto samples = m.GridColorSamples();
    EXPECT_EQ(samples[0].Caption, "Even Row Sample (top grid)");
    EXPECT_EQ(samples[1].Caption, "Odd Row Sample (top grid)");
    // The chosen entry decides which grid SetRowColour changes: entry 3 leads to index 2, the
    // bottom grid, and the false argument selects the odd row colour. The sample captions follow
    // the same choice.
    m.GridColorEntry = 3; // "Bottom Grid Odd Row"
    m.SetRowColour(false, 0x123456);
    EXPECT_EQ(m.Record.BackColorOdd[2], 0x123456);
    samples = m.GridColorSamples();
    EXPECT_EQ(samples[1].Back, 0x123456);
    EXPECT_EQ(samples[1].Caption, "Odd Row Sample (bottom grid)");
    m.SetChecked("UseCurrencyCheck", false);
    m.SetGridFont(2, "Arial", 10.5); // halves go to the even neighbour
    // 10.5 lies midway between 10 and 11 and goes to the even 10; rounding halves upwards would
    // give 11.
    EXPECT_EQ(m.GridFontCaption(2), "Bottom Grid Font: \rArial  10 pt.");
    bool reapplied = false;
    m.Apply(env.State, env.Questions, {[&] { reapplied = true; }, {}, {}, {}});
    EXPECT_TRUE(reapplied);
    EXPECT_EQ(env.State.Settings.BackColorOdd[2], 0x123456);
    EXPECT_EQ(env.State.Settings.GridFontName[2], "Arial");
    EXPECT_EQ(env.State.Settings.UseCurrencyFormat, 0);

    SetupModel again(env.State); // ticking and unticking a switch counts as a change
    again.GridSwitch_Click("GridFontMagicFont", false);
    again.GridSwitch_Click("GridFontMagicFont", true);
    // The flag records that a switch was clicked, not that its value differs, so returning to the
    // starting value does not clear it.
    EXPECT_TRUE(again.GridSettingsChanged);
}

TEST(SetupModel, ChangedSlotsLoadAndEmptiedSlotsClose)
{
    SetupEnv env;
    const QString master = env.file("master.mdb");
    const QString deck = env.file("deck.mdb");
    CreateMasterDB(master);
    CreateDeckDB(deck, NoQuestions());
    // The master is open before the model is built, so its path is already in the box and Apply
    // sees slot 3 as unchanged.
    OpenMasterTold(env.State, master);
    {
        SetupModel m(env.State);
        m.SetupDBName[1] = deck;
        m.SetupDBName[2] = env.file("missing.mdb");
        m.Apply(env.State, env.Questions, {});
    }
    // A missing file in one slot does not stop the others: slot 1 loads the deck while slot 2
    // stays empty. The missing file is told before the loading message.
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), deck);
    EXPECT_EQ(SlotOfGrid(env.State, 2).Path(), "");
    EXPECT_EQ(env.asked(), (QStringList{"File " + env.file("missing.mdb") + " does not exist",
                                        "Loading New Database(s)"}));
    EXPECT_TRUE(env.prompts().isEmpty());
    // Drops the prompts of the first Apply, so the list checked below holds just those of the
    // second.
    env.Questions.Asks.clear();
    {
        SetupModel m(env.State);
        m.SetupDBName[1].clear();
        m.Apply(env.State, env.Questions, {});
    }
    EXPECT_EQ(SlotOfGrid(env.State, 1).Path(), "");
    // Closing a slot must also reset the caption of its grid, not just forget the path.
    EXPECT_EQ(env.View.G[1].Caption, "(no database)");
    EXPECT_EQ(env.asked(), QStringList{"Closing Database: " + deck});
}
