/*
 * Checks the transfer of card copies between a deck and an inventory, in both directions. Export
 * takes the deck's copies out of the inventory, import adds them to it. Each direction has a first
 * pass that only reports what would be missing and a final pass that changes the inventory, writes
 * a log and returns its lines, counts and ending. The fixture builds small deck and inventory
 * files, and the tests run the passes on them and read the Qty column back. Cards are matched by
 * name, edition, rarity and print format, after edition aliases are resolved.
 */
#include "transfer/inventory_transfer.h"
#include "transfer/transfer_fixture.h"

#include "platform/dao/dao_connection.h"
#include "support/card_file_builder.h"
#include "support/planted_schema.h"

#include <gtest/gtest.h>

namespace {

using qvtest::CardValues;

// One row for the builders below. Qty is a QVariant so that an empty count can be told from 0, and
// Extra carries columns that have no member here.
struct Card {
    QString Name;
    QString Edition;
    QVariant Qty;
    QString Rarity = QStringLiteral("C");
    QString PrintFormat = QStringLiteral("NF");
    CardValues Extra = {};
};

struct TransferTest : TransferEnv, ::testing::Test {
    // The default name leads to the same path each time, so a test that needs a second deck passes
    // a name of its own.
    QString deck(const std::vector<Card>& cards, const QString& name = "deck.mdb")
    {
        qvtest::CardFileBuilder b(file(name));
        b.Create([](const QString& p) { CreateDeckDB(p, NoQuestions()); });
        for (const Card& c : cards) {
            // Starts from Extra and then sets the named members, so these win if Extra holds the
            // same column.
            CardValues v = c.Extra;
            v["Name"] = c.Name;
            v["Edition"] = c.Edition;
            v["Qty"] = c.Qty;
            v["Rarity"] = c.Rarity;
            v["PrintFormat"] = c.PrintFormat;
            b.Row(v);
        }
        return b.Build();
    }
    QString inventory(const std::vector<Card>& cards, const QString& name = "inv.mdb")
    {
        qvtest::CardFileBuilder b(file(name));
        // Buy gets 2 in every row built here. A transfer must leave it alone, and a row the
        // transfer itself adds can be told by its empty Buy.
        b.Create([](const QString& p) { CreateInventoryDB(p); }).Defaults({{"Buy", 2}});
        for (const Card& c : cards) {
            CardValues v = c.Extra;
            v["Name"] = c.Name;
            v["Edition"] = c.Edition;
            v["Qty"] = c.Qty;
            v["Rarity"] = c.Rarity;
            v["PrintFormat"] = c.PrintFormat;
            b.Row(v);
        }
        return b.Build();
    }
    // Values come in the order in which rows() returns them; the expected lists rely on it.
    static QVariantList column(const QString& path, const char* field)
    {
        QVariantList out;
        for (const auto& r : rows(path))
            out << r.at(QString::fromLatin1(field));
        return out;
    }
    QStringList logLines(const QString& path) const
    {
        QString t = QString::fromUtf8(qvtest::readFile(path));
        QStringList l = t.split(QStringLiteral("\r\n"));
        // Drops just the one empty piece behind the final line end, so empty lines within the log
        // still count.
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
};

TEST_F(TransferTest, EditionAliasesAndLabels)
{
    // Aliases are resolved without regard to case, and a code that is no alias comes back as it
    // is. Labels work the same way: "Promo" is no known format and stays.
    EXPECT_EQ(TransferEdition("TP"), "TE");
    EXPECT_EQ(TransferEdition("tp"), "TE");
    EXPECT_EQ(TransferEdition("PO"), "P1");
    EXPECT_EQ(TransferEdition("4E"), "4E");
    EXPECT_EQ(PrintFormatLabel("F"), "Foil");
    EXPECT_EQ(PrintFormatLabel("nf"), "Non-Foil");
    EXPECT_EQ(PrintFormatLabel("Promo"), "Promo");
    // Each line ends with a carriage return, the last one too.
    EXPECT_EQ(TransferClipboardText({"a", "b", "c"}), "a\rb\rc\r");
}

TEST_F(TransferTest, FirstPassFromInventoryListsMissingAndShortCards)
{
    // TP is an alias of TE, so both Shock rows have to be looked up under TE. The name with an
    // apostrophe and quotes checks that neither breaks the lookup.
    const QString d = deck({{"Shock", "TP", 4},
                            {"Shock", "tp", 4, "C", "F"},
                            {"Giant Growth", "4E", 4},
                            {"Llanowar Elves", "4E", 2},
                            {"Jester's \"Cap\"", "4E", 1},
                            {"Forest", "4E", 1, "L"}});
    const QString i = inventory({{"shock", "TE", 4},           // equal: nothing
                                 {"Shock", "TE", 3, "C", "F"}, // short by 1
                                 {"Giant Growth", "4E", 0},    // no copies: missing
                                 {"Llanowar Elves", "4E", 9, "U"},
                                 {"Jester's \"Cap\"", "4E", 1},
                                 {"Forest", "4E", 5, "L"}});
    const auto found = PrelimExportAnalysis(State, d, i);
    ASSERT_TRUE(found.End.Done());
    // Foil Shock wants 4 and finds 3, so it is short by 1. Giant Growth has a row with 0 copies
    // and counts as missing in full. The 9 Llanowar Elves are of rarity U while the deck asks for
    // C, so they do not match.
    EXPECT_EQ(found.Lines, QStringList({"Inventory short  1 Foil Shock(s) from TE.",
                                         "Missing 4 Non-Foil Giant Growth(s) from 4E.",
                                         "Missing 2 Non-Foil Llanowar Elves(s) from 4E."}));
    EXPECT_EQ(found.Status, "Possible missing cards. See results below.");
    // Nothing was written.
    EXPECT_EQ(column(i, "Qty"), QVariantList({4, 3, 0, 9, 1, 5}));

    // "Deck into Inventory" against the same inventory matches whatever the counts.
    const auto into = PrelimImportAnalysis(State, d, i);
    ASSERT_TRUE(into.End.Done());
    // Giant Growth with its 0 copies is found this time, because only the existence of a row
    // matters when copies are added. The Elves still differ in rarity.
    EXPECT_EQ(into.Lines, QStringList({"Non-Foil Llanowar Elves from 4E not found in Inventory ."}));
}

TEST_F(TransferTest, FirstPassRefusalsAndIncompleteRows)
{
    const QString empty = deck({}, "empty.mdb");
    // A count of 0 and an empty count both add nothing, so this inventory holds rows but no cards.
    const QString none = inventory({{"Shock", "TE", 0}, {"Bolt", "4E", QVariant()}}, "none.mdb");
    Outcome end = PrelimExportAnalysis(State, empty, none).End;
    EXPECT_TRUE(end.End == Outcome::Ending::Refused);
    EXPECT_EQ(end.Reason, "You have selected an empty Deck DB!");
    EXPECT_EQ(end.Style, msgstyle::Information);
    // This deck has cards, so the pass gets beyond the check for an empty deck and reaches the one
    // for the inventory.
    const QString d = deck({{"Shock", "TE", 1}, {"Forest", "4E", 1}});
    end = PrelimExportAnalysis(State, d, none).End;
    EXPECT_TRUE(end.End == Outcome::Ending::Refused);
    EXPECT_EQ(end.Reason, "You have selected an Inventory DB containing 0 cards!");

    // Rows without an edition are reported, not the end of the pass.
    AddRow(d, {{"Name", "Bolt"}, {"Qty", 2}, {"Rarity", "C"}, {"PrintFormat", "NF"}});
    // Also lacks a PrintFormat; the report names each missing column.
    AddRow(d, {{"Name", "Bolt"}, {"Qty", 1}, {"Rarity", "C"}});
    // The same inventory of 0 cards is accepted in this direction, since cards are to be added to
    // it. Shock is found there despite its count of 0.
    const auto into = PrelimImportAnalysis(State, d, none);
    ASSERT_TRUE(into.End.Done());
    EXPECT_EQ(into.Lines, QStringList({"Non-Foil Forest from 4E not found in Inventory .",
                                        "Deck row 3 (Bolt) has no Edition and is left out.",
                                        "Deck row 4 (Bolt) has no Edition or PrintFormat and is left out."}));

    // A deck of the earlier layout (no PrintFormat).
    const QString old = file("old.mdb");
    // Without a PrintFormat column the pass fails on the field access, and the database error is
    // shown after the advice to convert the deck.
    MakeEarlierLayout(old, DatabaseKind::Deck);
    AddRow(old, {{"Name", "Shock"}, {"Qty", 1}, {"Edition", "TE"}, {"Rarity", "C"}});
    end = PrelimImportAnalysis(State, old, none).End;
    EXPECT_TRUE(end.End == Outcome::Ending::Failed);
    EXPECT_EQ(end.Style, msgstyle::Critical);
    EXPECT_EQ(end.Reason, "This Deck is an old-format. Please convert it by loading into the grid.\r\n"
                                " 3265: Item not found in this collection.");
    // A file that cannot be read is reported too.
    end = PrelimImportAnalysis(State, d, file("missing.mdb")).End;
    // A file that is not there ends as Failed, whereas the empty deck and empty inventory above
    // were Refused.
    EXPECT_TRUE(end.End == Outcome::Ending::Failed);
    EXPECT_TRUE(end.Reason.startsWith("Transfer Error\r"));
    EXPECT_TRUE(prompts().isEmpty()); // every ending is for the window to tell
}

TEST_F(TransferTest, FinalPassFromInventoryArithmetic)
{
    struct Case {
        // Here and in Left, -1 stands for an empty Qty, as the table holds plain numbers.
        std::vector<int> Have;  // inventory rows of one card (-1: empty)
        std::vector<int> Take;  // deck rows of that card
        QVariantList Left;
        QStringList Lines;
    };
    // Deck rows are served one after the other: with 3 in stock and rows of 2 and 2, the first
    // leaves 1 and the second takes it and reports 1 missing. A count that reaches 0 is stored as
    // empty. The message has two blanks before the number when a matching row was found but ran
    // short, and one when no row with copies was selected.
    const Case cases[] = {
        {{4}, {3}, {1}, {}},
        {{3}, {3}, {QVariant()}, {}},
        {{2}, {3}, {QVariant()}, {"Deck is missing  1 Non-Foil Shock(s) from TE."}},
        {{3}, {2, 2}, {QVariant()}, {"Deck is missing  1 Non-Foil Shock(s) from TE."}},
        {{2}, {2, 2}, {QVariant()}, {"Deck is missing  2 Non-Foil Shock(s) from TE."}},
        {{-1}, {2}, {-1}, {"Deck is missing 2 Non-Foil Shock(s) from TE."}},  // empty Qty is not in the selection
        {{0, 5}, {2}, {0, 3}, {}},                                           // the first row with copies counts
        {{5, 5}, {2}, {3, 5}, {}},                                           // only the first matching row
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::vector<Card> deckRows, invRows;
        // The deck says TP and the inventory TE, so each case passes through the alias as well.
        for (int t : c.Take)
            deckRows.push_back({"Shock", "TP", t});
        for (int h : c.Have)
            invRows.push_back({"Shock", "TE", h < 0 ? QVariant() : QVariant(h)});
        // The case number goes into the file names so that each case works on fresh files.
        const QString d = deck(deckRows, QStringLiteral("d%1.mdb").arg(n));
        const QString i = inventory(invRows, QStringLiteral("i%1.mdb").arg(n));
        ++n;
        const TransferOutcome out = FinalExportAnalysis(State, NoQuestions(), d, i);
        ASSERT_TRUE(out.Done());
        QVariantList expected = c.Left;
        // Turns the -1 of the table into the empty value that the column returns.
        for (QVariant& v : expected)
            if (v.isValid() && v.toInt() == -1)
                v = QVariant();
        EXPECT_EQ(column(i, "Qty"), expected);
        EXPECT_EQ(out.Lines, c.Lines);
        EXPECT_EQ(column(i, "Buy"), QVariantList(qsizetype(c.Have.size()), 2)); // only Qty changes
    }
}

TEST_F(TransferTest, FinalPassFromInventoryWritesItsLogAndRollsBackOnFailure)
{
    // The Forest row makes the pass fail: taking -1 copies from 32767 gives 32768, one more than a
    // 16-bit count can hold. It comes last, so the change to Shock has been made by then and has
    // to be undone.
    const QString d = deck({{"Shock", "TE", 1}, {"Bolt", "4E", 2}, {"Forest", "4E", -1, "L"}});
    const QString i = inventory({{"Shock", "TE", 3}, {"Forest", "4E", 32767, "L"}});
    TransferOutcome out = FinalExportAnalysis(State, NoQuestions(), d, i);
    EXPECT_TRUE(out.End.End == Outcome::Ending::Failed);
    EXPECT_TRUE(out.End.Reason.startsWith("Transfer Error\r"));
    EXPECT_TRUE(out.End.Reason.endsWith("The inventory was not changed."));
    EXPECT_EQ(column(i, "Qty"), QVariantList({3, 32767})); // the first row's change rolled back

    // Cancel in the progress box leaves it as it was too.
    AddRow(d, {{"Name", "Shock"}, {"Edition", "TE"}, {"Qty", 1}, {"Rarity", "C"}, {"PrintFormat", "NF"}});
    // Cancels at the first step reported.
    Ui.Box.OnStep = [this](int) { Ui.Box.ButtonClicked(); };
    out = FinalExportAnalysis(State, NoQuestions(), d, i);
    EXPECT_TRUE(out.End.Cancelled());
    EXPECT_EQ(out.End.Reason, "Transfer canceled\rThe inventory was not changed.");
    EXPECT_EQ(out.End.Style, msgstyle::Exclamation);
    EXPECT_EQ(column(i, "Qty"), QVariantList({3, 32767}));
    Ui.Box.OnStep = nullptr;

    // The same cards without the Forest row, so the pass can finish. Shock goes from 3 to 2, which
    // also shows that the two attempts before left nothing behind.
    const QString good = deck({{"Shock", "TE", 1}, {"Bolt", "4E", 2}}, "good.mdb");
    out = FinalExportAnalysis(State, NoQuestions(), good, i);
    ASSERT_TRUE(out.Done());
    EXPECT_EQ(column(i, "Qty"), QVariantList({2, 32767}));
    EXPECT_EQ(out.LogPath, State.AppDir + "exd2in.txt");
    // A missing card does not fail the pass; Bolt has no row in the inventory and ends up in the
    // log only.
    EXPECT_EQ(logLines(out.LogPath),
              QStringList({"DeckName: " + good, QString(77, '-'),
                           "Error Log of Cards that your Inventory didn't have / was short:", QString(77, '-'), "",
                           "Deck is missing 2 Non-Foil Bolt(s) from 4E."}));
}

TEST_F(TransferTest, FinalPassIntoInventoryAddsAndCreatesFromTheMaster)
{
    addMaster("Shock", "TE", {{"Rarity", "C"}, {"Color", "R"}, {"Value", 0.25}, {"Artist", "Someone"}, {"Seq", 7}});
    // The master has Lotus as Non-Foil while the deck asks for Foil, so the card is not found
    // there.
    addMaster("Lotus", "4E", {{"Rarity", "R"}, {"PrintFormat", "NF"}});
    openMaster();
    // Shock comes twice, first in other case and under the alias TP. The first row has to create
    // the inventory row and the second has to find it.
    const QString d = deck({{"Bolt", "4E", 2},
                            {"shock", "TP", 1, "C", "NF", {{"Note", "mine"}, {"LangName", "Schock"}, {"Lang", "GE"}}},
                            {"Shock", "TE", 2},
                            {"Lotus", "4E", 1, "R", "F"}});
    const QString i = inventory({{"Bolt", "4E", QVariant()}});
    TransferOutcome out = FinalImportAnalysis(State, NoQuestions(), d, i, true);
    ASSERT_TRUE(out.Done());
    // The import goes on past a card the master lacks; only its line tells of it.
    EXPECT_EQ(out.Lines, QStringList({"Lotus not found in Master Database!"}));
    const auto r = rows(i);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("Qty"), 2); // an empty Qty counts as 0
    EXPECT_EQ(r[1].at("Name"), "Shock"); // as the master writes it
    EXPECT_EQ(r[1].at("Qty"), 3);        // added, then added to by the second row
    // Color, Artist, Seq and Value of the new row are the master's; Note, LangName and Lang below
    // are the deck's.
    EXPECT_EQ(r[1].at("Color"), "R");
    EXPECT_EQ(r[1].at("Artist"), "Someone");
    EXPECT_EQ(r[1].at("Seq"), 7);
    EXPECT_DOUBLE_EQ(r[1].at("Value").toDouble(), 0.25);
    EXPECT_EQ(r[1].at("Note"), "mine");
    EXPECT_EQ(r[1].at("LangName"), "Schock");
    EXPECT_EQ(r[1].at("Lang"), "GE");
    EXPECT_TRUE(r[1].at("Buy").isNull());
    // The log lists the cards added, as its title says, then those not added.
    EXPECT_EQ(logLines(out.LogPath),
              QStringList({"DeckName: " + d, QString(59, '-'), "Log of Cards that were added to your Inventory:",
                           QString(59, '-'), "", "Added 2 Non-Foil Bolt(s) from 4E.",
                           "Added 1 Non-Foil shock(s) from TE. (a new row)", "Added 2 Non-Foil Shock(s) from TE.", "",
                           "Cards that were not added to your Inventory:", "", "Lotus not found in Master Database!"}));
    // The deck holds 2 + 1 + 2 + 1 = 6 copies. Without the one Lotus 5 were moved: 2 Bolt and 3
    // Shock.
    EXPECT_EQ(out.CardsInDeck, 6);
    EXPECT_EQ(out.CardsMoved, 5);
    EXPECT_EQ(out.CardsNotInMaster, 1);
    // The two rows raised are Bolt and the second Shock entry, which adds to the row that the
    // first one had created.
    EXPECT_EQ(TransferCompleteText(TransferDirection::IntoInventory, out),
              "Import Complete\r5 of 6 cards were added to your Inventory: 2 rows raised, 1 row added.\r"
              "1 card was not transferred:\r1 not found in the Master Database");

    // Without AddMissing, missing cards are not added, and listed as such.
    const QString i2 = inventory({{"Bolt", "4E", 1}}, "inv2.mdb");
    out = FinalImportAnalysis(State, NoQuestions(), d, i2, false);
    ASSERT_TRUE(out.Done());
    // Each deck row gets its own line, so Shock appears twice. Lotus is listed as declined, not as
    // absent from the master.
    EXPECT_EQ(out.Lines, QStringList({"Not added, as you answered No: 1 Non-Foil shock(s) from TE.",
                                      "Not added, as you answered No: 2 Non-Foil Shock(s) from TE.",
                                      "Not added, as you answered No: 1 Foil Lotus(s) from 4E."}));
    EXPECT_EQ(out.CardsMoved, 2);
    // Counts copies, not rows: 1 + 2 Shock and 1 Lotus. Bolt goes from 1 to 3 below.
    EXPECT_EQ(out.CardsNotInInventory, 4);
    const QVariantList q2 = column(i2, "Qty");
    ASSERT_EQ(q2.size(), 1) << q2.size();
    EXPECT_EQ(q2[0].toInt(), 3) << q2[0].toString().toStdString();
}

TEST_F(TransferTest, FinalPassIntoInventoryGoesOnPastARowThatCannotBeStored)
{
    const QString d = deck({{"Bolt", "4E", 1}, {"Shock", "TE", 2}});
    // One more Bolt would make 32768, beyond a 16-bit count, so that row cannot be stored. Unlike
    // the export, which rolls back on such a failure, this pass reports the row and continues with
    // Shock: 1 + 2 = 3.
    const QString i = inventory({{"Bolt", "4E", 32767}, {"Shock", "TE", 1}});
    const TransferOutcome out = FinalImportAnalysis(State, NoQuestions(), d, i, true);
    ASSERT_TRUE(out.Done());
    // The next line indexes the first entry, so the size has to be checked with an assertion that
    // stops the test.
    ASSERT_EQ(out.Lines.size(), 1);
    EXPECT_TRUE(out.Lines[0].startsWith("Could not transfer Bolt: ")) << out.Lines[0].toStdString();
    EXPECT_EQ(column(i, "Qty"), QVariantList({32767, 3}));

    // Cancel rolls the pass back.
    Ui.Box.OnStep = [this](int) { Ui.Box.ButtonClicked(); };
    // The 3 expected here was kept by the completed pass above; a further 2 Shock from this one
    // must not appear.
    EXPECT_FALSE(FinalImportAnalysis(State, NoQuestions(), d, i, true).Done());
    EXPECT_EQ(column(i, "Qty"), QVariantList({32767, 3}));
}

// An inventory kept read-only for the run (here: a trigger of someone else's
// in it) takes nothing: the transfer ends at once, refused with the reason as
// its one message, never "complete" with each row listed as not transferred.
TEST_F(TransferTest, FinalPassIntoAReadOnlyInventoryIsRefusedWithItsCause)
{
    const QString d = deck({{"Bolt", "4E", 1}, {"Shock", "TE", 2}});
    const QString i = inventory({{"Bolt", "4E", 3}, {"Shock", "TE", 1}});
    // The trigger does nothing when it fires; its presence is enough to make the file read-only
    // for the run.
    qvtest::Plant(i, "CREATE TRIGGER t AFTER UPDATE ON Cards BEGIN SELECT 1; END");
    // Taken after the trigger was planted, so that the later comparison covers only what the
    // transfer did.
    const QByteArray before = qvtest::FileHash(i);
    QStringList notices;
    dao::SetOpenNotice([&notices](const QString& why) { notices << why; });
    const TransferOutcome out = FinalImportAnalysis(State, NoQuestions(), d, i, true);
    // The notice function refers to the local list and must be removed before that goes out of
    // scope.
    dao::SetOpenNotice({});
    EXPECT_FALSE(out.Done());
    EXPECT_TRUE(out.End.Reason.contains("trigger \"t\"") && out.End.Reason.contains("read-only"))
        << out.End.Reason.toStdString();
    EXPECT_TRUE(out.Lines.isEmpty()) << out.Lines.join('\n').toStdString();
    // The cause is in the outcome already; an open notice as well would tell it twice.
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
    EXPECT_EQ(qvtest::FileHash(i), before);
}

// The first pass adds up the deck's rows of one card before it compares them
// with the inventory: the final pass takes every row's copies from the same
// inventory row.
TEST_F(TransferTest, FirstPassAddsUpRepeatedDeckRows)
{
    struct Case {
        std::vector<int> Take; // deck rows of Plains
        QVariant Have;         // the inventory's Plains (invalid: no row)
        QStringList Lines;
    };
    // Seven rows of 1 each fit into a stock of 4 when looked at alone; only their sum of 7 shows
    // the shortage of 3. Without an inventory row the whole sum, 2 + 2, is missing.
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 1}, 4, {"Inventory short  3 Non-Foil Plains(s) from 4E."}},
        {{2, 2}, 4, {}},
        {{2, 2}, 3, {"Inventory short  1 Non-Foil Plains(s) from 4E."}},
        {{2, 2}, QVariant(), {"Missing 4 Non-Foil Plains(s) from 4E."}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::vector<Card> deckRows;
        for (int t : c.Take)
            deckRows.push_back({"Plains", "4E", t, "L"});
        // Island is there so that the inventory holds cards even in the case without Plains; an
        // inventory of 0 cards would be refused before any comparison.
        std::vector<Card> invRows = {{"Island", "4E", 9, "L"}};
        // Name, edition and rarity are in lower case here, so the match must ignore case in all
        // three.
        if (c.Have.isValid())
            invRows.push_back({"plains", "4e", c.Have, "l"});
        const QString d = deck(deckRows, QStringLiteral("d%1.mdb").arg(n));
        const QString i = inventory(invRows, QStringLiteral("i%1.mdb").arg(n));
        ++n;
        const auto found = PrelimExportAnalysis(State, d, i);
        ASSERT_TRUE(found.End.Done());
        EXPECT_EQ(found.Lines, c.Lines);
        EXPECT_EQ(found.Status, c.Lines.isEmpty() ? "Preliminary Export Analysis...SUCCESSFUL!"
                                                   : "Possible missing cards. See results below.");
        // What the first pass promised, the final pass keeps.
        const TransferOutcome out = FinalExportAnalysis(State, NoQuestions(), d, i);
        ASSERT_TRUE(out.Done());
        // Only whether something is missing is compared, because the two passes word their lines
        // differently.
        EXPECT_EQ(out.Lines.isEmpty(), c.Lines.isEmpty()) << out.Lines.join('|').toStdString();
    }

    // "Deck into Inventory" names a card it lacks once.
    const QString d = deck({{"Plains", "4E", 1, "L"}, {"Plains", "4E", 2, "L"}}, "into.mdb");
    const auto into = PrelimImportAnalysis(State, d, inventory({{"Island", "4E", 1, "L"}}, "into inv.mdb"));
    ASSERT_TRUE(into.End.Done());
    EXPECT_EQ(into.Lines, QStringList({"Non-Foil Plains from 4E not found in Inventory ."}));
}

// A transfer takes a deck and an inventory, two different files; any other
// choice is refused before anything is read or written, in both passes.
TEST_F(TransferTest, WrongKindsAndTheSameFileAreRefusedBeforeAnythingIsWritten)
{
    const QString d = deck({{"Shock", "TE", 3}});
    const QString i = inventory({{"Shock", "TE", 4}, {"Bolt", "4E", 2}});
    const QString otherDeck = deck({{"Shock", "TE", 1}}, "other deck.mdb");
    const QString text = file("notes.txt");
    qvtest::writeFile(text, "Shock, 4 copies\r\n");
    struct Case {
        QString Deck;
        QString Inventory;
        QString Message;
    };
    // The order of the checks shows in the messages. The inventory chosen twice is reported as the
    // same file, not as a wrong kind, and with both kinds wrong the deck is named first. A path
    // that differs only in case counts as the same file, and the message shows it as chosen for
    // the deck.
    const Case cases[] = {
        {i, i, "The deck and the inventory must be two different files.\r" + i + " was chosen for both."},
        {d, d.toUpper(), "The deck and the inventory must be two different files.\r" + d + " was chosen for both."},
        {i, otherDeck, i + " is not a deck.\rChoose a deck database as the deck of the transfer."},
        {d, otherDeck, otherDeck + " is not an inventory.\rChoose an inventory database as the inventory of the transfer."},
        {text, i, text + " is not a card database or is damaged.\rUnrecognized database format '" + text + "'."},
        {d, text, text + " is not a card database or is damaged.\rUnrecognized database format '" + text + "'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        // Clears what earlier cases may have left, so the check on prompts concerns this case
        // alone.
        Ui.Messages.clear();
        // All four passes run while the list is built, before the first ending is checked, so the
        // checks after the loop cover the effects of all of them.
        for (const Outcome& end : {PrelimExportAnalysis(State, c.Deck, c.Inventory).End,
                                   PrelimImportAnalysis(State, c.Deck, c.Inventory).End,
                                   FinalExportAnalysis(State, NoQuestions(), c.Deck, c.Inventory).End,
                                   FinalImportAnalysis(State, NoQuestions(), c.Deck, c.Inventory, true).End}) {
            EXPECT_TRUE(end.End == Outcome::Ending::Refused);
            EXPECT_EQ(end.Reason, c.Message);
            EXPECT_EQ(end.Style, msgstyle::Exclamation);
        }
        EXPECT_EQ(prompts(), QStringList()); // told by the window, not by the passes
        // Read through the original paths for every case, so a change to either database or to the
        // text file shows up even if the case chose other files.
        EXPECT_EQ(column(i, "Qty"), QVariantList({4, 2}));
        EXPECT_EQ(column(d, "Qty"), QVariantList{QVariant(3)});
        EXPECT_EQ(qvtest::readFile(text), QByteArray("Shock, 4 copies\r\n"));
    }
}

} // namespace
