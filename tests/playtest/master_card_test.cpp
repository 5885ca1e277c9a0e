#include "playtest_fixture.h"
#include "db/master_list.h"
#include "support/told_files.h"

#include "playtest/master_card.h"

#include <gtest/gtest.h>

// The create-card look-up in the master list: the exact name only, its
// colour as the stored code, whatever row the seek lands on otherwise.
TEST(MasterCard, ExactNameOnlyWithTheColourCode)
{
    PlaytestEnv env;
    AddRow(env.Master, {{"Name", "Golden Idol"}, {"Edition", "MI"}, {"PrintFormat", "NF"}, {"Color", "gld"},
                        {"P/T", "0/4"}, {"Picture", "pics\\mi\\idol.bmp"}});
    LoadFileTold(env.State, 3, env.Master);
    RecordsetPtr master = env.State.Slots.Master().Table();
    ASSERT_TRUE(master);

    const struct {
        const char* name;
        std::optional<MasterCardFacts> expected;
    } cases[] = {
        {"Grizzly Bears", MasterCardFacts{"2/2", "G", ""}},
        {"Golden Idol", MasterCardFacts{"0/4", "Gld", "pics\\mi\\idol.bmp"}},
        {"Shock", MasterCardFacts{"", "R", ""}},
        {"grizzly bears", std::nullopt}, // another letter case
        {"Grizzly", std::nullopt},       // the seek lands on a longer name
        {"Zebra", std::nullopt},         // past the last row
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<MasterCardFacts> got = FindMasterCard(*master, c.name);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->PT, c.expected->PT) << c.name;
            EXPECT_EQ(got->ColorCode, c.expected->ColorCode) << c.name;
            EXPECT_EQ(got->Picture, c.expected->Picture) << c.name;
        }
    }
}
