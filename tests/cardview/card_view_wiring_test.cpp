#include "cardview/ui/card_view_wiring.h"
#include "cardview/ui/view_card_form.h"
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
