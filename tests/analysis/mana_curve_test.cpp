/*
 * Checks the mana curve from a single cost text to the finished drawing. A cost is converted to a
 * number, the number is put into one of seven buckets, the main-deck copies of a deck file are
 * summed per bucket, and the sums are drawn as bars. One deck file serves both the counts and the
 * text, and is deleted last to see how a failed read is told.
 */
#include "analysis/deck_checks.h"
#include "analysis/mana_curve.h"
#include "support/told_files.h"
#include "stats_fixture.h"

#include "platform/text/vb_error.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(ManaCurve, ConvertedCostAndBucket)
{
    // Digits are added one by one, so "12" is 1 + 2 = 3 and "10G" is 1 + 0 + 1 = 2, while "10"
    // alone is ten. "2(R/G)" is 2 + 1 + 1 = 4. X is 3, but XX is 7 and XXX is 10.
    const std::vector<std::tuple<QString, int, QString>> cases{
        {"3RR", 5, "5"}, {"XR", 4, "4"}, {"XXG", 8, "7+"}, {"xxx", 10, "7+"}, {"12", 3, "3"}, {"10G", 2, "2"},
        {"10", 10, "7+"}, {"0", 0, "0-1"}, {"1", 1, "0-1"}, {"X", 3, "3"}, {"XX", 7, "7+"}, {"wubrg", 5, "5"},
        {"2(R/G)", 4, "4"}, {"", 0, "0-1"},
    };
    for (const auto& [cost, converted, label] : cases) {
        EXPECT_EQ(ConvertedManaCost(cost), converted) << cost.toStdString();
        EXPECT_EQ(CurveLabel(CurveBucket(converted)), label) << cost.toStdString();
    }
}

// Main-deck copies only (Qty less Sideboard), rows without a cost never.
TEST(ManaCurve, CountsTheMainDeck)
{
    StatsEnv env;
    const QString path = env.load(DatabaseKind::Deck, {deckRow(4, "A", "R", "Instant", "R", {{"Sideboard", 4}}),
                                         deckRow(3, "B", "R", "Instant", "2R", {{"Sideboard", 1}}),
                                         deckRow(20, "Mountain", "Lnd", "Land"),
                                         deckRow(2, "C", "R", "Instant", " 10 "),
                                         deckRow(1, "D", "R", "Instant", "0"),
                                         deckRow(5, "E", "R", "Instant", "X")});
    const std::optional<CurveCounts> counts = ManaCurveCounts(path);
    ASSERT_TRUE(counts.has_value());
    // "D" gives the 1. The 7 is "B" with 3 - 1 = 2 plus five of "E", whose X counts as 3. The last
    // 2 is "C", its blanks ignored. "A" has 4 - 4 = 0 copies left.
    EXPECT_EQ(*counts, (CurveCounts{1, 0, 7, 0, 0, 0, 2}));
    // A highest bucket of 7 still gives a scale of 8, while 12 is its own top.
    EXPECT_EQ(CurveScaleTop(*counts), 8);
    EXPECT_EQ(CurveScaleTop(CurveCounts{0, 12, 0, 0, 0, 0, 0}), 12);
    // A file that cannot be read is an error, not an empty curve.
    EXPECT_THROW(ManaCurveCounts(env.file("missing.mdb")), VbError);
    EXPECT_FALSE(ManaCurveCounts(QString()).has_value());

    // A copy is drawn as two characters, so this bar of four stands for 2 copies.
    const QString bar(4, QChar(127));
    EXPECT_EQ(ManaCurveText(env.State, env.slot()),
              (QStringList{"Mana Curve of Cards' Casting Cost:", QString(13, ' ') + "0-1 mana\t" + QString(2, QChar(127)) + " 1",
                           QString(15, ' ') + "2 mana\t 0", QString(15, ' ') + "3 mana\t" + QString(14, QChar(127)) + " 7",
                           QString(15, ' ') + "4 mana\t 0", QString(15, ' ') + "5 mana\t 0", QString(15, ' ') + "6 mana\t 0",
                           QString(15, ' ') + "7+ mana\t" + bar + " 2"}));
    // The grid's file gone from its place.
    ASSERT_TRUE(QFile::remove(SlotOfGrid(env.State, 1).Path()));
    // Here the read error is turned into a list line instead of being thrown.
    const QStringList failed = ManaCurveText(env.State, env.slot());
    ASSERT_EQ(failed.size(), 2);
    EXPECT_TRUE(failed[1].startsWith("\tERROR: "));
}
