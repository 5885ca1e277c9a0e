#include "crash/crash_state.h"
#include "mainwin/card_copy.h"
#include "support/scripted_questions.h"

#include <gtest/gtest.h>

namespace {

const int kRows = qvcrash::Scaled(5000);

// Every row of a deck copied into an inventory (pairs of equal cards merge
// into one row): one transaction, so the inventory is as it was or holds
// every card.
TEST(CopyCardsCrash, KilledCopyLeavesTheTargetAsItWasOrWithEveryCard)
{
    qvcrash::KillScenario s;
    s.files = {QStringLiteral("deck.mdb"), QStringLiteral("inventory.mdb")};
    s.prepare = [](const QString& dir) {
        PlaceCardFile(dir + "/deck.mdb", QStringLiteral("card copy deck"), DatabaseKind::Deck, kRows, [](int i) {
            return qvtest::CardValues{{"Name", CrashCardName((i + 1) / 2)}, {"Edition", "TE"}, {"Rarity", "C"},
                                      {"Qty", i % 3 + 1}, {"Value", i % 5}, {"Mana", 1}, {"PrintFormat", "NF"}};
        });
        PlaceCardFile(dir + "/inventory.mdb", QStringLiteral("card copy inventory"), DatabaseKind::Inventory, 3, [](int i) {
            return qvtest::CardValues{{"Name", QStringLiteral("Owned %1").arg(i)}, {"Edition", "LE"}, {"Qty", 2},
                                      {"Value", 0}, {"PrintFormat", "NF"}};
        });
    };
    s.write = [](const QString& dir) {
        CrashState c(dir);
        DatabasePtr source = OpenDatabase(dir + "/deck.mdb");
        DatabasePtr target = OpenDatabase(dir + "/inventory.mdb");
        CardCopyRequest request;
        request.Source = source->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Dynaset);
        request.SourceKind = DatabaseKind::Deck;
        request.Target = target->OpenRecordset(QStringLiteral("Cards"), RecordsetType::Dynaset);
        request.TargetDatabase = target;
        request.TargetKind = DatabaseKind::Inventory;
        for (request.Source->MoveFirst(); !request.Source->Eof(); request.Source->MoveNext())
            request.Rows.push_back(request.Source->GetBookmark());
        ScriptedQuestions questions;
        const CardCopyResult done = CopyCards(c.State, questions, request);
        ASSERT_EQ(done.LastHandled, request.Rows.back());
        ASSERT_EQ(done.RefusedCount, 0);
        request.Target->Close();
        request.Source->Close();
        target->Close();
        source->Close();
    };
    s.kills = 20;
    qvcrash::RunKillRounds(s);
}

} // namespace
