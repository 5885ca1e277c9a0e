// What the history cannot do, and says: a step whose rows another program
// changed since, the bound of steps and memory, the end of a file's history
// when it closes or is made anew; and the step of a file replaced whole,
// the earlier one kept aside.
#include "history/history_fixture.h"

#include "maintenance/database_copy.h"
#include "maintenance/maintenance_common.h"
#include "transfer/price_list.h"
#include "transfer/price_merge.h"
#include "transfer/value_tools.h"

#include "support/card_file_builder.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

void mergePrices(HistoryEnv& e, const QString& path, const char* prices = "Card 2  9.50\r\nCard 3  1.25\r\n")
{
    const QString list = e.file("prices.txt");
    qvtest::writeFile(list, prices);
    ASSERT_GT(MergePriceListFile(e.State, e.Questions, GenericList, list, path, QStringLiteral("SELECT * FROM Cards ")).Updated, 0);
}

} // namespace

// The rows a step changed, changed since by another program: the step is
// refused, by the row and why, and nothing of it is applied; it stays, and
// goes through once the row is as the step left it again.
TEST(History, AStepWhoseRowsAnotherProgramChangedIsRefused)
{
    HistoryEnv e;
    const QString before = StoredRows(e.Inventory);
    mergePrices(e, e.Inventory);
    const QString merged = StoredRows(e.Inventory);

    qvtest::ChangeElsewhere(e.Inventory, "UPDATE Cards SET Value = 4 WHERE Name = 'Card 2'");
    const QString changed = StoredRows(e.Inventory);
    Outcome refused = e.History.Undo(e.State, e.Inventory, e.Questions);
    EXPECT_EQ(refused.End, Outcome::Ending::Refused);
    EXPECT_EQ(refused.Reason, "Price Merge cannot be undone: in inventory.mdb, the row of 'Card 2' was changed since by "
                              "another program. Nothing was undone.");
    EXPECT_EQ(StoredRows(e.Inventory), changed);
    EXPECT_EQ(e.History.UndoName(e.Inventory), "Price Merge");

    qvtest::ChangeElsewhere(e.Inventory, "UPDATE Cards SET Value = 9.5 WHERE Name = 'Card 2'");
    qvtest::ChangeElsewhere(e.Inventory, "DELETE FROM Cards WHERE Name = 'Card 3'");
    refused = e.History.Undo(e.State, e.Inventory, e.Questions);
    EXPECT_EQ(refused.Reason, "Price Merge cannot be undone: in inventory.mdb, a row it changed was removed since by "
                              "another program. Nothing was undone.");

    // The other program's rows as the step left them: the undo goes through.
    qvtest::ChangeElsewhere(e.Inventory, "INSERT INTO Cards (rowid, Qty, Buy, Name, Value, Rarity, Edition, Misc, PrintFormat) "
                           "VALUES (3, 4, 3, 'Card 3', 1.25, 'C', '4E', 'held', 'NF')");
    EXPECT_EQ(StoredRows(e.Inventory), merged);
    ASSERT_TRUE(e.History.Undo(e.State, e.Inventory, e.Questions).Done());
    EXPECT_EQ(StoredRows(e.Inventory), before);
}

// At most StepsPerFile steps of a file: the oldest goes, and Undo past the
// steps kept says so. The memory bound drops the oldest steps of all files;
// a step larger than all of it cannot be kept, nor what came before it.
TEST(History, TheHistoryIsBoundedInStepsAndMemoryAndSaysSo)
{
    HistoryEnv e;
    GridSlot& slot = e.show(1, e.Deck);
    const RecordsetPtr rs = slot.Records().Recordset();
    rs->MoveFirst();
    const Bookmark first = rs->GetBookmark();
    QString afterFirst;
    for (int i = 1; i <= ChangeHistory::StepsPerFile + 1; ++i) {
        ASSERT_TRUE(slot.Write({rs, first, false, rs->FieldIndex("Note"), QStringLiteral("note %1").arg(i), {}}).Stored);
        if (i == 1)
            afterFirst = StoredRows(e.Deck);
    }
    EXPECT_EQ(e.History.Steps(e.Deck), ChangeHistory::StepsPerFile);
    for (int i = 0; i < ChangeHistory::StepsPerFile; ++i)
        ASSERT_TRUE(e.History.Undo(e.State, e.Deck, e.Questions).Done());
    EXPECT_EQ(StoredRows(e.Deck), afterFirst);
    EXPECT_TRUE(e.History.Undoable(e.Deck));
    const Outcome past = e.History.Undo(e.State, e.Deck, e.Questions);
    EXPECT_EQ(past.End, Outcome::Ending::Refused);
    EXPECT_TRUE(past.Reason.startsWith("The earlier changes to deck.mdb can no longer be undone: the history keeps the "
                                       "last 100 changes of each file"))
        << past.Reason.toStdString();
    EXPECT_EQ(StoredRows(e.Deck), afterFirst);

    // A history of little room: steps of two files, the oldest dropped first.
    e.State.History.reset();
    e.State.History = std::make_shared<ChangeHistory>(1200);
    ChangeHistory& small = *e.State.History;
    const auto scale = [&](const QString& path) {
        ASSERT_GT(ScaleValuesIn(e.State, e.Questions, path, QStringLiteral("SELECT Value FROM Cards "), 2.0f).Rows, 0);
    };
    scale(e.Deck);
    scale(e.Inventory);
    for (int i = 0; i < 8; ++i)
        scale(e.Inventory);
    EXPECT_LE(small.Bytes(), size_t(1200));
    EXPECT_EQ(small.Steps(e.Deck), 0);
    EXPECT_TRUE(small.Undoable(e.Deck));  // the notice of the dropped step
    EXPECT_GT(small.Steps(e.Inventory), 0);

    // A step larger than the room: it cannot be undone, nor the steps
    // before it, and the history says so once.
    e.State.History.reset();
    e.State.History = std::make_shared<ChangeHistory>(100);
    scale(e.Inventory);
    EXPECT_FALSE(e.State.History->Undoable(e.Inventory));
    EXPECT_EQ(e.State.History->TakeNotices(),
              QStringList{"Card Value Adjust cannot be undone in inventory.mdb: it changed more than the history can "
                          "hold. The changes made to inventory.mdb before it cannot be undone either."});
    EXPECT_TRUE(e.State.History->TakeNotices().isEmpty());
}

// The history of a file ends when it closes (a command's own close and
// reopen keeps it), when a command makes it anew (a repair, with a notice),
// and when another program puts another file in its place (told at Undo).
TEST(History, ClosingOrMakingTheFileAnewEndsItsHistory)
{
    HistoryEnv e;
    e.show(1, e.Deck);
    e.show(2, e.Inventory);
    mergePrices(e, e.Deck);
    mergePrices(e, e.Inventory);
    e.History.KeepOpenOnly(e.State);
    EXPECT_EQ(e.History.Steps(e.Deck), 1);

    e.show(1, e.MasterPath);
    e.History.KeepOpenOnly(e.State);
    EXPECT_EQ(e.History.Steps(e.Deck), 0);
    EXPECT_FALSE(e.History.Undoable(e.Deck));
    EXPECT_EQ(e.History.Steps(e.Inventory), 1);

    e.Questions.Files.push_back({e.Inventory, Outcome::Finished()});
    const Outcome repaired = CompactRepairDatabase(e.State, e.Questions);
    EXPECT_EQ(repaired.Reason, "Repair completed successfully\r\rThe changes made to inventory.mdb before the repair can "
                               "no longer be undone.");
    EXPECT_FALSE(e.History.Undoable(e.Inventory));

    // Another program's file put in the deck's place.
    e.show(1, e.Deck);
    mergePrices(e, e.Deck, "Card 2  8.50\r\n");
    const QString other = e.other(DatabaseKind::Deck);
    ASSERT_TRUE(QFile::copy(other, e.file("replacement.mdb")));
    ASSERT_EQ(::rename(qPrintable(e.file("replacement.mdb")), qPrintable(e.Deck)), 0);
    const QString replaced = StoredRows(e.Deck);
    EXPECT_EQ(e.History.Steps(e.Deck), 1);
    const Outcome refused = e.History.Undo(e.State, e.Deck, e.Questions);
    EXPECT_EQ(refused.Reason, "Price Merge cannot be undone: deck.mdb is no longer the file it changed (another program "
                              "removed or replaced it). Nothing was undone, and its earlier changes can no longer be "
                              "undone.");
    EXPECT_EQ(StoredRows(e.Deck), replaced);
    EXPECT_FALSE(e.History.Undoable(e.Deck));
}

// A step that replaced a file whole (the master list made anew from card
// data), the earlier file kept aside: Undo puts the earlier one back where
// the program holds it, Redo the later one, and nothing kept aside is left
// once the history goes.
TEST(History, AFileReplacedWholeComesBackWhole)
{
    HistoryEnv e;
    e.show(2, e.MasterPath);
    const QString before = StoredRows(e.MasterPath);
    // The new list built aside, the old one kept aside, the new one put in
    // its place, as the command that replaces it does.
    const QString built = e.other(DatabaseKind::Master);
    const QString after = StoredRows(built);
    const QString kept = FreeTemporaryName(e.Dir.path(), QStringLiteral("master.mdb.tmp"));
    {
        const int16_t flags = CloseDatabaseFile(e.State, e.MasterPath, e.Questions);
        ASSERT_EQ(::rename(qPrintable(e.MasterPath), qPrintable(kept)), 0);
        ASSERT_EQ(::rename(qPrintable(built), qPrintable(e.MasterPath)), 0);
        ReopenDatabases(e.State, flags, 0, e.MasterPath, e.Questions);
    }
    e.History.KeepReplacement(QStringLiteral("Import Card Data"), {{e.MasterPath, kept}});
    EXPECT_EQ(e.History.UndoName(e.MasterPath), "Import Card Data");

    ASSERT_TRUE(e.History.Undo(e.State, e.MasterPath, e.Questions).Done());
    EXPECT_EQ(StoredRows(e.MasterPath), before);
    EXPECT_EQ(SlotOfGrid(e.State, 2).Path(), e.MasterPath);
    ASSERT_TRUE(e.State.Slots.Master().Table());
    EXPECT_EQ(e.State.Slots.Master().Table()->RecordCount(), 9);
    ASSERT_TRUE(e.History.Redo(e.State, e.MasterPath, e.Questions).Done());
    EXPECT_EQ(StoredRows(e.MasterPath), after);
    EXPECT_EQ(e.State.Slots.Master().Table()->RecordCount(), 3);

    ASSERT_TRUE(e.History.Undo(e.State, e.MasterPath, e.Questions).Done());
    e.State.History.reset();
    EXPECT_TRUE(QDir(e.Dir.path()).entryList({"*.tmp*"}, QDir::Files).isEmpty());
}

// A step of many rows is undone with the progress box: Cancel leaves the
// file as the step left it, and the step still there.
TEST(History, ALongUndoShowsItsProgressAndStopsOnCancel)
{
    HistoryEnv e;
    const QString big = qvtest::CardFileBuilder(e.file("big.mdb"))
                            .Create([](const QString& path) { CreateInventoryDB(path); })
                            .Defaults({{"Edition", "4E"}, {"Qty", 1}, {"PrintFormat", "NF"}})
                            .Rows(2500, [](int i) -> qvtest::CardValues {
                                return {{"Name", QStringLiteral("Card %1").arg(i)}, {"Value", i / 100.0}};
                            })
                            .Build();
    const QString before = StoredRows(big);
    ASSERT_EQ(ScaleValuesIn(e.State, e.Questions, big, QStringLiteral("SELECT Value FROM Cards "), 2.0f).Rows, 2500);
    const QString scaled = StoredRows(big);
    int turns = 0;
    e.Ui.Box.OnStep = [&](int) {
        if (++turns == 1)
            e.Ui.Box.ButtonClicked();
    };
    const Outcome stopped = e.History.Undo(e.State, big, e.Questions);
    EXPECT_TRUE(stopped.Cancelled());
    EXPECT_GT(turns, 0);
    EXPECT_EQ(StoredRows(big), scaled);
    EXPECT_EQ(e.History.UndoName(big), "Card Value Adjust");
    e.Ui.Box.OnStep = nullptr;
    ASSERT_TRUE(e.History.Undo(e.State, big, e.Questions).Done());
    EXPECT_EQ(StoredRows(big), before);
}
