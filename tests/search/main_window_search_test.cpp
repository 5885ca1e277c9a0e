// The search windows reached from the main window: its search boxes, the
// Filter, Find and FindNext toolbar buttons and the Query menu.
#include "mainwin/mainwin_fixture.h"
#include "search/ui/filters_form.h"
#include "search/ui/sql_form.h"
#include "search_window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const std::vector<mwtest::Row> kRows{
    {"Dark Ritual", "MI", 3}, {"Goblin King", "IA", 1}, {"Goblin Raider", "MI", 2},
    {"Llanowar Elves", "IA", 4}, {"Serra Angel", "IA", 2},
};

QString currentName(DataGrid* g)
{
    return g->Column(g->ColumnIndexOf(QStringLiteral("Name"))).Text();
}

struct Loaded {
    mwtest::Env env;
    std::unique_ptr<mwtest::Window> w;
    Loaded()
    {
        w = std::make_unique<mwtest::Window>(env);
        env.st.Settings.SearchNameOnly = 1;
        env.st.Settings.UpdateCardCount = 1;
        env.st.Paths.SortOrder[Inventory] = QStringLiteral("[Name]");
        w->load(1, mwtest::makeInventory(env.st, env.file("inv.mdb"), kRows));
    }
    Main& main() { return *w->main; }
};

} // namespace

TEST(MainWindowSearch, TypingInTheSearchBoxMovesTheGrid)
{
    Loaded t;
    DataGrid* g = t.main().Grid(1);
    ASSERT_EQ(g->Rows(), 5);
    QTest::keyClicks(t.main().DBSearch(1), "lla");
    EXPECT_EQ(currentName(g), "Llanowar Elves");
    QTest::keyClick(t.main().DBSearch(1), Qt::Key_Up);
    EXPECT_EQ(currentName(g), "Goblin Raider");
    EXPECT_TRUE(t.env.ui.Messages.empty());
}

TEST(MainWindowSearch, FindAndFindNextButtons)
{
    Loaded t;
    t.env.st.Settings.SelectOnFind = 0;
    DataGrid* g = t.main().Grid(1);
    QAction* find = t.main().ToolbarButton(1, QStringLiteral("Find"));
    ASSERT_TRUE(find);
    searchtest::withModal(
        [](QWidget* w) {
            w->findChild<QComboBox*>(QStringLiteral("SearchBox0"))->setEditText(QStringLiteral("goblin"));
            w->findChild<QPushButton*>(QStringLiteral("OK_Button"))->click();
        },
        [&] { find->trigger(); });
    EXPECT_TRUE(find->isChecked());
    EXPECT_EQ(currentName(g), "Goblin King");
    t.main().ActivateGrid(1);
    t.main().MenuItem(QStringLiteral("mnuEditItem9"))->trigger(); // Edit, Find (F3) continues it too
    EXPECT_EQ(currentName(g), "Goblin Raider");
    t.main().ToolbarButton(1, QStringLiteral("FindNext"))->trigger();
    ASSERT_FALSE(t.env.ui.Messages.empty());
    EXPECT_EQ(t.env.ui.Messages.back().Prompt, "No more matching records");

    // Raising the button drops the find.
    find->trigger();
    EXPECT_FALSE(find->isChecked());
    EXPECT_TRUE(t.env.st.FindCriteria.isEmpty());
}

TEST(MainWindowSearch, FilterButtonAndQueryMenu)
{
    Loaded t;
    DataGrid* g = t.main().Grid(1);
    t.main().ToolbarButton(1, QStringLiteral("Filter"))->trigger();
    FiltersForm* f = FiltersForm::OpenInstance(t.env.st);
    ASSERT_TRUE(f);
    f->findChild<QCheckBox*>(QStringLiteral("QtyBox0"))->setChecked(true);
    f->findChild<QLineEdit*>(QStringLiteral("QtyText0"))->setText(QStringLiteral("2"));
    f->findChild<QPushButton*>(QStringLiteral("OK_Button"))->click();
    QApplication::processEvents();
    EXPECT_EQ(g->Rows(), 2);
    EXPECT_EQ(t.env.st.Slots.GridCardCount[1], 7);

    t.env.st.Settings.QueryCount = 1;
    t.env.st.QueryName[0] = QStringLiteral("Iceland");
    t.env.st.QueryText[0] = QStringLiteral("SELECT * FROM Cards WHERE Edition = 'IA' ORDER BY Name");
    t.main().SetQueryMenu();
    QAction* item = t.main().MenuItem(QStringLiteral("mnuSQL0"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    QApplication::processEvents();
    EXPECT_EQ(g->Rows(), 3);
    EXPECT_EQ(t.env.st.Paths.SelectFilter[Inventory], "WHERE Edition = 'IA' ");

    t.main().MenuItem(QStringLiteral("mnuSQLEdit"))->trigger();
    QApplication::processEvents();
    SQLForm* editor = t.main().findChild<SQLForm*>(QStringLiteral("SQLForm"));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->EntryName(0), "Iceland");
    editor->findChild<QPushButton*>(QStringLiteral("Cancel_Button"))->click();
}
