#include "playtest_fixture.h"

#include "cardview/ui/view_card_form.h"
#include "mainwin/ui/main_window.h"
#include "playtest/ui/play_test.h"
#include "playtest/ui/playtest_wiring.h"
#include "playtest/ui/table_widgets.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Presses keys in the pop-up menu that the next press opens.
void AnswerPopup(const QString& keys)
{
    QTimer::singleShot(0, [keys] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QChar k : keys)
            QTest::keyClick(menu, k.toLatin1());
    });
}

struct WindowEnv : PlaytestEnv {
    std::unique_ptr<PlayTest> W;

    WindowEnv()
    {
        PlaytestOptions& o = State.Settings.Playtest;
        o.BackgroundColor = 8454143;
        o.CardSize = 1;
        o.Player1X = 2376;
        o.Player1Y = 4068;
        o.Player2X = 2376;
        o.Player2Y = 36;
        W = std::make_unique<PlayTest>(State, Random);
        W->setAttribute(Qt::WA_DeleteOnClose, false);
        W->resize(900, 680);
        EXPECT_TRUE(W->Form_Load());
        W->show();
        QApplication::processEvents();
    }
    ~WindowEnv()
    {
        if (OpenViewCard(State))
            UnloadViewCard(State);
    }
    PlaytestTable& T() { return W->Table(); }
    QStringList& Rows(int p, Zone z) { return T().List(p, z).Rows; }
    QListWidget* List(int p, Zone z) { return W->ZoneListWidget(p, z); }
    // Puts a card into play face up at a point of the table, as a drop does.
    int PlayAt(int owner, const QString& entry, QPoint at)
    {
        QString e = entry;
        const int slot = T().CreateCard(int16_t(owner), e, at);
        T().RedrawCard(slot);
        W->SyncCards();
        return slot;
    }
    void RightClick(QWidget* w, QPoint at, const QString& keys)
    {
        AnswerPopup(keys);
        QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    void RightClickRow(int p, Zone z, int row, const QString& keys)
    {
        QListWidget* l = List(p, z);
        RightClick(l->viewport(), l->visualItemRect(l->item(row)).center(), keys);
    }
};

} // namespace

// The main window's Play Test command (Ctrl+T) opens the table, or brings the
// open one forward; without a master list it says so and opens nothing.
TEST(PlayTestWindow, OpenedFromTheMainWindow)
{
    PlaytestEnv env;
    env.State.Settings.Playtest.CardSize = 1;
    Main main(env.State);
    ConnectPlayTestWindow(main);
    QAction* cmd = main.MenuItem("mnuPlayTest");
    ASSERT_NE(cmd, nullptr);
    EXPECT_TRUE(cmd->isEnabled());
    EXPECT_EQ(cmd->shortcut(), QKeySequence("Ctrl+T"));

    const QString master = env.State.Slots.DBName[3];
    env.State.Slots.DBName[3].clear();
    cmd->trigger();
    EXPECT_EQ(main.findChild<PlayTest*>(), nullptr);
    ASSERT_EQ(env.Ui.Messages.size(), 1u);
    EXPECT_EQ(env.Ui.Messages[0].Prompt, "No Master Database Defined");
    EXPECT_EQ(env.Ui.Messages[0].Style, 48);

    env.State.Slots.DBName[3] = master;
    cmd->trigger();
    auto* w = main.findChild<PlayTest*>();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Quorvane - Playtest");
    cmd->trigger();
    EXPECT_EQ(main.findChildren<PlayTest*>().size(), 1);
    // Commands of the game flow not built yet stay disabled.
    for (const char* name : {"mnuStartGame", "mnuLoadDeck1", "mnuSideboard", "mnucc11", "mnuCreateCounter"})
        EXPECT_FALSE(w->MenuItem(name)->isEnabled()) << name;
    for (const char* name : {"mnuExit", "mnudiscard11", "mnumulligan22", "mnushuffle11", "mnureveal22"})
        EXPECT_TRUE(w->MenuItem(name)->isEnabled()) << name;
    w->close();
    QApplication::processEvents();
}

// The layout: both frames with their four lists, buttons and life boxes, the
// frames placed and named from the options.
TEST(PlayTestWindow, Layout)
{
    WindowEnv env;
    EXPECT_EQ(env.W->PLAYER(1)->title(), "Alice");
    EXPECT_EQ(env.W->PLAYER(2)->title(), "Bob");
    EXPECT_EQ(env.W->PLAYER(1)->pos(), QPoint(158, 271));
    EXPECT_EQ(env.W->PLAYER(2)->pos(), QPoint(158, 2));
    EXPECT_EQ(env.W->PLAYER(1)->size(), QSize(521, 153));
    for (int p : {1, 2}) {
        EXPECT_EQ(env.List(p, Zone::Hand)->geometry(), QRect(8, 32, 169, 116));
        EXPECT_EQ(env.List(p, Zone::Library)->geometry(), QRect(184, 32, 169, 74));
        EXPECT_EQ(env.List(p, Zone::Graveyard)->objectName(), QString("GraveYard%1").arg(p));
        EXPECT_EQ(env.List(p, Zone::OutOfPlay)->objectName(), QString("Out_Of_Play%1").arg(p));
        EXPECT_NE(env.W->findChild<QPushButton*>(QString("untapbtn%1").arg(p)), nullptr);
        EXPECT_NE(env.W->findChild<QPushButton*>(QString("drawbtn%1").arg(p)), nullptr);
        EXPECT_EQ(env.W->LifeScroll(p)->Value(), 0);
    }
    EXPECT_EQ(env.T().CardTemplate, QSize(74, 95));
}

// Draw button, double click (tap), the card menu by keys, the counter by the
// wheel, the arrow keys and its up-down.
TEST(PlayTestWindow, CardsAndListsWithMouseAndKeys)
{
    WindowEnv env;
    env.Rows(1, Zone::Library) = {Down("Llanowar Elves", "G"), Down("Grizzly Bears", "1G", "B")};
    env.W->SyncLists();
    QTest::mouseClick(env.W->findChild<QPushButton*>("drawbtn1"), Qt::LeftButton);
    ASSERT_EQ(env.List(1, Zone::Hand)->count(), 1);
    EXPECT_EQ(env.List(1, Zone::Hand)->item(0)->text(), Up("Llanowar Elves", "G"));
    EXPECT_EQ(env.List(1, Zone::Hand)->currentRow(), 0);

    // The hand's list menu: into play face down, in the middle of the window.
    env.RightClickRow(1, Zone::Hand, 0, "p");
    EXPECT_EQ(env.List(1, Zone::Hand)->count(), 0);
    CardWidget* card = env.W->Card(1);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(env.T().CardInfo[1].FaceDown, -1);

    // Card menu: flip it over (face up, tapped), double click untaps it.
    env.RightClick(card, {10, 10}, "f");
    EXPECT_EQ(env.T().CardInfo[1].FaceDown, 0);
    EXPECT_EQ(card->size(), QSize(95, 74));
    QTest::mouseDClick(card, Qt::LeftButton, Qt::NoModifier, {10, 10});
    EXPECT_EQ(card->size(), QSize(74, 95));
    EXPECT_EQ(env.T().SelectedSlot, 1);

    // A counter: the up-down, the wheel and the arrow keys.
    env.RightClick(card, {10, 10}, "a");
    NumberBox* counter = card->Counter();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->objectName(), "Counter1");
    EXPECT_EQ(counter->y(), 1 + 95 - counter->height() - 3);
    UpDown* upDown = counter->UpDownControl();
    EXPECT_GE(upDown->width(), 8);
    QTest::mouseClick(upDown, Qt::LeftButton, Qt::NoModifier, {upDown->width() / 2, 2});
    EXPECT_EQ(env.T().Boxes[1].CounterValue, 1);
    QWheelEvent up(QPointF(5, 5), counter->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(counter, &up);
    QApplication::sendEvent(counter, &up);
    EXPECT_EQ(env.T().Boxes[1].CounterValue, 3);
    QTest::mouseClick(counter, Qt::LeftButton, Qt::NoModifier, {3, 3});
    QTest::keyClick(counter, Qt::Key_Down);
    EXPECT_EQ(env.T().Boxes[1].CounterValue, 2);
    EXPECT_EQ(env.T().CardInfo[1].FaceDown, 0); // the counter's clicks are not the card's

    // Tap by menu: the counter moves to the top left.
    env.RightClick(card, {10, 10}, "t");
    EXPECT_EQ(card->size(), QSize(95, 74));
    EXPECT_EQ(counter->y(), 1);

    // Duplicate: a second box, upright; Auto Untap unticked keeps it tapped.
    env.RightClick(card, {10, 10}, "d");
    ASSERT_NE(env.W->Card(2), nullptr);
    EXPECT_EQ(env.W->Card(2)->size(), QSize(74, 95));
    EXPECT_EQ(env.W->Card(2)->Counter(), nullptr);
    env.RightClick(card, {10, 10}, "u");
    EXPECT_EQ(env.T().CardInfo[1].AutoUntap, 0);
    QTest::mouseClick(env.W->findChild<QPushButton*>("untapbtn1"), Qt::LeftButton);
    EXPECT_EQ(card->size(), QSize(95, 74));

    // Rename through the input box.
    env.Ui.InputAnswers = {"Elf Lord"};
    env.RightClick(card, {10, 10}, "r");
    EXPECT_EQ(env.T().CardInfo[1].Name, "Elf Lord");
    EXPECT_EQ(card->size(), QSize(74, 95));
}

// The card menu's View Card shows the card in the card view; a press on a
// list row while the view is open shows that row's card.
TEST(PlayTestWindow, ViewCardFromTheTable)
{
    WindowEnv env;
    // The card view shows cards while the current grid holds a file.
    env.State.Slots.DBName[1] = env.Master;
    env.State.CurGrid = 1;
    const int slot = env.PlayAt(2, Up("Grizzly Bears", "1G", "B"), {300, 300});
    env.RightClick(env.W->Card(slot), {5, 5}, "v");
    viewcardform* view = OpenViewCard(env.State);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), "View Card - Grizzly Bears");

    env.Rows(1, Zone::Graveyard) = {Up("Shock", "R", "STH")};
    env.W->SyncLists();
    QListWidget* grave = env.List(1, Zone::Graveyard);
    QTest::mouseClick(grave->viewport(), Qt::LeftButton, Qt::NoModifier, grave->visualItemRect(grave->item(0)).center());
    EXPECT_EQ(view->windowTitle(), "View Card - Shock");
}

// The table with a few cards in play, written as a picture into the build
// folder for a look: upright, tapped, face down, with a counter.
TEST(PlayTestWindow, TablePicture)
{
    WindowEnv env;
    env.Rows(1, Zone::Hand) = {Up("Shock", "R", "STH"), Up("Forest"), Up("Elvish Archers", "1G")};
    env.Rows(1, Zone::Library) = {Down("Llanowar Elves", "G"), Down("Forest")};
    env.Rows(2, Zone::Hand) = {Up("Grizzly Bears", "1G", "B")};
    env.Rows(2, Zone::Graveyard) = {Up("Shock", "R", "STH")};
    env.W->SyncLists();
    const int bears = env.PlayAt(1, Up("Grizzly Bears", "1G", "B"), {230, 220});
    const int elves = env.PlayAt(1, Up("Llanowar Elves", "G"), {330, 220});
    const int forest = env.PlayAt(2, Up("Forest"), {430, 220});
    const int shock = env.PlayAt(2, Up("Shock", "R", "STH"), {540, 220});
    const int hidden = env.PlayAt(1, Up("Elvish Archers", "1G"), {640, 220});
    env.T().TapUntap(elves);
    env.T().AddRemoveCounter(bears);
    env.T().SetCounterValue(bears, 3);
    env.T().FlipCard(hidden);
    env.T().TapUntap(forest);
    env.W->SyncCards();
    QApplication::processEvents();
    Q_UNUSED(shock);

    const QImage shot = env.W->grab().toImage();
    const QString path = QDir(QV_BUILD_DIR).filePath("playtest_table.png");
    ASSERT_TRUE(shot.save(path));
    // The tapped card is drawn sideways on the table.
    CardWidget* w = env.W->Card(elves);
    EXPECT_GT(w->width(), w->height());
    EXPECT_TRUE(env.W->Card(bears)->Counter()->isVisible());
}

// The players' menus act on that player's lists and the window shows the result;
// the list menu shows its random-discard item only over a hand.
TEST(PlayTestWindow, PlayerMenusAndListMenu)
{
    WindowEnv env;
    for (int i = 0; i < 7; ++i)
        env.Rows(2, Zone::Hand) << Up(QStringLiteral("Hand %1").arg(i));
    for (int i = 0; i < 10; ++i)
        env.Rows(2, Zone::Library) << Down(QStringLiteral("Lib %1").arg(i));
    env.W->SyncLists();

    env.W->MenuItem("mnumulligan22")->trigger();
    EXPECT_EQ(env.List(2, Zone::Hand)->count(), 6);
    EXPECT_EQ(env.List(2, Zone::Library)->count(), 11);
    EXPECT_EQ(env.List(1, Zone::Hand)->count(), 0);
    env.W->MenuItem("mnureveal22")->trigger();
    EXPECT_FALSE(zone::IsFaceDown(env.List(2, Zone::Library)->item(0)->text()));
    env.W->MenuItem("mnudiscard22")->trigger();
    EXPECT_EQ(env.List(2, Zone::Graveyard)->count(), 1);
    ASSERT_FALSE(env.Ui.Messages.empty());
    EXPECT_TRUE(env.Ui.Messages.back().Prompt.startsWith("Discarding "));
    env.W->MenuItem("mnushgrave22")->trigger();
    EXPECT_EQ(env.List(2, Zone::Graveyard)->count(), 0);
    EXPECT_TRUE(zone::IsFaceDown(env.List(2, Zone::Library)->item(0)->text()));

    // Visibility of items 31 and 40 while the menu is open.
    bool shownOnHand = false, shownOnLibrary = true;
    auto probe = [&](bool& shown) {
        QTimer::singleShot(0, [&] {
            shown = env.W->MenuItem("mnuListItem40")->isVisible() && env.W->MenuItem("mnuListItem31")->isVisible();
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                QTest::keyClick(menu, Qt::Key_Escape);
        });
    };
    QListWidget* hand = env.List(2, Zone::Hand);
    probe(shownOnHand);
    QTest::mouseClick(hand->viewport(), Qt::RightButton, Qt::NoModifier, hand->visualItemRect(hand->item(0)).center());
    QListWidget* library = env.List(2, Zone::Library);
    probe(shownOnLibrary);
    QTest::mouseClick(library->viewport(), Qt::RightButton, Qt::NoModifier,
                      library->visualItemRect(library->item(0)).center());
    EXPECT_TRUE(shownOnHand);
    EXPECT_FALSE(shownOnLibrary);
    EXPECT_FALSE(env.W->MenuItem("mnuListItem40")->isVisible());
    EXPECT_EQ(env.T().ActiveZone, "Library(2)");
    EXPECT_EQ(env.List(2, Zone::Hand)->count(), 5);
}
