#include "cardview/ui/card_view_wiring.h"
#include "app/first_start.h"
#include "cardview/ui/view_card_form.h"
#include "db/reference_databases.h"
#include "mainwin/mainwin_fixture.h"

#include <QAction>
#include <QTabWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

QString LabelText(QWidget* w, const char* name)
{
    auto* l = w->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<missing>");
}

} // namespace

// A double click on a deck row in the main window shows that card from the
// master list; moving to another row shows that one.
TEST(CardViewWiring, GridDoubleClickShowsTheCard)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectCardViewWindows(*w.main);

    const QString master = env.file("master.mdb");
    CreateMasterDB(env.st, master);
    {
        DatabasePtr db = OpenDatabase(master);
        db->Execute("INSERT INTO Cards (Name, Edition, Color, Type, Text, Artist, [Value], Mana, Seq, PrintFormat) "
                    "VALUES ('Shock', 'TE', 'R', 'Instant', 'Shock deals 2 damage.', 'Tempest artist', 0, 0, 1, 'NF')");
        db->Execute("INSERT INTO Cards (Name, Edition, Color, Type, Text, [Value], Mana, Seq, PrintFormat) "
                    "VALUES ('Giant Growth', 'A', 'G', 'Instant', 'Target creature gets +3/+3.', 0, 0, 2, 'NF')");
        db->Close();
    }
    w.load(3, master);
    w.load(1, mwtest::makeDeck(env.st, env.file("deck.mdb"), {{"Shock", "TP", 2}, {"Giant Growth", "AL", 1}}));
    env.ui.Messages.clear();

    w.current(1, 0, "Name");
    w.click(1, 1, 0, "Name");
    emit w.grid(1)->DblClick();
    QApplication::processEvents();
    viewcardform* view = OpenViewCard(env.st);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(env.st.ViewCardOpen, -1);
    EXPECT_EQ(view->windowTitle(), "View Card - Shock");
    EXPECT_EQ(LabelText(view, "namelabel"), "Shock");
    EXPECT_TRUE(view->findChild<QTextEdit*>("textRTb")->toPlainText().contains("Edition: TE")); // "TP" read as "TE"
    EXPECT_TRUE(view->findChild<QTextEdit*>("cardtext")->toPlainText().contains("Shock deals 2 damage."));

    // Another row of the open view's grid: the view follows.
    w.current(1, 1, "Name");
    EXPECT_EQ(view->windowTitle(), "View Card - Giant Growth");
    EXPECT_TRUE(view->findChild<QTextEdit*>("cardtext")->toPlainText().contains("+3/+3"));

    // A playtest card stays the view's request through refreshes, until a row
    // change of the grid asks for the grid's card again.
    RefreshViewCard(env.st, ViewCardRequest::PlayTest("Shock\t|TE"));
    EXPECT_EQ(view->windowTitle(), "View Card - Shock");
    RefreshViewCard(env.st);
    EXPECT_EQ(view->windowTitle(), "View Card - Shock");
    w.current(1, 0, "Name");
    w.current(1, 1, "Name");
    EXPECT_EQ(view->windowTitle(), "View Card - Giant Growth");

    // Card Info from the View menu shows the active grid's card.
    view->close();
    QApplication::processEvents();
    EXPECT_EQ(env.st.ViewCardOpen, 0);
    env.st.ActiveGrid = 1;
    w.main->MenuItem("mnuViewCard")->trigger();
    QApplication::processEvents();
    view = OpenViewCard(env.st);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LabelText(view, "namelabel"), "Giant Growth");
    EXPECT_TRUE(env.ui.Messages.empty());
    w.main->close();
}

// The shipped sample, copied as at a first start: a double click on a card of
// the master list shows its name, text and rulings; making the other grid the
// active one shows that grid's card.
TEST(CardViewWiring, SampleMasterListShowsNameTextAndRulings)
{
    mwtest::Env env;
    RunFirstStart(env.st);
    ASSERT_TRUE(env.st.StartupMessages.isEmpty());
    mwtest::Window w(env);
    ConnectCardViewWindows(*w.main);
    OpenRulingsDB(env.st);
    OpenLanguageDB(env.st);
    const QString master = env.st.AppDir + "master.mdb";
    w.load(3, master);
    w.load(1, master);
    w.load(2, mwtest::makeDeck(env.st, env.file("deck.mdb"), {{"Lightning Bolt", "RV", 4}}));
    env.ui.Messages.clear();

    RecordsetPtr rs = w.main->CardData(1)->Recordset();
    rs->FindFirst("[Name] = 'Balance' AND [Edition] = 'A'");
    ASSERT_FALSE(rs->NoMatch());
    const int row = rs->AbsolutePosition();
    w.main->ActivateGrid(1);
    w.current(1, row, "Name");
    w.click(1, 1, row, "Name"); // the double click acts after a left-button press
    emit w.grid(1)->DblClick();
    QApplication::processEvents();

    viewcardform* view = OpenViewCard(env.st);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(LabelText(view, "namelabel"), "Balance");
    EXPECT_TRUE(view->findChild<QTextEdit*>("cardtext")->toPlainText().contains("sacrifices lands"));
    EXPECT_TRUE(view->findChild<QTextEdit*>("Rulings")->toPlainText().contains("Lands are evened out first"));

    w.current(2, 0, "Name");
    w.grid(2)->View()->setFocus(); // as a click on the bottom grid does
    w.main->ActivateGrid(2);
    QApplication::processEvents();
    EXPECT_EQ(LabelText(view, "namelabel"), "Lightning Bolt");
    EXPECT_TRUE(view->findChild<QTextEdit*>("cardtext")->toPlainText().contains("3 damage"));
    EXPECT_TRUE(env.ui.Messages.empty());
    w.main->close();
}
