#include "playtest_fixture.h"

#include "db/master_list.h"
#include "app/config_file.h"
#include "playtest/card_object.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Shown {
    bool sideways;
    bool faceDown;
    bool operator==(const Shown&) const = default;
};

Shown StateOf(PlaytestTable& t, int slot)
{
    return {t.Boxes[size_t(slot)].Sideways(), t.CardInfo[size_t(slot)].FaceDown == -1};
}

} // namespace

// Slots are taken lowest first; the 61st object is refused and changes
// nothing; a freed slot is the next one taken; an empty entry gives
// its slot back.
TEST(CardObjects, SixtySlotsAndReuse)
{
    PlaytestEnv env;
    for (int i = 1; i <= 60; ++i)
        ASSERT_EQ(env.Play(1, "Grizzly Bears\t{1G}\t|B"), i);

    QString entry = "Shock\t{R}\t|STH";
    const PlacedObject full = env.T().CreateCard(1, entry, {10, 10});
    EXPECT_EQ(full.Slot, -1);
    EXPECT_EQ(full.End.End, Outcome::Ending::Refused);
    EXPECT_EQ(full.End.Reason, "Too Many Cards in Play");
    EXPECT_EQ(full.End.Style, 64);
    const PlacedObject copy = env.T().DuplicateCard(5);
    EXPECT_EQ(copy.Slot, -1);
    EXPECT_EQ(copy.End.Reason, "Too Many Cards in Play");
    EXPECT_TRUE(env.Ui.Messages.empty());

    env.T().RemoveObject(7);
    env.T().RemoveObject(3);
    EXPECT_FALSE(env.T().Boxes[3].Loaded);
    EXPECT_EQ(env.Play(2, "Shock\t{R}\t|STH"), 3);
    EXPECT_EQ(env.T().CardInfo[3].Name, "Shock");

    QString empty;
    const PlacedObject none = env.T().CreateCard(1, empty, {10, 10});
    EXPECT_EQ(none.Slot, -1);
    EXPECT_FALSE(none.End.ToTell());
    EXPECT_EQ(env.T().CardInfo[7].InUse, 0); // the slot is free again
    EXPECT_EQ(env.Play(1, "Shock"), 7);
}

// A face-down entry makes a face-up object of its name and edition, filled
// from the master list; the caller's entry becomes the bare name.
TEST(CardObjects, CreateCardFromAFaceDownEntry)
{
    PlaytestEnv env;
    env.T().CardTemplate = QSize(74, 95);
    QString entry = "(face down)\tLlanowar Elves\t{G}\t|4E";
    const int slot = env.T().CreateCard(2, entry, {300, 200}).Slot;
    ASSERT_EQ(slot, 1);
    EXPECT_EQ(entry, "Llanowar Elves");
    const CardObject& c = env.T().CardInfo[1];
    EXPECT_EQ(c.Name, "Llanowar Elves");
    EXPECT_EQ(c.Edition, "4E");
    EXPECT_EQ(c.FaceDown, 0);
    EXPECT_EQ(c.Owner, 2);
    EXPECT_EQ(c.PT, "1/1");
    EXPECT_EQ(c.Cost, "G");
    EXPECT_EQ(c.CardColor, 0x00A000);
    EXPECT_EQ(c.TextColor, 0); // black reads better than white on this green
    EXPECT_EQ(c.AutoUntap, -1);
    const CardBox& b = env.T().Boxes[1];
    EXPECT_TRUE(b.Visible);
    EXPECT_EQ(b.Pos, QPoint(300 - 37, 200 - 47)); // centred on the point
    EXPECT_EQ(b.Outer, QSize(74, 95));
    EXPECT_EQ(b.ToolTip, "Adds mana.");
    EXPECT_EQ(env.T().ViewRequest(1), QString("Llanowar Elves").leftJustified(32) + "\t|4E");

    // Edition codes stay whole; long names keep 32 characters; enters-tapped text.
    QString shock = "Shock\t{R}\t|STH";
    const int s2 = env.T().CreateCard(1, shock, {0, 0}).Slot;
    EXPECT_EQ(env.T().CardInfo[size_t(s2)].Edition, "STH");
    EXPECT_EQ(env.T().CardInfo[size_t(s2)].PT, "");
    QString tapped = "Tapped Land\t\t|MI";
    EXPECT_EQ(env.T().CardInfo[size_t(env.T().CreateCard(1, tapped, {0, 0}).Slot)].TappedOnEntry, -1);
    EXPECT_EQ(env.T().CardInfo[size_t(s2)].TappedOnEntry, 0);
    QString longName = QString(40, QLatin1Char('x'));
    const int s4 = env.T().CreateCard(1, longName, {0, 0}).Slot;
    EXPECT_EQ(env.T().CardInfo[size_t(s4)].Name, QString(32, QLatin1Char('x')));
}

// The master look-up takes "Forest (1)" for "Forest" (with or without an
// edition) and refuses a nearest row of another base name: that card is
// still made, with the artifact colour and no P/T, cost, picture or tip.
TEST(CardObjects, MasterLookUpByBaseName)
{
    PlaytestEnv env;
    struct Case {
        QString entry;
        bool found;
        QString pt;
        int32_t color;
    };
    const Case cases[] = {
        {"Forest", true, "", 0x3060A0},
        {"Forest\t\t|4E", true, "", 0x3060A0},
        {"forest", true, "", 0x3060A0},                 // names compare without regard to case
        {"Elvish Archers\t{1G}\t|XX", true, "2/1", 0x00A000}, // nearest row of the same name
        {"Forestwalk Elf\t\t|4E", false, "", 0x808080},   // nearest rows are Forest (2) and Grizzly Bears
        {"Fog", false, "", 0x808080},
    };
    for (const Case& c : cases) {
        QString e = c.entry;
        const int slot = env.T().CreateCard(1, e, {50, 50}).Slot;
        ASSERT_GT(slot, 0);
        const CardObject& o = env.T().CardInfo[size_t(slot)];
        EXPECT_EQ(o.PT, c.pt) << c.entry.toStdString();
        EXPECT_EQ(o.CardColor, c.color) << c.entry.toStdString();
        EXPECT_EQ(o.Name, zone::EntryName(c.entry)) << c.entry.toStdString();
        if (!c.found) {
            EXPECT_EQ(env.T().Boxes[size_t(slot)].ToolTip, "") << c.entry.toStdString();
        }
        env.T().RemoveObject(slot);
    }
    const PlaytestCardValues v = LookUpPlaytestCard(env.State.Slots.Master().Table().get(), "Forest", "");
    EXPECT_TRUE(v.Found);
    EXPECT_EQ(v.Color, "Lnd");
}

// The four display states: a turn keeps the face, flipping a face-up card
// keeps its orientation, flipping a face-down card leaves it face up and
// sideways, a redraw (rename, P/T, copy) leaves it upright and face up.
TEST(CardObjects, DisplayStateTransitions)
{
    PlaytestEnv env;
    const int s = env.Play(1, "Llanowar Elves\t{G}\t|4E");
    PlaytestTable& t = env.T();
    const Shown upUp{false, false}, sideUp{true, false}, upDown{false, true}, sideDown{true, true};
    EXPECT_EQ(StateOf(t, s), upUp);
    t.TapUntap(s);
    EXPECT_EQ(StateOf(t, s), sideUp);
    t.FlipCard(s);
    EXPECT_EQ(StateOf(t, s), sideDown);
    t.TapUntap(s);
    EXPECT_EQ(StateOf(t, s), upDown);
    EXPECT_EQ(t.Boxes[size_t(s)].Outer, QSize(74, 95));
    EXPECT_TRUE(t.Boxes[size_t(s)].PTText.isEmpty()); // the back hides the P/T
    t.TapUntap(s);
    EXPECT_EQ(StateOf(t, s), sideDown);
    EXPECT_EQ(t.Boxes[size_t(s)].Outer, QSize(95, 74));
    t.FlipCard(s);
    EXPECT_EQ(StateOf(t, s), sideUp);
    EXPECT_EQ(t.Boxes[size_t(s)].PTText, "1/1");
    t.TapUntap(s);
    t.FlipCard(s);
    EXPECT_EQ(StateOf(t, s), upDown);
    t.FlipCard(s);
    EXPECT_EQ(StateOf(t, s), sideUp); // face-down to face-up always ends tapped

    // Rename on a sideways card: upright and face up; a blank answer changes nothing.
    t.RenameCard(s, "Elf Lord");
    EXPECT_EQ(StateOf(t, s), upUp);
    EXPECT_EQ(t.CardInfo[size_t(s)].Name, "Elf Lord");
    t.FlipCard(s);
    t.ChangePT(s, ""); // cancelled
    EXPECT_EQ(StateOf(t, s), upDown);
    t.ChangePT(s, "12345678901234");
    EXPECT_EQ(t.CardInfo[size_t(s)].PT, "1234567890");
    EXPECT_EQ(StateOf(t, s), upUp);

    // A counter rides at the bottom left of an upright card, the top left of a sideways one.
    t.AddRemoveCounter(s);
    const CardBox& b = t.Boxes[size_t(s)];
    EXPECT_EQ(b.CounterPos, QPoint(1, 95 - b.CounterSize.height() - 3));
    t.TapUntap(s);
    EXPECT_EQ(b.CounterPos, QPoint(1, 0));
    t.SetCounterValue(s, 25);
    EXPECT_EQ(b.CounterValue, 20); // a card's counter stops at 20
    t.SetCounterValue(s, -30);
    EXPECT_EQ(b.CounterValue, -9);
}

// A copy of a tapped, face-down card with a counter shows upright and face up
// 100 twips right of and below the source's centre, without a counter.
TEST(CardObjects, DuplicateOfATappedFaceDownCard)
{
    PlaytestEnv env;
    PlaytestTable& t = env.T();
    const int s = env.Play(2, "Grizzly Bears\t{1G}\t|B", {200, 200});
    t.AddRemoveCounter(s);
    t.TapUntap(s);
    t.FlipCard(s);
    const QPoint srcCentre = t.Boxes[size_t(s)].Pos + QPoint(95 / 2, 74 / 2);
    const int copy = t.DuplicateCard(s).Slot;
    ASSERT_GT(copy, 0);
    EXPECT_EQ(StateOf(t, copy), (Shown{false, false}));
    EXPECT_EQ(t.CardInfo[size_t(copy)].HasCounter, 0);
    EXPECT_FALSE(t.Boxes[size_t(copy)].CounterLoaded);
    EXPECT_EQ(t.CardInfo[size_t(copy)].Owner, 2);
    EXPECT_EQ(t.CardInfo[size_t(copy)].PT, "2/2");
    EXPECT_EQ(t.CardInfo[size_t(copy)].Edition, "B");
    EXPECT_EQ(t.Boxes[size_t(copy)].ToolTip, "A bear.");
    const QPoint copyCentre = t.Boxes[size_t(copy)].Pos + QPoint(74 / 2, 95 / 2);
    EXPECT_EQ(copyCentre - srcCentre, QPoint(7, 7)); // 100 twips at 15 twips a pixel
    EXPECT_EQ(StateOf(t, s), (Shown{true, true}));   // the source is untouched
    EXPECT_GT(t.Boxes[size_t(copy)].Z, t.Boxes[size_t(s)].Z);
}

// "UnTap" turns the player's own tapped cards whose Auto Untap is on, face-down
// ones included (they keep their back); swapping control twice gives the card back.
TEST(CardObjects, UntapButtonAndSwapControl)
{
    PlaytestEnv env;
    PlaytestTable& t = env.T();
    const int mine = env.Play(1, "Shock");
    const int noAuto = env.Play(1, "Shock");
    const int theirs = env.Play(2, "Shock");
    const int faceDown = env.Play(1, "Shock");
    for (int s : {mine, noAuto, theirs, faceDown})
        t.TapUntap(s);
    t.FlipCard(faceDown);
    t.ToggleAutoUntap(noAuto);
    EXPECT_EQ(t.CardInfo[size_t(noAuto)].AutoUntap, 0);
    t.UntapPlayer(1);
    EXPECT_EQ(StateOf(t, mine), (Shown{false, false}));
    EXPECT_EQ(StateOf(t, noAuto), (Shown{true, false}));
    EXPECT_EQ(StateOf(t, theirs), (Shown{true, false}));
    EXPECT_EQ(StateOf(t, faceDown), (Shown{false, true}));

    t.SwapControl(mine);
    t.SwapControl(mine);
    EXPECT_EQ(t.CardInfo[size_t(mine)].Owner, 1);
    ASSERT_EQ(env.Questions.Asks.size(), 2u);
    EXPECT_EQ(env.Questions.Asks[0].Prompt, "Shock now belongs to Bob");
    EXPECT_EQ(env.Questions.Asks[1].Prompt, "Shock now belongs to Alice");
    EXPECT_EQ(env.Questions.Asks[1].Style, 64);
}

namespace {
// Relative luminance and contrast ratio of two RGB values (red + 256 * green + 65536 * blue).
double luminance(int32_t rgb)
{
    auto lin = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(rgb & 0xFF) + 0.7152 * lin((rgb >> 8) & 0xFF) + 0.0722 * lin((rgb >> 16) & 0xFF);
}
double contrast(int32_t a, int32_t b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

// Every colour a card on the table can take from the shipped colour rows (a
// card of the master list, a token of the Create Card dialog, a counter):
// its name and P/T stand out from it by at least 4.5:1, and are drawn so.
TEST(CardObjects, NameAndPTReadableOnEveryCardColour)
{
    PlaytestEnv env;
    QDir().mkpath(env.State.AppDir + "data");
    ASSERT_TRUE(QFile::copy(qvtest::sourceFile("data/QUORVANE.CFG"), env.State.AppDir + "data/QUORVANE.CFG"));
    LoadQuorvaneCFGFile(env.State);
    const std::array<ColorScheme, ColorSchemeRows + 1> shipped = env.State.ColorSchemes;
    ASSERT_NE(shipped[1].White, 0);
    env.T().CardTemplate = QSize(74, 95);
    int checked = 0;
    for (int row = 1; row < ColorSchemeRows; ++row) {
        env.State.ColorSchemes[1] = shipped[size_t(row)];
        for (const char* code : {"B", "U", "G", "R", "W", "Gld", "Lnd", "Art"}) {
            const int slot = env.T().CreateCardFromAnswer(1, QStringLiteral("Token|2/2|%1|").arg(QLatin1String(code)),
                                                          QPoint(100, 100)).Slot;
            ASSERT_GT(slot, 0);
            const CardObject& c = env.T().CardInfo[size_t(slot)];
            EXPECT_GE(contrast(c.TextColor, c.CardColor), 4.5)
                << "row " << row << " " << code << " text " << c.TextColor << " on " << c.CardColor;
            // The P/T is drawn in that colour.
            const CardBox& b = env.T().Boxes[size_t(slot)];
            EXPECT_EQ(b.PTColor, QColor(c.TextColor & 0xFF, (c.TextColor >> 8) & 0xFF, (c.TextColor >> 16) & 0xFF));
            env.T().RemoveObject(slot);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    // A card of the master list and a counter.
    env.State.ColorSchemes[1] = shipped[1];
    for (const char* entry : {"Llanowar Elves\t{G}\t|4E", "Shock\t{R}\t|STH", "Forest (1)\t\t|4E"}) {
        const int slot = env.Play(1, entry);
        ASSERT_GT(slot, 0);
        const CardObject& c = env.T().CardInfo[size_t(slot)];
        EXPECT_GE(contrast(c.TextColor, c.CardColor), 4.5) << entry;
    }
    const int counter = env.T().CreateCounter("Turns", QPoint(10, 10)).Slot;
    ASSERT_GT(counter, 0);
    EXPECT_GE(contrast(env.T().CardInfo[size_t(counter)].TextColor, env.T().CardInfo[size_t(counter)].CardColor), 4.5);
}
