#include "app/ui/ui_command_questions.h"
#include "transfer/transfer_fixture.h"
#include "transfer/value_tools.h"

#include "support/card_file_builder.h"

#include <gtest/gtest.h>

namespace {

struct ValueToolsTest : TransferEnv, ::testing::Test {
    QString inv;
    UiCommandQuestions Questions{State};
    // The rows a tool changed, its end told as the window tells it.
    int told(const RowsOutcome& change)
    {
        TellOutcome(State, change.End);
        return change.Rows;
    }
    ValueToolsTest()
    {
        inv = qvtest::CardFileBuilder(file("inv.mdb"))
                  .Create([](const QString& p) { CreateInventoryDB(p); })
                  .Defaults({{"Rarity", "C"}, {"PrintFormat", "NF"}})
                  .Row({{"Name", "Shock"}, {"Edition", "TE"}, {"Value", 1.25}})
                  .Row({{"Name", "Shock"}, {"Edition", "TE"}, {"Value", 2}, {"PrintFormat", "F"}, {"Lang", "GE"}})
                  .Row({{"Name", "Bolt"}, {"Edition", "4E"}})
                  .Row({{"Name", "Bolt"}, {"Edition", "XX"}, {"Value", 3}})
                  .Row({{"Name", "Lonely"}, {"Edition", "4E"}, {"Value", 7}})
                  .Build();
    }
    std::vector<QVariant> values() const
    {
        std::vector<QVariant> out;
        for (const auto& r : rows(inv))
            out.push_back(r.at("Value"));
        return out;
    }
    ValueEditionChooser chooser(std::optional<QString> answer)
    {
        return [answer](AppState&) { return answer; };
    }
};

TEST_F(ValueToolsTest, ScaleValuesAsksAndScalesTheChosenEditions)
{
    // A factor of 1.0 is refused before anything is asked.
    State.Settings.CardValueFactor = 1.0f;
    EXPECT_EQ(told(ScaleValues(State, Questions, chooser("SELECT Value FROM Cards "))), -1);
    EXPECT_EQ(Ui.OpenFileCount, 0);
    EXPECT_TRUE(prompts().back().startsWith("The Conversion factor is \"1.0\"!"));

    State.Settings.CardValueFactor = 2.0f;
    Ui.OpenFileAnswers = {inv};
    EXPECT_EQ(told(ScaleValues(State, Questions, chooser(std::nullopt))), -1);
    EXPECT_EQ(prompts().back(), "Conversion canceled");

    // Every edition, twice: values times 4; a row without a value stays empty.
    for (int i = 0; i < 2; ++i) {
        Ui.OpenFileAnswers = {inv};
        Ui.MessageAnswers = {msgresult::Yes};
        EXPECT_EQ(told(ScaleValues(State, Questions, chooser("SELECT Value FROM Cards "))), 4);
    }
    const QStringList p = prompts();
    EXPECT_EQ(p[p.size() - 2], "All of the card Values in the Editions you chose from this database\r"
                               "will be multiplied (scaled) by the conversion factor \"2.0\"\r\r"
                               "Are you sure you want to do this?");
    EXPECT_EQ(p.back(), "Update completed\r4 card values were scaled");
    EXPECT_EQ(Ui.Messages.back().Style, msgstyle::Information);
    // The file is one that exists: chosen with the open chooser, never the save one.
    EXPECT_EQ(Ui.SaveFileCount, 0);
    EXPECT_EQ(values(), (std::vector<QVariant>{5.0, 8.0, QVariant(), 12.0, 28.0}));

    // One edition; No changes nothing.
    Ui.OpenFileAnswers = {inv};
    Ui.MessageAnswers = {msgresult::No};
    EXPECT_EQ(told(ScaleValues(State, Questions, chooser("SELECT Value FROM Cards WHERE [Edition] IN (\"TE\")"))), -1);
    EXPECT_EQ(told(ScaleValuesIn(State, NoQuestions(), inv, "SELECT Value FROM Cards WHERE [Edition] IN (\"TE\")", 0.5f)), 2);
    EXPECT_EQ(values(), (std::vector<QVariant>{2.5, 4.0, QVariant(), 12.0, 28.0}));

    // Cancel leaves every row as it was.
    Ui.Box.OnStep = [this](int) { Ui.Box.ButtonClicked(); };
    EXPECT_EQ(told(ScaleValuesIn(State, NoQuestions(), inv, "SELECT Value FROM Cards ", 3.0f)), -1);
    EXPECT_EQ(prompts().back(), "Conversion canceled\rNo values were changed");
    EXPECT_EQ(values(), (std::vector<QVariant>{2.5, 4.0, QVariant(), 12.0, 28.0}));
    Ui.Box.OnStep = nullptr;

    // A file that cannot be read.
    EXPECT_EQ(told(ScaleValuesIn(State, NoQuestions(), file("none.mdb"), "SELECT Value FROM Cards ", 3.0f)), -1);
    EXPECT_TRUE(prompts().back().startsWith("Value Update Error  3024\r"));
    EXPECT_TRUE(prompts().back().endsWith("\rScale Values failed"));
}

// Each stored value is the value times the factor as it is written in the
// settings, rounded to the four decimals of a Value; the expected values are
// worked out by hand.
TEST_F(ValueToolsTest, ScaledValuesAreTheDecimalProductToFourDecimals)
{
    const struct {
        double Value;
        float Factor;
        double Stored;
    } cases[] = {
        {45454.54, 1.1f, 49999.994}, {50000.04, 1.1f, 55000.044}, {45454.54, 0.9f, 40909.086},
        {1.25, 2.0f, 2.5},           {0.0001, 0.5f, 0.0001},      {0.0003, 0.5f, 0.0002},
        {33.3333, 3.0f, 99.9999},    {19.99, 1.15f, 22.9885},     {1234.5678, 0.75f, 925.9259},
        {0.07, 0.3f, 0.021},         {999999.99, 1.1f, 1099999.989},
        {1234.56785, 1.0f, 1234.5679}, {0.00005, 1.0f, 0.0001},     {19.99, 1.0f, 19.99},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.Value, 'g', 15).toStdString() + " x " + std::to_string(c.Factor));
        const QString one = qvtest::CardFileBuilder(file(QStringLiteral("one%1.mdb").arg(++n)))
                                .Create([](const QString& p) { CreateInventoryDB(p); })
                                .Row({{"Name", "Shock"}, {"Edition", "TE"}, {"Rarity", "C"}, {"PrintFormat", "NF"},
                                      {"Value", c.Value}})
                                .Build();
        EXPECT_EQ(told(ScaleValuesIn(State, NoQuestions(), one, "SELECT Value FROM Cards ", c.Factor)), 1);
        EXPECT_EQ(rows(one).at(0).at("Value").toDouble(), c.Stored);
        EXPECT_EQ(ScaledValue(c.Value, c.Factor), c.Stored);
    }

    // 2,000 prices of whole cents times 1.1: each is cents x 110
    // ten-thousandths exactly, none moved in its last decimal.
    qvtest::CardFileBuilder many(file("many.mdb"));
    many.Create([](const QString& p) { CreateInventoryDB(p); }).Defaults({{"Rarity", "C"}, {"PrintFormat", "NF"}});
    std::vector<qint64> cents;
    for (int i = 0; i < 2000; ++i) {
        cents.push_back((qint64(i) * 7919 + 13) % 5000000);
        many.Row({{"Name", QStringLiteral("Card %1").arg(i)}, {"Edition", "4E"}, {"Value", double(cents.back()) / 100}});
    }
    const QString path = many.Build();
    EXPECT_EQ(told(ScaleValuesIn(State, NoQuestions(), path, "SELECT Value FROM Cards ", 1.1f)), 2000);
    const auto stored = rows(path);
    ASSERT_EQ(stored.size(), cents.size());
    int moved = 0;
    for (size_t i = 0; i < cents.size(); ++i)
        moved += stored[i].at("Value").toDouble() != double(cents[i] * 110) / 10000.0;
    EXPECT_EQ(moved, 0);
}

TEST_F(ValueToolsTest, CopyPricesFromTheMasterList)
{
    EXPECT_EQ(told(CopyPrices(State, Questions)), -1);
    EXPECT_EQ(prompts().back(), "There is no Master Database defined.\rYou must load a Master Database first.");

    addMaster("Shock", "TE", {{"Value", 0.5}});
    addMaster("Bolt", "4E"); // no value: the row keeps its own
    addMaster("Bolt", "XX", {{"Value", 9}});
    openMaster();

    // The master itself is refused, whatever the letter case of its path.
    Ui.SaveFileAnswers = {MasterPath.toUpper()};
    EXPECT_EQ(told(CopyPrices(State, Questions)), -1);
    EXPECT_EQ(prompts().back(), "The Source and Target databases must not be the same.");

    Ui.SaveFileAnswers = {inv};
    Ui.MessageAnswers = {msgresult::Yes};
    EXPECT_EQ(told(CopyPrices(State, Questions)), 3);
    EXPECT_EQ(prompts()[prompts().size() - 2], "Update prices from " + MasterPath + " to " + inv + "?");
    EXPECT_EQ(prompts().back(), "Price Update completed\r3 cards took the master's value");
    // Both Shock rows (print formats and languages alike) get the master's value.
    EXPECT_EQ(values(), (std::vector<QVariant>{0.5, 0.5, QVariant(), 9.0, 7.0}));

    // A target without a Cards table.
    const QString other = file("other.mdb");
    CreateDatabase(other)->Close();
    EXPECT_EQ(told(CopyPricesInto(State, NoQuestions(), MasterPath, other)), -1);
    EXPECT_TRUE(prompts().back().startsWith("Price Update Error "));
    EXPECT_TRUE(prompts().back().endsWith("\rCopy Prices failed"));
}

} // namespace
