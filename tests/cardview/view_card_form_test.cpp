#include "cardview/ui/view_card_form.h"
#include "cardview_fixture.h"
#include "support/told_files.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

QString LabelText(QWidget* w, const char* name)
{
    auto* l = w->findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<missing>");
}

QString BoxText(QWidget* w, const char* name)
{
    auto* t = w->findChild<QTextEdit*>(name);
    return t ? t->toPlainText() : QStringLiteral("<missing>");
}

} // namespace

// A card of a small master shown from a grid row, as the grid's double click
// asks for it: name, text, rulings and foreign names, found by control name.
TEST(ViewCardForm, ShowsTheGridCard)
{
    CardViewEnv env;
    env.AddReferenceDatabases();
    env.AddDeckRow({{"Name", "Lightning Bolt"}, {"Edition", "AL"}});
    env.AddDeckRow({{"Name", "Homebrew Dragon"}, {"Edition", "XX"}, {"Text", "Flying"}, {"Color", "R"}});
    env.ShowDeck("Lightning Bolt");
    env.State.Settings.ViewCardTab = 2;

    viewcardform* w = ShowViewCard(env.State, env.DeckGrid());
    ASSERT_NE(w, nullptr);
    EXPECT_NE(OpenViewCard(env.State), nullptr);
    EXPECT_EQ(w->objectName(), "viewcardform");
    EXPECT_EQ(w->windowTitle(), "View Card - Lightning Bolt");
    EXPECT_EQ(LabelText(w, "namelabel"), "Lightning Bolt");
    EXPECT_TRUE(BoxText(w, "cardtext").contains("Deals 3 damage to any target."));
    EXPECT_TRUE(BoxText(w, "textRTb").contains("Deals 3 damage to any target."));
    EXPECT_EQ(BoxText(w, "Rulings"), "Bolt ruling.");
    EXPECT_EQ(LabelText(w, "langtext0"), "Lightning Bolt");
    EXPECT_EQ(LabelText(w, "langtext1"), "Blitzschlag");
    EXPECT_EQ(LabelText(w, "LangCaption8"), "Chinese:");
    EXPECT_EQ(LabelText(w, "ArtistLabel"), "Illus.  C & D");
    EXPECT_EQ(LabelText(w, "TypeLabel"), "Instant");
    EXPECT_FALSE(w->findChild<QLabel*>("cardbgimage")->pixmap().isNull()); // the red frame
    EXPECT_EQ(w->findChild<QTabWidget*>("vsIndexTab1")->currentIndex(), 2);
    EXPECT_TRUE(w->findChild<QLabel*>("notelabel")->isHidden());

    // The next row: not in the master list; nothing of the bolt stays.
    env.GridRs->FindFirst("[Name] = ?", {"Homebrew Dragon"});
    RefreshViewCard(env.State);
    EXPECT_EQ(w->windowTitle(), "View Card - Homebrew Dragon");
    EXPECT_EQ(LabelText(w, "namelabel"), "Homebrew Dragon");
    EXPECT_EQ(BoxText(w, "cardtext").trimmed(), "Flying");
    EXPECT_EQ(BoxText(w, "Rulings"), " (none)");
    EXPECT_EQ(LabelText(w, "langtext1"), "");
    EXPECT_EQ(LabelText(w, "ArtistLabel"), "Illus.  ");
    EXPECT_FALSE(w->findChild<QLabel*>("notelabel")->isHidden());

    // An empty request leaves the window as it is.
    RefreshViewCard(env.State, ViewCardRequest::PlayTest(""));
    EXPECT_EQ(LabelText(w, "namelabel"), "Homebrew Dragon");

    // A picture file that is no picture is told with the stage; the rest is shown.
    const QString pics = env.State.AppDir + "pics/";
    QDir().mkpath(pics);
    env.State.Settings.PicturePath = pics;
    qvtest::writeFile(pics + "broken.jpg", "not a picture");
    {
        DatabasePtr db = OpenDatabase(env.Master);
        db->Execute("UPDATE Cards SET Picture = ? WHERE Name = ? AND Edition = ?", {"broken.jpg", "Shock", "TE"});
        db->Close();
    }
    RefreshViewCard(env.State, ViewCardRequest::PlayTest("Shock\t|TE"));
    ASSERT_EQ(env.Ui.Messages.size(), 1u);
    EXPECT_TRUE(env.Ui.Messages[0].Prompt.startsWith("Database lookup error 481\r"));
    EXPECT_TRUE(env.Ui.Messages[0].Prompt.endsWith("During \"Loading Picture Tab\""));
    EXPECT_EQ(env.Ui.Messages[0].Style, 16);
    EXPECT_EQ(LabelText(w, "namelabel"), "Shock");
    env.Ui.Messages.clear();

    // Closing remembers the tab and clears the flag.
    w->findChild<QTabWidget*>("vsIndexTab1")->setCurrentIndex(3);
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(OpenViewCard(env.State), nullptr);
    EXPECT_EQ(env.State.Settings.ViewCardTab, 3);
    EXPECT_EQ(OpenViewCard(env.State), nullptr);
    EXPECT_TRUE(env.Ui.Messages.empty());
}

TEST(ViewCardForm, RefusedWithoutMasterList)
{
    DbTestEnv env;
    CreateDeckDB(env.file("deck.mdb"), NoQuestions());
    LoadFileTold(env.State, 1, env.file("deck.mdb"));
    EXPECT_EQ(ShowViewCard(env.State, ViewCardRequest::Grid(SlotOfGrid(env.State, 1))), nullptr);
    EXPECT_EQ(OpenViewCard(env.State), nullptr);
    ASSERT_EQ(env.Ui.Messages.size(), 1u);
    EXPECT_EQ(env.Ui.Messages[0].Prompt, "There is no Master Database defined.\rYou must load a Master Database first.");
    EXPECT_EQ(env.Ui.Messages[0].Style, 64);
    EXPECT_EQ(OpenViewCard(env.State), nullptr);
}

TEST(ViewCardForm, SizeRulesAndTopmost)
{
    CardViewEnv env;
    env.ShowDeck();
    env.State.Settings.ResizePictures = 1;
    env.State.Settings.ViewCardOnTop = 1;
    viewcardform* w = ShowViewCard(env.State, env.DeckGrid());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    w->resize(100, 100);
    QApplication::processEvents();
    EXPECT_GE(w->width(), 200);
    EXPECT_GE(w->height(), 270);
    w->resize(400, 400);
    QApplication::processEvents();
    EXPECT_NEAR(double(w->height()) / w->width(), CardAspect, 0.05);
    w->SetOnTop(false);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    UnloadViewCard(env.State);
    QApplication::processEvents();
    EXPECT_EQ(OpenViewCard(env.State), nullptr);
}

// A card text longer than its box shows from its first line when its tab
// comes into sight, also when the window opened on another tab (the text
// was laid out while its page was hidden).
TEST(ViewCardForm, TextsShowFromTheirStartWhenTheirTabComesIntoSight)
{
    CardViewEnv env;
    QString text;
    for (int i = 0; i < 14; ++i)
        text += QStringLiteral("When it comes into play, each player draws a card and discards a card.\r\n");
    env.AddDeckRow({{"Name", "Homebrew Dragon"}, {"Edition", "XX"}, {"Text", text}, {"Color", "R"}});
    env.ShowDeck("Homebrew Dragon");
    env.State.Settings.ViewCardTab = 0; // the Language tab
    viewcardform* w = ShowViewCard(env.State, env.DeckGrid());
    ASSERT_NE(w, nullptr);
    w->show();
    QApplication::processEvents();
    auto* tabs = w->findChild<QTabWidget*>("vsIndexTab1");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->currentIndex(), 0);
    for (auto [tab, box] : {std::pair{1, "cardtext"}, std::pair{3, "textRTb"}}) {
        tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        auto* shown = w->findChild<QTextEdit*>(box);
        ASSERT_NE(shown, nullptr) << box;
        ASSERT_GT(shown->verticalScrollBar()->maximum(), 0) << box << ": the text fits its box";
        EXPECT_EQ(shown->verticalScrollBar()->value(), 0) << box;
    }
    UnloadViewCard(env.State);
    QApplication::processEvents();
}
