#include "transfer/transfer_batch.h"
#include "transfer/transfer_fixture.h"

#include "platform/dao/recordset.h"
#include "platform/text/vb_error.h"
#include "support/card_file_builder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct TransferBatchTest : TransferEnv, ::testing::Test {
    QString inv;
    TransferBatchTest()
    {
        inv = qvtest::CardFileBuilder(file("inv.mdb"))
                  .Create([](const QString& p) { CreateInventoryDB(p); })
                  .Defaults({{"Rarity", "C"}, {"PrintFormat", "NF"}})
                  .Row({{"Name", "Shock"}, {"Edition", "TE"}, {"Qty", 1}})
                  .Build();
    }
    // Sets every Qty to 9, then ends as `ending` says.
    enum class Ending { RanToTheEnd, Cancelled, Fails };
    BatchEnd run(Ending ending, bool keepOpen = false)
    {
        BatchRequest request{QStringLiteral("Working..."), inv};
        request.KeepOpen = keepOpen;
        return RunBatch(State, request, [ending](const DatabasePtr& db) {
            db->Execute(QStringLiteral("UPDATE Cards SET Qty = 9"));
            if (ending == Ending::Fails)
                throw VbError(vberr::DuplicateKey, QStringLiteral("refused"));
            return ending == Ending::RanToTheEnd;
        });
    }
    int qty() const { return rows(inv).at(0).at("Qty").toInt(); }
};


TEST_F(TransferBatchTest, KeepsTheChangesOnlyWhenTheWorkRanToItsEnd)
{
    struct Case {
        Ending How;
        bool Complete, Cancelled;
        int ErrorNumber;
        const char* Failure;
        int Qty;
    };
    const Case cases[] = {
        {Ending::Cancelled, false, true, 0, "", 1},
        {Ending::Fails, false, false, vberr::DuplicateKey, "refused", 1},
        {Ending::RanToTheEnd, true, false, 0, "", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.How));
        const BatchEnd end = run(c.How);
        EXPECT_EQ(end.Complete(), c.Complete);
        EXPECT_EQ(end.Cancelled, c.Cancelled);
        EXPECT_EQ(end.ErrorNumber, c.ErrorNumber);
        EXPECT_EQ(end.Failure, QString::fromLatin1(c.Failure));
        EXPECT_EQ(qty(), c.Qty);
        EXPECT_FALSE(end.Kept);
        // The progress box showed the caption and is gone however the work ended.
        EXPECT_EQ(Ui.Box.Texts.last(), "Working...");
        EXPECT_FALSE(Ui.Box.IsLoaded());
    }
}

TEST_F(TransferBatchTest, AFileAskedToBeKeptOpenStaysOpenOnlyAfterWorkThatWasKept)
{
    for (Ending how : {Ending::Cancelled, Ending::Fails, Ending::RanToTheEnd}) {
        SCOPED_TRACE(int(how));
        const BatchEnd end = run(how, true);
        ASSERT_EQ(end.Kept != nullptr, how == Ending::RanToTheEnd);
        if (!end.Kept)
            continue;
        // Open, its work committed: another handle reads it.
        EXPECT_TRUE(end.Kept->IsOpen());
        EXPECT_EQ(end.Kept->TransactionLevel(), 0);
        EXPECT_EQ(qty(), 9);
        end.Kept->Close();
    }
}

TEST_F(TransferBatchTest, AFileThatCannotBeOpenedIsAFailureAndTheBoxGoes)
{
    bool ran = false;
    const BatchEnd end = RunBatch(State, {QStringLiteral("Working..."), file("missing.mdb")}, [&ran](const DatabasePtr&) {
        ran = true;
        return true;
    });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(end.Complete());
    EXPECT_FALSE(end.Failure.isEmpty());
    EXPECT_FALSE(Ui.Box.IsLoaded());
}

TEST_F(TransferBatchTest, ANewFileTakesTheTargetsNameOnlyWhenComplete)
{
    const QString target = file("new.mdb");
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        const QString building = BuildingName(target, false);
        EXPECT_NE(building, target);
        CreateInventoryDB(building);
        BatchEnd end;
        end.Cancelled = !complete;
        SettleBuiltFile(end, false, building, target);
        EXPECT_FALSE(QFile::exists(building));
        EXPECT_EQ(QFile::exists(target), complete);
    }
    // An existing target is filled in place and never removed.
    EXPECT_EQ(BuildingName(target, true), target);
    BatchEnd cancelled;
    cancelled.Cancelled = true;
    SettleBuiltFile(cancelled, true, target, target);
    EXPECT_TRUE(QFile::exists(target));
}

} // namespace
