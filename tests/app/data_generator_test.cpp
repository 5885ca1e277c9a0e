// The benchmark data generator: deterministic output, the master layout, a
// 60-card deck and an inventory that names cards of the master list.
#include "master_generator.h"
#include "support/test_support.h"

#include <QProcess>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

QStringList rowsOf(const QString& path)
{
    QStringList out = QString::fromUtf8(qvtest::readFile(path)).split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

TEST(DataGenerator, SameSeedGivesTheSameBytes)
{
    qvtest::TempDir a, b, c;
    QString error;
    ASSERT_TRUE(GenerateMasterFiles(1234, 3000, a.path(), &error)) << error.toStdString();
    ASSERT_TRUE(GenerateMasterFiles(1234, 3000, b.path(), &error)) << error.toStdString();
    ASSERT_TRUE(GenerateMasterFiles(1235, 3000, c.path(), &error)) << error.toStdString();
    for (const char* file : {"master.txt", "inventory.txt", "deck.txt"}) {
        const QByteArray first = qvtest::readFile(a.file(QLatin1String(file)));
        EXPECT_FALSE(first.isEmpty()) << file;
        EXPECT_EQ(first, qvtest::readFile(b.file(QLatin1String(file)))) << file;
    }
    EXPECT_NE(qvtest::readFile(a.file(QStringLiteral("master.txt"))),
              qvtest::readFile(c.file(QStringLiteral("master.txt"))));
}

TEST(DataGenerator, FilesFollowTheirLayouts)
{
    qvtest::TempDir dir;
    QString error;
    ASSERT_TRUE(GenerateMasterFiles(99, 5000, dir.path(), &error)) << error.toStdString();

    const QStringList master = rowsOf(dir.file(QStringLiteral("master.txt")));
    ASSERT_EQ(master.size(), 5001);
    EXPECT_EQ(master.first(), QStringLiteral("Name\tColor\tRarity\tEdition\tP/T\tValue\tType\tCost\tArtist\tText\t"
                                             "Flavor\tTourney\tMisc\tPicture\tMana\tSeq\tPrintFormat"));
    QSet<QString> keys;
    for (int i = 1; i < master.size(); ++i) {
        const QStringList f = master[i].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 17) << i;
        EXPECT_LE(f[0].size(), 40);
        const QString key = f[0] + QLatin1Char('\t') + f[3];
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
    }

    const QStringList inventory = rowsOf(dir.file(QStringLiteral("inventory.txt")));
    ASSERT_EQ(inventory.size(), 501);
    for (int i = 1; i < inventory.size(); ++i) {
        const QStringList f = inventory[i].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 17);
        EXPECT_TRUE(keys.contains(f[3] + QLatin1Char('\t') + f[6])) << f[3].toStdString();
    }

    const QStringList deck = rowsOf(dir.file(QStringLiteral("deck.txt")));
    int total = 0, sideboard = 0;
    for (int i = 1; i < deck.size(); ++i) {
        const QStringList f = deck[i].split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 18);
        EXPECT_TRUE(keys.contains(f[1] + QLatin1Char('\t') + f[9])) << f[1].toStdString();
        total += f[0].toInt();
        sideboard += f[6].toInt();
    }
    EXPECT_EQ(total - sideboard, 60);
    EXPECT_EQ(sideboard, 15);
}

TEST(DataGenerator, CommandLineWritesIntoTheFolderAndRefusesBadArguments)
{
    qvtest::TempDir first, second;
    const QString exe = QStringLiteral(QV_GEN_MASTER_EXE);
    EXPECT_EQ(QProcess::execute(exe, {"7", "200", first.file(QStringLiteral("out"))}), 0);
    EXPECT_EQ(QProcess::execute(exe, {"7", "200", second.file(QStringLiteral("out"))}), 0);
    EXPECT_EQ(qvtest::readFile(first.file(QStringLiteral("out/master.txt"))),
              qvtest::readFile(second.file(QStringLiteral("out/master.txt"))));
    EXPECT_EQ(rowsOf(first.file(QStringLiteral("out/master.txt"))).size(), 201);
    EXPECT_EQ(QProcess::execute(exe, {"seven", "200", first.path()}), 2);
    EXPECT_EQ(QProcess::execute(exe, {"7", "0", first.path()}), 2);
    EXPECT_EQ(QProcess::execute(exe, {"7"}), 2);
}
