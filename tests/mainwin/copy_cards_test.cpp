/*
 * Copies selected rows between the two card grids of a real main window and checks the target
 * file, the counts and the messages. Grid 1 is the top grid, grid 2 the bottom one, and grid 3
 * holds the master list that fills in fields the source row lacks. A test loads files into both
 * grids, selects rows and calls CopySelectedCards with the source's pane; the other grid is the
 * target. Files are read back with column and stored, totals through SlotOfGrid, messages from the
 * fixture's Env.
 */
#include "support/pane_numbers.h"
#include "mainwin/menus_fixture.h"

#include "support/told_files.h"
#include "mainwin/ui/copy_selected_cards.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// The placeholders take Qty, Name, Edition and Rarity. Color is left out, so a copied row can only
// get it from the master list.
const QString InvInsert = QStringLiteral(
    "INSERT INTO Cards (Qty, Buy, Sell, Name, Edition, Rarity, [Value], Used, Seq, PrintFormat) "
    "VALUES (?, 0, 0, ?, ?, ?, 0, 0, 0, 'NF')");

// Env comes before Window because the window is built on it and has to be gone before it: members
// are destroyed in reverse order.
struct Fixture {
    Env env;
    Window w{env};
    QString master;
    Fixture()
    {
        setLanguages(env.st);
        // Grids list their files in stored order.
        for (QString& order : env.st.Paths.SortOrder)
            order.clear();
        env.st.Settings.DefaultLanguage = QStringLiteral("English");
        // The last four values of a row are Color, Value, Misc and Seq, which the tests look for
        // in the target: Shock's are R, 0.5, 'from master' and 7. Row numbers given to select
        // follow this order, so Shock is row 2.
        master = makeMasterRows(env.st, env.file("master.mdb"),
                                {{"Giant Growth", "CD", "C", "G", 0.25, "", 3},
                                 {"Plains (1)", "AB", "L", "Lnd", 0, "", 9},
                                 {"Shock", "AB", "C", "R", 0.5, "from master", 7},
                                 {"Shockwave", "AB", "U", "R", 1, "", 8}});
        w.load(3, master);
    }
};

} // namespace

TEST(CopySelectedCards, RefusalsNeedBothGridsAndAnUnlockedTarget)
{
    Fixture f;
    AppState& st = f.env.st;
    // Each of the five calls adds one prompt to the list checked at the end. The top grid is
    // tested first, whichever pane is the source: with both grids empty, a copy from the bottom
    // one still names the top.
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 2));
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {{"Shock", "AB", 1, 0}});
    f.w.load(2, deck);
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 2));
    PaneOfGrid(*f.w.main, 2).GotFocus();
    SlotOfGrid(st, 1).Close();
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    f.w.load(1, f.master);
    SlotOfGrid(st, 2).Close();
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    f.w.load(2, deck);

    // The master grid is locked: nothing is written, the current row stays selected.
    QAction* lock = PaneOfGrid(*f.w.main, 1).Button("Lock");
    ASSERT_TRUE(lock->isEnabled());
    PaneOfGrid(*f.w.main, 1).SetButtonPressed("Lock", true);
    f.w.grid(2)->SelBookmarksClear();
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 2));
    // With nothing selected the copy takes the current row and selects it, even though the lock
    // then stops it.
    EXPECT_EQ(f.w.grid(2)->SelBookmarkCount(), 1);
    EXPECT_EQ(column(f.master, "Name").size(), 4);
    EXPECT_EQ(f.env.prompts(), (std::vector<QString>{"No card list in Top Grid defined", "No card list in Top Grid defined",
                                                      "No card list in Top Grid defined",
                                                      "No card list in Bottom Grid defined",
                                                      "Cannot copy to a locked database"}));
}

TEST(CopySelectedCards, MasterToInventoryFillsFromTheSourceAndMergesTheRepeat)
{
    Fixture f;
    AppState& st = f.env.st;
    const QString inv = makeInventory(st, f.env.file("inv.mdb"), {});
    f.w.load(1, f.master);
    f.w.load(2, inv);
    DataGrid* top = f.w.grid(1);
    select(top, {2}); // Shock
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    // An inventory row made from a master card starts without a quantity, so it adds nothing to
    // the count; the repeat turns that Null into 1.
    EXPECT_EQ(column(inv, "Qty"), QStringList{"<null>"});
    EXPECT_EQ(SlotOfGrid(st, 2).Count(), 0);
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1)); // the same card again: it merges
    EXPECT_EQ(column(inv, "Qty"), QStringList{"1"});
    EXPECT_EQ(SlotOfGrid(st, 2).Count(), 1);
    EXPECT_EQ(f.w.label(2), " 1 Card + 0 SB");
    EXPECT_EQ(column(inv, "Value"), QStringList{"0.5"});
    EXPECT_EQ(column(inv, "Misc"), QStringList{"from master"}); // the source's own value
    EXPECT_EQ(column(inv, "Seq"), QStringList{"7"});
    EXPECT_EQ(column(inv, "LangName"), QStringList{"Shock"});
    EXPECT_EQ(column(inv, "Lang"), QStringList{"EN"});
    EXPECT_EQ(f.w.grid(2)->Rows(), 1);
    EXPECT_TRUE(f.env.ui.Messages.empty());
}

TEST(CopySelectedCards, InventoryToDeckKeepsTheSelectionOrderAndMergesOnlyExactCards)
{
    Fixture f;
    AppState& st = f.env.st;
    CreateInventoryDB(f.env.file("inv.mdb"));
    const QString inv = f.env.file("inv.mdb");
    insertRows(inv, InvInsert,
               {{4, "Giant Growth", "CD", "C"}, {2, "Giant Growth", "CD", "C"}, {1, "Giant Growth", "cd", "C"},
                {3, "Shock", "", "C"}, {5, "Shock", "AB", "C"}});
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {{"Shock", "AB", 2, 1}});
    // Gives the deck's Shock the rarity of the inventory's, as only exact cards merge. The single
    // empty row runs the statement once with nothing to bind.
    insertRows(deck, "UPDATE Cards SET Rarity = 'C'", {{}});
    f.w.load(1, inv);
    f.w.load(2, deck);
    const int before = SlotOfGrid(st, 2).Count();
    // Shock AB first: it merges into the deck's last row; then the Giant Growths.
    select(f.w.grid(1), {4, 0, 1, 2, 3});
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    EXPECT_EQ(column(deck, "Name"), (QStringList{"Shock", "Giant Growth", "Giant Growth", "Shock"}));
    EXPECT_EQ(column(deck, "Edition"), (QStringList{"AB", "CD", "cd", "AB"}));
    // An inventory gives one copy to a deck whatever it holds; the repeat adds 1.
    EXPECT_EQ(column(deck, "Qty"), (QStringList{"3", "2", "1", "1"}));
    // The empty edition never merges and is completed from the master list.
    EXPECT_EQ(column(deck, "Color"), (QStringList{"<null>", "G", "G", "R"}));
    // Five selected rows give one copy each, whether merged or added: 2 becomes 7.
    EXPECT_EQ(SlotOfGrid(st, 2).Count(), before + 5);
    EXPECT_EQ(f.w.grid(2)->Rows(), 4);
    // Both grids end on the last card copied, which is row 3 in each.
    EXPECT_EQ(f.w.grid(2)->Row(), 3);
    EXPECT_EQ(f.w.grid(1)->CurrentBookmark(), f.w.grid(1)->RowBookmark(3));
}

TEST(CopySelectedCards, DuplicateIntoAMasterGridIsReportedAndTheRestCopied)
{
    Fixture f;
    AppState& st = f.env.st;
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {{"Shock", "AB", 1, 0}, {"Brand New", "ZZ", 2, 0}});
    f.w.load(1, deck);
    f.w.load(2, f.master);
    // A master grid can come up locked, and a locked target would refuse the copy.
    PaneOfGrid(*f.w.main, 2).SetButtonPressed("Lock", false);
    const int before = SlotOfGrid(st, 2).Count();
    select(f.w.grid(1), {0, 1});
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    EXPECT_EQ(f.env.prompts(), std::vector<QString>{"Card 'Shock' already in the database"});
    EXPECT_EQ(f.env.ui.Messages[0].Style, 16);
    EXPECT_EQ(column(f.master, "Name").size(), 5);
    // The master list has no other Brand New to complete the row from, so Seq stays Null.
    EXPECT_EQ(stored(f.master, "SELECT Seq FROM Cards WHERE Name = 'Brand New'"), QVariant());
    EXPECT_EQ(stored(f.master, "SELECT [Value] FROM Cards WHERE Name = 'Brand New'").toDouble(), 0.0);
    // A master grid counts rows, not quantities: Brand New has Qty 2 in the deck but adds 1.
    EXPECT_EQ(SlotOfGrid(st, 2).Count(), before + 1);
}

TEST(CopySelectedCards, LanguageFieldsFollowTheDefaultLanguage)
{
    Fixture f;
    AppState& st = f.env.st;
    makeLanguageDB(st, {{"Shock", "Schock"}, {"Giant Growth", QVariant()}});
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {});
    f.w.load(1, f.master);
    f.w.load(2, deck);
    DataGrid* top = f.w.grid(1);
    const struct {
        const char* language;
        int row;
        const char* langName;
        const char* lang;
    } cases[] = {
        {"German", 2, "Schock", "DE"},            // the column's value
        {"German", 0, "", "DE"},                  // the card's row has an empty column
        {"German", 3, "Shockwave", "DE"},         // not in the language file: its base name
        {"Japanese", 2, "<unknown>", "JP"},       // a language without a column
        {"English", 1, "Plains (1)", "EN"},       // English keeps the full name
    };
    for (const auto& c : cases) {
        st.Settings.DefaultLanguage = QString::fromLatin1(c.language);
        select(top, {c.row});
        CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    }
    const QStringList names = column(deck, "LangName");
    const QStringList langs = column(deck, "Lang");
    ASSERT_EQ(names.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(names[i], cases[i].langName) << i;
        EXPECT_EQ(langs[i], cases[i].lang) << i;
    }
    // Shock came twice, once as DE and once as JP; the differing language keeps the two from
    // merging, so five rows hold one copy each. Unlike an inventory, a deck gives a master card
    // Qty 1 at once.
    EXPECT_EQ(column(deck, "Qty"), (QStringList{"1", "1", "1", "1", "1"}));

    // A deck row that has both language fields keeps them.
    insertRows(deck, "UPDATE Cards SET LangName = 'Choc', Lang = 'FR' WHERE Lang = 'JP'", {{}});
    const QString deck2 = makeDeck(st, f.env.file("deck2.mdb"), {});
    f.w.load(1, deck);
    f.w.load(2, deck2);
    // Row 3 is the former JP row. The setting is English by now, so the fields would read Shock
    // and EN if they were filled anew.
    select(f.w.grid(1), {3});
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    EXPECT_EQ(column(deck2, "LangName"), QStringList{"Choc"});
    EXPECT_EQ(column(deck2, "Lang"), QStringList{"FR"});
}

TEST(CopySelectedCards, ValuesATargetCannotTakeAreReported)
{
    Fixture f;
    AppState& st = f.env.st;
    QDir().mkpath(st.AppDir + "data");
    const QString lang = f.env.file("words.mdb");
    CreateLanguageDB(lang);
    insertRows(lang, "INSERT INTO Cards (Name, Note) VALUES (?, ?)", {{"Shock", QString(70, 'n')}});
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {});
    f.w.load(1, lang);
    f.w.load(2, deck);
    select(f.w.grid(1), {0});
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    EXPECT_EQ(column(deck, "Name"), QStringList{"Shock"});
    // Only the value that does not fit, a Note of 70 letters, is dropped: the card is still
    // copied, and one message names card and field.
    EXPECT_EQ(column(deck, "Note"), QStringList{"<null>"});
    EXPECT_EQ(column(deck, "Edition"), QStringList{"AB"}); // completed from the master list
    ASSERT_EQ(f.env.ui.Messages.size(), 1u);
    EXPECT_TRUE(f.env.ui.Messages[0].Prompt.contains("'Shock', Note")) << f.env.ui.Messages[0].Prompt.toStdString();
}

TEST(CopySelectedCards, AFailureKeepsTheTargetAsItWas)
{
    Fixture f;
    AppState& st = f.env.st;
    CreateInventoryDB(f.env.file("inv.mdb"));
    const QString inv = f.env.file("inv.mdb");
    // One below 32767, the most a Qty holds, so two merges of one copy each cannot both fit.
    insertRows(inv, InvInsert, {{32766, "Shock", "AB", "C"}});
    const QString deck = makeDeck(st, f.env.file("deck.mdb"), {{"Shock", "AB", 1, 0}, {"Shock", "AB", 1, 0}});
    insertRows(deck, "UPDATE Cards SET Rarity = 'C'", {{}});
    f.w.load(1, deck);
    f.w.load(2, inv);
    const int before = SlotOfGrid(st, 2).Count();
    // The first merge reaches 32767, the second overflows: the whole copy is undone.
    select(f.w.grid(1), {0, 1});
    CopySelectedCards(*f.w.main, PaneOfGrid(*f.w.main, 1));
    // Not 32767: the merge that succeeded is undone with the one that failed, and the count and
    // the grid's rows agree with the file.
    EXPECT_EQ(column(inv, "Qty"), QStringList{"32766"});
    EXPECT_EQ(SlotOfGrid(st, 2).Count(), before);
    EXPECT_EQ(f.w.grid(2)->Rows(), 1);
    ASSERT_EQ(f.env.ui.Messages.size(), 1u);
    EXPECT_TRUE(f.env.ui.Messages[0].Prompt.startsWith("Error 6: ")) << f.env.ui.Messages[0].Prompt.toStdString();
}
