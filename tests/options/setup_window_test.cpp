#include "support/pane_numbers.h"
#include "../mainwin/mainwin_fixture.h"
#include "support/told_files.h"
#include "db/grid_slot.h"
#include "support/modal_answer.h"

#include "analysis/ui/mana_curve_form.h"
#include "app/program_kit.h"
#include "options/ui/setup.h"
#include "playtest/ui/play_test.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

template <typename W>
W* Control(Setup& s, const char* name)
{
    W* w = s.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void Click(Setup& s, const char* button)
{
    if (auto* b = Control<QPushButton>(s, button))
        QTest::mouseClick(b, Qt::LeftButton);
}

std::unique_ptr<Main> Start(AppState& st)
{
    return qvtest::StartTestProgram(st, qvtest::Seed::Nothing).main;
}

} // namespace

// Tools › Options: the grid font of the top grid and the odd-row colour of
// the bottom grid are changed on the Grids page; OK applies them to both
// grids, and the next start of the program finds them again.
TEST(SetupWindow, GridFontAndColourFromTheMenuReachTheGridsAndTheNextStart)
{
    Env env;
    makeMaster(env.st, env.file("master.mdb"), 5);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 0}});
    {
        std::unique_ptr<Main> main = Start(env.st);
        ASSERT_TRUE(main);
        LoadFileTold(env.st, 1, deck);
        QApplication::processEvents();
        ASSERT_EQ(SlotOfGrid(env.st, 1).Path(), deck);
        ASSERT_EQ(SlotOfGrid(env.st, 2).Path(), env.st.AppDir + "master.mdb");
        QAction* cmd = main->MenuItem("mnuSetup");
        ASSERT_NE(cmd, nullptr);
        ASSERT_TRUE(cmd->isEnabled());

        env.ui.FontAnswers.push_back(FontChoice{"Liberation Serif", 12});
        env.ui.ColorAnswers.push_back(0x3366CC);
        qvtest::ModalAnswer<::Setup> answer(
            [&](::Setup& s) {
                EXPECT_EQ(s.Tabs()->currentIndex(), int(PlayTestPage)); // opens on the Play Test page
                s.Tabs()->setCurrentIndex(GridsPage);
                EXPECT_EQ(Control<QLabel>(s, "GridColorLabel0")->text(), "Even Row Sample (top grid)");
                Click(s, "GridFontButton1");
                EXPECT_EQ(Control<QPushButton>(s, "GridFontButton1")->text(),
                          "Top Grid Font: \nLiberation Serif  12 pt.");
                auto* combo = Control<QComboBox>(s, "GridColorCombo");
                combo->setCurrentText("Bottom Grid Odd Row");
                EXPECT_EQ(Control<QLabel>(s, "GridColorLabel1")->text(), "Odd Row Sample (bottom grid)");
                Click(s, "GridColorBtn1"); // "Background"
                EXPECT_EQ(env.ui.LastColorInitial, 10526880); // the grey it had
                Click(s, "OK_Button");
            });
        cmd->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(answer.answered());

        EXPECT_EQ(env.st.Settings.GridFontName[1], "Liberation Serif");
        EXPECT_EQ(env.st.Settings.GridFontSize[1], 12);
        EXPECT_EQ(env.st.Settings.BackColorOdd[2], 0x3366CC);
        EXPECT_EQ(PaneOfGrid(*main, 1).Grid()->GridFont().family(), "Liberation Serif");
        EXPECT_EQ(PaneOfGrid(*main, 1).Grid()->GridFont().pointSize(), 12);
        EXPECT_EQ(PaneOfGrid(*main, 2).Grid()->GridFont().pointSize(), 8);
        EXPECT_EQ(PaneOfGrid(*main, 2).Grid()->BackColorOdd(), 0x3366CC);
        EXPECT_EQ(PaneOfGrid(*main, 1).Grid()->BackColorOdd(), 10526880);
        // Both grids still show their files' rows under the rebuilt columns.
        EXPECT_EQ(PaneOfGrid(*main, 1).Grid()->Rows(), 1);
        EXPECT_EQ(PaneOfGrid(*main, 2).Grid()->Rows(), 5);
        EXPECT_GE(PaneOfGrid(*main, 2).Grid()->ColumnIndexOf("Name"), 0);
        main->close();
    }

    AppState next;
    next.AppDir = env.st.AppDir;
    next.Ui = &env.ui;
    std::unique_ptr<Main> main = Start(next);
    ASSERT_TRUE(main);
    EXPECT_EQ(next.Settings.GridFontName[1], "Liberation Serif");
    EXPECT_EQ(next.Settings.BackColorOdd[2], 0x3366CC);
    EXPECT_EQ(PaneOfGrid(*main, 1).Grid()->GridFont().family(), "Liberation Serif");
    EXPECT_EQ(PaneOfGrid(*main, 2).Grid()->BackColorOdd(), 0x3366CC);
    main->close();
}

// Cancel drops every edit, the trade-list sort included; OK with nothing
// changed closes and loads nothing and shows no message.
TEST(SetupWindow, CancelDropsEditsAndAnUnchangedOkChangesNothing)
{
    Env env;
    Window w(env);
    const SettingsType before = env.st.Settings;
    qvtest::ModalAnswer<::Setup> answer(
        [&](::Setup& s) {
            s.Tabs()->setCurrentIndex(GeneralPage);
            QTest::mouseClick(Control<QCheckBox>(s, "SoundBox"), Qt::LeftButton);
            Control<QLineEdit>(s, "PicturePath")->setText("/elsewhere/");
            s.Model().SetupTradeListSortOrder = "[Value]";
            Click(s, "Cancel_Button");
        });
    ShowSetup(env.st, w.main.get(), PlayTestPage, w.main.get());
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(env.st.Settings.Sound, before.Sound);
    EXPECT_EQ(env.st.Settings.PicturePath, before.PicturePath);

    qvtest::ModalAnswer<::Setup> ok([&](::Setup& s) { Click(s, "OK_Button"); });
    EXPECT_TRUE(ShowSetup(env.st, w.main.get(), PlayTestPage, w.main.get()));
    EXPECT_TRUE(ok.answered());
    EXPECT_TRUE(env.prompts().empty());
    EXPECT_EQ(env.st.Settings.PicturePath, before.PicturePath);
}

// The Database page: OK names a box's missing file, says "Loading New
// Database(s)" and loads the top grid's new file; emptying the box closes it
// after its notice.
TEST(SetupWindow, ChangedDatabaseBoxesAreToldAndLoaded)
{
    Env env;
    Window w(env);
    const QString deck = makeDeck(env.st, env.file("deck.mdb"), {{"Alpha", "AB", 2, 0}});
    const QString missing = env.file("missing.mdb");
    auto setBoxes = [&](const QString& top, const QString& bottom) {
        return qvtest::ModalAnswer<::Setup>([top, bottom](::Setup& s) {
            s.Tabs()->setCurrentIndex(DatabasePage);
            Control<QLineEdit>(s, "SetupDBName1")->setText(top);
            Control<QLineEdit>(s, "SetupDBName2")->setText(bottom);
            Click(s, "OK_Button");
        });
    };
    {
        auto answer = setBoxes(deck, missing);
        ShowSetup(env.st, w.main.get(), PlayTestPage, w.main.get());
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_EQ(SlotOfGrid(env.st, 1).Path(), deck);
    EXPECT_EQ(SlotOfGrid(env.st, 2).Path(), "");
    EXPECT_EQ(env.prompts(), (std::vector<QString>{"File " + missing + " does not exist", "Loading New Database(s)"}));
    env.ui.Messages.clear();
    {
        auto answer = setBoxes(QString(), QString());
        ShowSetup(env.st, w.main.get(), PlayTestPage, w.main.get());
        ASSERT_TRUE(answer.answered());
    }
    EXPECT_EQ(SlotOfGrid(env.st, 1).Path(), "");
    EXPECT_EQ(env.prompts(), std::vector<QString>{"Closing Database: " + deck});
}

// A casting-cost box that holds no number keeps the dialog open on its page
// and applies nothing; the Print Format page shows a refused width again.
TEST(SetupWindow, PagesAreCheckedBeforeAnythingIsApplied)
{
    Env env;
    Window w(env);
    qvtest::ModalAnswer<::Setup> answer(
        [&](::Setup& s) {
            s.Tabs()->setCurrentIndex(PrintFormatPage);
            auto* kind = Control<QComboBox>(s, "PFCombo");
            EXPECT_EQ(Control<QPushButton>(s, "PrintFontButton")->text(), "Font Settings...");
            kind->setCurrentIndex(1); // Inventory
            auto* grid = Control<QTableWidget>(s, "WidthGrid");
            EXPECT_EQ(grid->rowCount(), 17);
            EXPECT_EQ(Control<QLineEdit>(s, "NumColumns")->text(), "2");
            const QString old = grid->item(0, 1)->text();
            grid->item(0, 1)->setText("80");
            EXPECT_EQ(grid->item(0, 1)->text(), old); // refused: the stored value again
            grid->item(0, 1)->setText("79");
            EXPECT_EQ(s.Model().SetupPrintFormats.AsciiTabStop[2][0], 79);

            s.Tabs()->setCurrentIndex(GeneralPage);
            QTest::mouseClick(Control<QCheckBox>(s, "SoundBox"), Qt::LeftButton);
            s.Tabs()->setCurrentIndex(StatisticsPage);
            auto* cost = Control<QLineEdit>(s, "CastingCost0");
            cost->clear();
            QTest::keyClicks(cost, "x");
            Click(s, "OK_Button");
            EXPECT_TRUE(s.isVisible());
            EXPECT_EQ(s.Tabs()->currentIndex(), int(StatisticsPage));
            Click(s, "Cancel_Button");
        });
    ShowSetup(env.st, w.main.get(), PlayTestPage, w.main.get());
    ASSERT_TRUE(answer.answered());
    const auto prompts = env.prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "Invalid Data Entered");
    EXPECT_TRUE(prompts[1].startsWith("Setup Error\r")) << prompts[1].toStdString();
    EXPECT_EQ(env.st.Settings.Sound, 1); // nothing was applied
    EXPECT_NE(env.st.PrintFormats.AsciiTabStop[2][0], 79);
}

// The user-editions page through its own controls: a new edition typed in
// is added after the configuration's editions by OK.
TEST(SetupWindow, UserEditionTypedInIsAddedByOk)
{
    Env env;
    Window w(env);
    qvtest::ModalAnswer<::Setup> answer(
        [&](::Setup& s) {
            s.Tabs()->setCurrentIndex(EditionsPage);
            auto* list = Control<QListWidget>(s, "EditionsList");
            EXPECT_EQ(list->count(), 1);
            QTest::keyClicks(Control<QLineEdit>(s, "EditionNameBox"), "My Set");
            QTest::keyClicks(Control<QLineEdit>(s, "EditionAbbrBox"), "MY");
            EXPECT_EQ(list->item(0)->text(), "My Set\tMY");
            Click(s, "EditionAddBtn");
            EXPECT_EQ(list->count(), 2);
            EXPECT_EQ(list->currentRow(), 0);
            QTest::keyClicks(Control<QLineEdit>(s, "EditionNameBox"), "First");
            QTest::keyClicks(Control<QLineEdit>(s, "EditionAbbrBox"), "F1");
            Click(s, "OK_Button");
        });
    const int configured = env.st.EditionCount;
    ShowSetup(env.st, w.main.get(), PlayTestPage, w.main.get());
    ASSERT_TRUE(answer.answered());
    ASSERT_EQ(env.st.EditionCount, configured + 2);
    EXPECT_EQ(env.st.EditionDefs[size_t(configured)].Abbr, "F1");
    EXPECT_EQ(env.st.EditionDefs[size_t(configured) + 1].Name, "My Set");
    EXPECT_EQ(env.st.EditionDefs[size_t(configured) + 1].UserEdition, -1);
}

// The playtest window's Options: the dialog opens on the Play Test page,
// a new player name and table colour are applied to the open table on OK.
TEST(SetupWindow, PlaytestOptionsRoundTripFromThePlaytestWindow)
{
    Env env;
    makeMaster(env.st, env.file("master.mdb"), 5);
    std::unique_ptr<Main> main = Start(env.st);
    ASSERT_TRUE(main);
    QAction* open = main->MenuItem("mnuPlayTest");
    ASSERT_NE(open, nullptr);
    open->trigger();
    QApplication::processEvents();
    auto* table = main->findChild<PlayTest*>();
    ASSERT_NE(table, nullptr);
    QAction* options = table->MenuItem("mnuSetup");
    ASSERT_TRUE(options->isEnabled());

    // An open sideboard editor is let go by the Options command.
    table->MenuItem("mnuSideboard")->trigger();
    QApplication::processEvents();
    ASSERT_NE(table->SideboardEditor(), nullptr);

    env.ui.ColorAnswers.push_back(0x00FF00);
    qvtest::ModalAnswer<::Setup> answer(
        [&](::Setup& s) {
            EXPECT_EQ(table->Table().SelectedSlot, 666);
            EXPECT_EQ(s.Tabs()->currentIndex(), int(PlayTestPage));
            EXPECT_EQ(s.parentWidget(), main.get());
            auto* name = Control<QLineEdit>(s, "pt_p1name");
            EXPECT_EQ(name->text(), "Player 1");
            name->selectAll();
            QTest::keyClicks(name, "Alice");
            Click(s, "pt_bgcolor");
            Control<QComboBox>(s, "pt_cardsize")->setCurrentIndex(2);
            Click(s, "OK_Button");
        });
    options->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(table->Table().SelectedSlot, 0);
    EXPECT_EQ(table->SideboardEditor(), nullptr);
    EXPECT_EQ(table->Table().SideboardLoaded, 0);
    EXPECT_EQ(env.st.Settings.Playtest.Player1Name, "Alice          ");
    EXPECT_EQ(env.st.Settings.Playtest.BackgroundColor, 0x00FF00);
    EXPECT_EQ(env.st.Settings.Playtest.CardSize, 2);
    auto* frame = table->findChild<QGroupBox*>("PLAYER1");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "Alice");
    table->close();
    main->close();
}

// An open mana-curve chart follows the "always on top" switch at once.
TEST(SetupWindow, ManaCurveOnTopReachesTheOpenChart)
{
    Env env;
    makeMaster(env.st, env.file("master.mdb"), 5);
    std::unique_ptr<Main> main = Start(env.st);
    ASSERT_TRUE(main);
    frmManaCurve* chart = ShowManaCurveWindow(env.st, SlotOfGrid(env.st, 1), main.get());
    ASSERT_NE(chart, nullptr);
    const bool before = chart->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    EXPECT_EQ(before, env.st.Settings.ManaCurveOnTop != 0);

    qvtest::ModalAnswer<::Setup> answer([&](::Setup& s) {
        Control<QCheckBox>(s, "chkmanawindow")->click();
        Click(s, "OK_Button");
    });
    main->MenuItem("mnuSetup")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(env.st.Settings.ManaCurveOnTop != 0, !before);
    EXPECT_EQ(chart->windowFlags().testFlag(Qt::WindowStaysOnTopHint), !before);
    EXPECT_TRUE(chart->isVisible());
    chart->close();
    main->close();
}

// Options that rebuild both grids' columns leave the active grid the user
// chose as the one the windows that follow the grid show: with the top grid
// active and its mana curve open, OK on a changed grid font and then a row
// change in the top grid draw the top deck's curve, not the bottom one's.
TEST(SetupWindow, RebuiltGridsLeaveTheChartOnTheActiveGrid)
{
    Env env;
    makeMaster(env.st, env.file("master.mdb"), 5);
    auto deck = [&](const QString& name, const std::vector<qvtest::CardValues>& rows) {
        qvtest::CardFileBuilder b(env.file(name));
        b.Create([&](const QString& p) { CreateDeckDB(p, NoQuestions()); })
            .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Sideboard", 0}, {"Edition", "AB"}});
        for (const qvtest::CardValues& r : rows)
            b.Row(r);
        return b.Build();
    };
    // Top: 2 + 1 copies of cost 1 (bucket "0-1"); bottom: 3 copies of cost 5 (bucket "5").
    const QString top = deck("top.mdb", {{{"Qty", 2}, {"Name", "Alpha"}, {"Cost", "R"}},
                                         {{"Qty", 1}, {"Name", "Bravo"}, {"Cost", "G"}}});
    const QString bottom = deck("bottom.mdb", {{{"Qty", 3}, {"Name", "Ant"}, {"Cost", "3GG"}}});
    std::unique_ptr<Main> main = Start(env.st);
    ASSERT_TRUE(main);
    LoadFileTold(env.st, 2, bottom);
    LoadFileTold(env.st, 1, top);
    QApplication::processEvents();
    ASSERT_EQ(&main->ActivePane(), &PaneOfGrid(*main, 1));

    QAction* curve = PaneOfGrid(*main, 1).Button("ManaCurve");
    ASSERT_NE(curve, nullptr);
    QTest::mouseClick(PaneOfGrid(*main, 1).Toolbar()->widgetForAction(curve), Qt::LeftButton);
    QApplication::processEvents();
    frmManaCurve* chart = OpenManaCurveWindow(env.st);
    ASSERT_NE(chart, nullptr);
    const CurveCounts topCurve{3, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(chart->CurveCountsShown(), topCurve);

    env.ui.FontAnswers.push_back(FontChoice{"Liberation Serif", 12});
    qvtest::ModalAnswer<::Setup> answer([&](::Setup& s) {
        s.Tabs()->setCurrentIndex(GridsPage);
        Click(s, "GridFontButton1");
        Click(s, "OK_Button");
    });
    main->MenuItem("mnuSetup")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(answer.answered());
    ASSERT_EQ(PaneOfGrid(*main, 1).Grid()->GridFont().pointSize(), 12);
    EXPECT_EQ(&main->ActivePane(), &PaneOfGrid(*main, 1));

    // The user moves down a row in the top grid.
    DataGrid* g = PaneOfGrid(*main, 1).Grid();
    g->SetCurrentBookmark(g->RowBookmark(1));
    QApplication::processEvents();
    EXPECT_EQ(&main->ActivePane(), &PaneOfGrid(*main, 1));
    EXPECT_EQ(chart->CurveCountsShown(), topCurve);
    chart->close();
    main->close();
}
