// The search windows on two real grids: search box, filter dialog, Find
// dialog with FindNext, saved query editor and Query menu.
#include "db/database_kind.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "platform/text/vb.h"
#include "search/filter_grammar.h"
#include "search/ui/filters_form.h"
#include "search/ui/find_form.h"
#include "search/ui/grid_search.h"
#include "search/ui/query_menu.h"
#include "search/ui/sql_form.h"
#include "search_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace searchtest;

namespace {

template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

int sumQty(const QStringList& names)
{
    int n = 0;
    for (const Card& c : fixtureCards())
        if (names.contains(QString::fromUtf8(c.name)))
            n += c.qty;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// Search box

TEST(SearchBox, TypingMovesTheGridToTheFirstMatchingRow)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    env.st.Settings.SearchNameOnly = 1;
    QLineEdit* box = env.main->searchBoxes[1];
    DataGrid* g = env.main->grid(1);
    ASSERT_EQ(g->Rows(), 9);

    QTest::keyClicks(box, "gob");
    EXPECT_EQ(env.main->currentName(1), "Goblin King");
    EXPECT_EQ(env.main->selectedNames(1), QStringList{"Goblin King"});
    QTest::keyClicks(box, "lin r");
    EXPECT_EQ(env.main->currentName(1), "Goblin Raider");

    // A prefix that matches nothing leaves the grid where it was, the
    // selection reduced to that row.
    QTest::keyClicks(box, "zz");
    EXPECT_EQ(env.main->currentName(1), "Goblin Raider");
    EXPECT_EQ(env.main->selectedNames(1), QStringList{"Goblin Raider"});

    // "*" in the text is a literal character, not a wildcard.
    box->clear();
    QTest::keyClicks(box, "mox*");
    EXPECT_EQ(env.main->currentName(1), "Mox*Star");

    // The cursor keys move the grid; a double quote and "[" are refused.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(env.main->currentName(1), "Moxie");
    QTest::keyClicks(box, "\"[");
    EXPECT_EQ(box->text(), "mox*");
    QTest::keyClick(box, Qt::Key_Home);
    EXPECT_EQ(env.main->currentName(1), "Dark Ritual");
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(env.main->currentName(1), "Shivan Dragon");

    // Emptying the box goes to the first row.
    QTest::keyClick(box, Qt::Key_Backspace);
    box->clear();
    EXPECT_EQ(env.main->currentName(1), "Dark Ritual");
    EXPECT_TRUE(env.ui.Messages.empty()) << env.prompts().join("|").toStdString();
}

TEST(SearchBox, SearchOnEnterOnlyAndTheLeftmostColumn)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    QLineEdit* box = env.main->searchBoxes[1];
    env.st.Settings.SearchNameOnly = 1;
    env.st.Settings.SearchOnEnterOnly = -1;
    QTest::keyClicks(box, "ser");
    EXPECT_EQ(env.main->currentName(1), "Dark Ritual");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(env.main->currentName(1), "Serra Angel");

    // With another column moved to the left, that column is searched.
    env.st.Settings.SearchOnEnterOnly = 0;
    env.st.Settings.SearchNameOnly = 0;
    DataGrid* g = env.main->grid(1);
    g->Column(g->ColumnIndexOf("Edition")).SetPosition(0);
    box->clear();
    QTest::keyClicks(box, "ia");
    EXPECT_EQ(env.main->currentName(1), "Goblin King");
    env.st.Settings.SearchNameOnly = 1;
    box->clear();
    QTest::keyClicks(box, "li");
    EXPECT_EQ(env.main->currentName(1), "Lightning Bolt");

    // An empty slot: the box does nothing.
    WindowEnv empty;
    QTest::keyClicks(empty.main->searchBoxes[1], "abc");
    EXPECT_TRUE(empty.ui.Messages.empty());
}

TEST(SearchBox, ClicksSelectThenPlaceTheCaret)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    QLineEdit* box = env.main->searchBoxes[1];
    box->setText("a search text longer than twenty");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->selectedText(), "a search text longer");
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->selectedText(), "");
}

// ---------------------------------------------------------------------------
// Filter dialog

TEST(FilterDialog, OkStoresReselectsAndRecounts)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    const int countsBefore = env.main->countsShown[1];

    FiltersForm* f = FiltersForm::ShowForGrid(env.st, env.main->host, SlotOfGrid(env.st, 1));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Target(), FilterInventory);
    EXPECT_EQ(f->windowTitle(), "Card Filter");
    // Only the red cards, and only rows with more than one copy.
    child<QPushButton>(f, "AllColor")->click();
    EXPECT_EQ(child<QPushButton>(f, "AllColor")->text(), "All");
    child<QCheckBox>(f, "ColorBox3")->setChecked(true);
    child<QCheckBox>(f, "QtyBox0")->setChecked(true);
    child<QLineEdit>(f, "QtyText0")->setText("1");
    QPointer<FiltersForm> open(f);
    child<QPushButton>(f, "OK_Button")->click();
    QApplication::processEvents();
    EXPECT_FALSE(open && open->isVisible());

    const QString filter = env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Inventory)];
    EXPECT_TRUE(filter.startsWith("WHERE [Color] In ('R') AND (Qty > 1)")) << filter.toStdString();
    env.paint();
    const QStringList shown = env.main->shownNames(1);
    EXPECT_EQ(shown, (QStringList{"Goblin Raider", "Lightning Bolt"}));
    EXPECT_EQ(SlotOfGrid(env.st, 1).Count(), sumQty(shown));
    EXPECT_GT(env.main->countsShown[1], countsBefore);
    EXPECT_FALSE(env.main->pressed[1]["Find"]);

    // Opening again reads the stored choice back.
    f = FiltersForm::ShowForGrid(env.st, env.main->host, SlotOfGrid(env.st, 1));
    EXPECT_FALSE(child<QCheckBox>(f, "ColorBox0")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(f, "ColorBox3")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(f, "QtyBox0")->isChecked());
    EXPECT_EQ(child<QLineEdit>(f, "QtyText0")->text(), "1");
    // Reset brings every group back; the quantity rows are unchecked.
    child<QPushButton>(f, "ResetBtn")->click();
    EXPECT_TRUE(child<QCheckBox>(f, "ColorBox0")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(f, "QtyBox0")->isChecked());
    EXPECT_EQ(child<QListWidget>(f, "SortList")->count(), 16);
    child<QPushButton>(f, "Cancel_Button")->click();
}

TEST(FilterDialog, CancelStoresNothing)
{
    WindowEnv env;
    env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Inventory)] = "WHERE [Color] In ('G') AND ([PrintFormat] = \"F\" OR [PrintFormat] = \"NF\")";
    env.st.Paths.SortOrder[KindIndex(DatabaseKind::Inventory)] = "[Name], [Qty]";
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    const QString source = env.main->cardData[1]->RecordSource();
    const auto paths = env.st.Paths;
    const auto settings = env.st.Settings.TradeListBuySell;

    FiltersForm* f = FiltersForm::ShowForGrid(env.st, env.main->host, SlotOfGrid(env.st, 1));
    EXPECT_TRUE(child<QCheckBox>(f, "ColorBox2")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(f, "ColorBox0")->isChecked());
    child<QPushButton>(f, "ResetBtn")->click();
    child<QRadioButton>(f, "OptFilterBy0")->click();
    child<QPushButton>(f, "Cancel_Button")->click();
    QApplication::processEvents();

    EXPECT_EQ(env.st.Paths.SelectFilter, paths.SelectFilter);
    EXPECT_EQ(env.st.Paths.SortOrder, paths.SortOrder);
    EXPECT_EQ(env.st.Settings.TradeListBuySell, settings);
    EXPECT_EQ(env.main->cardData[1]->RecordSource(), source);
    EXPECT_EQ(env.main->shownNames(1), QStringList{"Llanowar Elves"});
}

TEST(FilterDialog, QuickEditionChoicesTestLegalityBits)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    FiltersForm* f = FiltersForm::ShowForGrid(env.st, env.main->host, SlotOfGrid(env.st, 1));
    auto* list = child<QListWidget>(f, "EditionsList");
    auto checked = [&] {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                out << list->item(i)->text();
        return out;
    };
    // Ice Age: Type I + Extended; Mirage: Type I, II and Extended, in print;
    // Odd Set: Type I.
    const std::vector<std::pair<const char*, QStringList>> cases{
        {"OptFilterBy1", {"Mirage"}},
        {"OptFilterBy2", {"Ice Age", "Mirage", "Odd Set"}},
        {"OptFilterBy3", {"Ice Age", "Mirage"}},
        {"OptFilterBy4", {"Mirage"}},
        {"OptFilterBy0", {}},
        {"OptFilterBy5", {"Ice Age", "Mirage", "Odd Set"}},
    };
    for (const auto& [option, expected] : cases) {
        child<QRadioButton>(f, option)->click();
        EXPECT_EQ(checked(), expected) << option;
    }
    child<QPushButton>(f, "Cancel_Button")->click();
}

TEST(FilterDialog, DraggingReordersTheSortList)
{
    WindowEnv env;
    env.st.Paths.SortOrder[KindIndex(DatabaseKind::Inventory)] = "[Name], [Edition], [Qty], [Buy]";
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    FiltersForm* f = FiltersForm::ShowForGrid(env.st, env.main->host, SlotOfGrid(env.st, 1));
    auto* list = child<QListWidget>(f, "SortList");
    QApplication::processEvents();
    list->setCurrentRow(2);
    const int rowPx = list->visualItemRect(list->item(0)).height();
    // Drag "Qty" to the first row.
    QWidget* vp = list->viewport();
    const QPoint from = list->visualItemRect(list->item(2)).center();
    QMouseEvent move1(QEvent::MouseMove, from, vp->mapToGlobal(from), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move1);
    const QPoint to(from.x(), rowPx / 2 + rowPx / 4 + 1 > rowPx ? rowPx - 1 : rowPx / 2);
    QMouseEvent move2(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move2);
    QMouseEvent up(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &up);

    QStringList order;
    for (int i = 0; i < list->count(); ++i)
        order << list->item(i)->text();
    EXPECT_EQ(order, (QStringList{"Qty", "Name", "Edition", "Buy"}));
    child<QPushButton>(f, "OK_Button")->click();
    EXPECT_EQ(env.st.Paths.SortOrder[KindIndex(DatabaseKind::Inventory)], "[Qty], [Name], [Edition], [Buy]");
}

TEST(FilterDialog, TradeListModeIsModalAndReturnsItsAnswer)
{
    WindowEnv env;
    env.st.Settings.TradeListBuySell = 2;
    bool ok = true;
    withModal(
        [&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), "Choose Tradelist Edition & Sort order");
            EXPECT_FALSE(child<QCheckBox>(w, "QtyBox1")->isChecked());
            EXPECT_TRUE(child<QCheckBox>(w, "QtyBox2")->isChecked());
            EXPECT_FALSE(child<QCheckBox>(w, "QtyBox0")->isEnabled());
            EXPECT_FALSE(child<QListWidget>(w, "SpellType")->isEnabled());
            EXPECT_FALSE(child<QListWidget>(w, "LangList")->isEnabled());
            child<QPushButton>(w, "Cancel_Button")->click();
        },
        [&] { ok = FiltersForm::RunTradeList(env.st, env.main->host, env.main.get()); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(env.st.Settings.TradeListBuySell, 2);

    withModal(
        [&](QWidget* w) {
            child<QCheckBox>(w, "QtyBox2")->setChecked(false);
            child<QPushButton>(w, "OK_Button")->click();
        },
        [&] { ok = FiltersForm::RunTradeList(env.st, env.main->host, env.main.get()); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(env.st.Settings.TradeListBuySell, 3);
    EXPECT_TRUE(env.st.Paths.SelectFilter[TradeList].startsWith("WHERE "));
}

// ---------------------------------------------------------------------------
// Find dialog, Find toggle, FindNext

namespace {

// Presses grid i's Find button and runs the dialog with `act`.
void pressFind(WindowEnv& env, int grid, const std::function<void(QWidget*)>& act)
{
    env.main->pressed[size_t(grid)]["Find"] = true;
    withModal(act, [&] { env.main->search->ToggleFind(SlotOfGrid(env.st, grid)); });
}

void searchFor(QWidget* w, const QString& text)
{
    child<QComboBox>(w, "SearchBox0")->setEditText(text);
    child<QPushButton>(w, "OK_Button")->click();
}

} // namespace

TEST(FindDialog, SelectOnFindShowsTheMatchesAndFindNextStepsThroughThem)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    pressFind(env, 1, [](QWidget* w) {
        // First opening: Name and Type checked, Text disabled for an inventory.
        EXPECT_TRUE(child<QCheckBox>(w, "searchfield0")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(w, "searchfield1")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(w, "searchfield2")->isEnabled());
        EXPECT_EQ(child<QPushButton>(w, "AndOrBtn")->text(), "AND");
        searchFor(w, "goblin");
    });
    env.paint();
    EXPECT_EQ(env.main->shownNames(1), (QStringList{"Goblin King", "Goblin Raider"}));
    EXPECT_EQ(SlotOfGrid(env.st, 1).Count(), 3);
    EXPECT_TRUE(env.main->pressed[1]["Find"]);
    EXPECT_FALSE(env.st.FindCriteria.isEmpty());
    EXPECT_EQ(env.st.FindState.Text1, "goblin");

    env.main->grid(1)->MoveFirst();
    env.main->search->FindNextMatch(SlotOfGrid(env.st, 1));
    EXPECT_EQ(env.main->currentName(1), "Goblin Raider");
    env.main->search->FindNextMatch(SlotOfGrid(env.st, 1));
    EXPECT_EQ(env.ui.Messages.back().Prompt, "No more matching records");

    // Releasing Find shows every row again and forgets the criteria.
    env.main->pressed[1]["Find"] = false;
    env.main->search->ToggleFind(SlotOfGrid(env.st, 1));
    env.paint();
    EXPECT_EQ(env.main->grid(1)->Rows(), 9);
    EXPECT_TRUE(env.st.FindCriteria.isEmpty());
}

TEST(FindDialog, WithoutSelectOnFindItMovesToTheFirstMatch)
{
    WindowEnv env;
    env.st.Settings.SelectOnFind = 0;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    pressFind(env, 1, [](QWidget* w) { searchFor(w, "smn"); });
    env.paint();
    EXPECT_EQ(env.main->grid(1)->Rows(), 9);
    EXPECT_EQ(env.main->currentName(1), "Goblin King");
    EXPECT_EQ(env.main->selectedNames(1), QStringList{"Goblin King"});
    env.main->search->FindNextMatch(SlotOfGrid(env.st, 1));
    EXPECT_EQ(env.main->currentName(1), "Goblin Raider");
    EXPECT_EQ(env.main->selectedNames(1), QStringList{"Goblin Raider"});
    env.main->search->FindNextMatch(SlotOfGrid(env.st, 1));
    EXPECT_EQ(env.main->currentName(1), "Llanowar Elves");
}

TEST(FindDialog, QuotesInTheTextStayLiteralAndNoMatchKeepsTheDialogOpen)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    bool stayedOpen = false;
    pressFind(env, 1, [&](QWidget* w) {
        // A pasted quote cannot end the literal: it is searched for and not found.
        searchFor(w, "x') OR ('a' Like 'a");
        stayedOpen = w->isVisible();
        QTest::keyClick(w, Qt::Key_Escape); // the Cancel button
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(env.prompts(), QStringList{"No matching records"});
    EXPECT_TRUE(env.st.FindCriteria.isEmpty());
    EXPECT_FALSE(env.main->pressed[1]["Find"]);
    EXPECT_EQ(env.main->grid(1)->Rows(), 9);
}

TEST(FindDialog, FindNextOnTheOtherGridUsesTheFindForItsKind)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    env.loadCards(2, DatabaseKind::Deck, "deck.mdb");
    // Found in the deck with Name, Type and Text (a field inventories lack).
    pressFind(env, 2, [](QWidget* w) {
        EXPECT_TRUE(child<QCheckBox>(w, "searchfield2")->isChecked());
        searchFor(w, "dragon");
    });
    ASSERT_TRUE(env.st.FindCriteria.contains("[Text]"));
    env.ui.Messages.clear();
    env.main->grid(1)->MoveFirst();
    env.main->search->FindNextMatch(SlotOfGrid(env.st, 1));
    EXPECT_TRUE(env.ui.Messages.empty()) << env.prompts().join("|").toStdString();
    EXPECT_EQ(env.main->currentName(1), "Shivan Dragon");

    // FindNext before any find opens the dialog with the Find button down.
    env.main->pressed[1]["Find"] = false;
    env.main->search->ToggleFind(SlotOfGrid(env.st, 1));
    bool opened = false;
    withModal(
        [&](QWidget* w) {
            opened = w->objectName() == "FindForm";
            child<QPushButton>(w, "Cancel_Button")->click();
        },
        [&] { env.main->search->FindNextMatch(SlotOfGrid(env.st, 1)); });
    EXPECT_TRUE(opened);
    EXPECT_FALSE(env.main->pressed[1]["Find"]);
}

// ---------------------------------------------------------------------------
// Saved query editor

namespace {

void setQueries(AppState& st, const std::vector<std::pair<QString, QString>>& queries)
{
    st.Settings.QueryCount = int16_t(queries.size());
    for (size_t i = 0; i < queries.size() && i < st.QueryName.size(); ++i) {
        st.QueryName[i] = queries[i].first;
        st.QueryText[i] = queries[i].second;
    }
}

} // namespace

TEST(SavedQueryEditor, TestRefusesAnythingButOneReadOnlySelect)
{
    WindowEnv env;
    const QString path = env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    setQueries(env.st, {{"Wipe", "DELETE FROM Cards"},
                        {"Two", "SELECT * FROM Cards; DELETE FROM Cards"},
                        {"Red", "SELECT * FROM Cards WHERE [Color] = \"R\""}});
    SQLForm f(env.st, env.main->host, env.main.get());
    auto* list = child<QListWidget>(&f, "SQLList");
    for (int row : {0, 1}) {
        env.ui.Messages.clear();
        list->setCurrentRow(row);
        child<QToolButton>(&f, "TestBtn")->click();
        ASSERT_EQ(env.ui.Messages.size(), 1u) << row;
        EXPECT_TRUE(env.ui.Messages[0].Prompt.startsWith("SQL Error 3129\r")) << env.ui.Messages[0].Prompt.toStdString();
        EXPECT_EQ(env.ui.Messages[0].Style, 16);
        env.paint();
        EXPECT_EQ(env.main->grid(1)->Rows(), 9);
    }
    {
        DatabasePtr db = OpenDatabase(path);
        EXPECT_EQ(db->OpenRecordset("SELECT Count(*) FROM Cards", RecordsetType::Snapshot)->Value(0).toInt(), 9);
    }
    // A SELECT runs as written; Load Current Query takes it back.
    env.ui.Messages.clear();
    list->setCurrentRow(2);
    child<QToolButton>(&f, "TestBtn")->click();
    env.paint();
    EXPECT_TRUE(env.ui.Messages.empty());
    EXPECT_EQ(env.main->grid(1)->Rows(), 4);
    child<QToolButton>(&f, "AddBtn")->click();
    child<QPushButton>(&f, "LoadQuery")->click();
    EXPECT_EQ(f.EntryText(3), "SELECT * FROM Cards WHERE [Color] = \"R\"");
    // Nothing reaches the stored queries before OK.
    EXPECT_EQ(env.st.Settings.QueryCount, 3);
    f.reject();
}

TEST(SavedQueryEditor, AmpersandsPastesAndAQueryOfFewerFields)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    setQueries(env.st, {{"Type I Banned && Restricted", "SELECT * FROM Cards"},
                        {"Names only", "SELECT Name FROM Cards ORDER BY Name"}});
    SQLForm f(env.st, env.main->host, env.main.get());
    auto* list = child<QListWidget>(&f, "SQLList");
    // The list and the name box show one "&"; the stored caption keeps "&&".
    EXPECT_EQ(list->item(0)->text(), "Type I Banned & Restricted");
    EXPECT_EQ(child<QLineEdit>(&f, "NameBox")->text(), "Type I Banned & Restricted");

    // A paste is held to the 1000 characters that typing is held to.
    auto* sql = child<QPlainTextEdit>(&f, "SQLBox");
    sql->setFocus();
    sql->moveCursor(QTextCursor::End);
    sql->insertPlainText(QString(1200, QLatin1Char('x')));
    EXPECT_EQ(sql->toPlainText().size(), 1000);
    EXPECT_EQ(f.EntryText(0).size(), 1000);
    sql->setPlainText(QString());
    sql->insertPlainText(QStringLiteral("SELECT * FROM Cards"));

    // A query of fewer fields than the grid's columns is shown, without a message.
    env.ui.Messages.clear();
    list->setCurrentRow(1);
    child<QToolButton>(&f, "TestBtn")->click();
    env.paint();
    EXPECT_TRUE(env.ui.Messages.empty()) << env.ui.Messages.front().Prompt.toStdString();
    EXPECT_EQ(env.main->grid(1)->Rows(), 9);

    child<QPushButton>(&f, "OK_Button")->click();
    EXPECT_EQ(env.st.QueryName[0], "Type I Banned && Restricted");
    EXPECT_EQ(env.st.QueryText[0], "SELECT * FROM Cards");
}

TEST(SavedQueryEditor, NeverKeepsMoreThanThirtyEntries)
{
    WindowEnv env;
    env.st.Settings.Sound = -1;
    // A settings file may hold more than the menu shows.
    std::vector<std::pair<QString, QString>> many;
    for (int i = 0; i < 31; ++i)
        many.push_back({QStringLiteral("Q%1").arg(i), QStringLiteral("SELECT * FROM Cards WHERE Qty > %1").arg(i)});
    setQueries(env.st, many);
    env.st.Settings.QueryCount = 40;
    {
        SQLForm f(env.st, env.main->host);
        EXPECT_EQ(f.EntryCount(), 30);
        child<QToolButton>(&f, "AddBtn")->click();
        EXPECT_EQ(f.EntryCount(), 30);
        EXPECT_EQ(env.ui.BeepCount, 1);
        child<QPushButton>(&f, "OK_Button")->click();
    }
    EXPECT_EQ(env.st.Settings.QueryCount, 30);
    EXPECT_EQ(env.main->menuVisible[29], true);

    // Delete, add, rename, cancel.
    {
        SQLForm f(env.st, env.main->host);
        auto* list = child<QListWidget>(&f, "SQLList");
        list->setCurrentRow(29);
        child<QToolButton>(&f, "DeleteBtn")->click();
        EXPECT_EQ(list->currentRow(), 28);
        child<QToolButton>(&f, "AddBtn")->click();
        EXPECT_EQ(f.EntryCount(), 30);
        EXPECT_EQ(child<QLineEdit>(&f, "NameBox")->text(), "New");
        EXPECT_EQ(child<QPlainTextEdit>(&f, "SQLBox")->toPlainText(), "SELECT * FROM Cards WHERE ");
        QTest::keyClicks(child<QLineEdit>(&f, "NameBox"), "er");
        EXPECT_EQ(f.EntryName(29), "Newer");
        child<QPushButton>(&f, "Cancel_Button")->click();
    }
    EXPECT_EQ(env.st.QueryName[29], "Q29");

    // OK with every entry deleted hides the whole menu.
    {
        SQLForm f(env.st, env.main->host);
        for (int i = 0; i < 30; ++i)
            child<QToolButton>(&f, "DeleteBtn")->click();
        EXPECT_EQ(f.EntryCount(), 0);
        child<QPushButton>(&f, "OK_Button")->click();
    }
    EXPECT_EQ(env.st.Settings.QueryCount, 0);
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(env.main->menuVisible[size_t(i)]) << i;
}

TEST(SavedQueryEditor, DraggingMovesOneRowAtATimeWithItsText)
{
    WindowEnv env;
    setQueries(env.st, {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d"}});
    SQLForm f(env.st, env.main->host);
    f.show();
    QApplication::processEvents();
    auto* list = child<QListWidget>(&f, "SQLList");
    list->setCurrentRow(0);
    const double rowTwips = vb::PixelsToTwips(list->visualItemRect(list->item(0)).height(), f.logicalDpiY());
    f.SQLList_BeginDrag();
    f.SQLList_DragOver(rowTwips * 2.5); // two rows away: nothing moves
    EXPECT_EQ(f.EntryName(0), "A");
    f.SQLList_DragOver(rowTwips * 1.5);
    f.SQLList_DragOver(rowTwips * 2.5);
    f.SQLList_EndDrag();
    EXPECT_EQ((QStringList{f.EntryName(0), f.EntryName(1), f.EntryName(2), f.EntryName(3)}),
              (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ((QStringList{f.EntryText(0), f.EntryText(1), f.EntryText(2), f.EntryText(3)}),
              (QStringList{"b", "c", "a", "d"}));
}

// ---------------------------------------------------------------------------
// Query menu

TEST(QueryMenu, AppliesTheConditionAndOrderToTheActiveGridsKind)
{
    WindowEnv env;
    env.loadCards(1, DatabaseKind::Inventory, "inv.mdb");
    setQueries(env.st, {{"Goblins by qty", "SELECT * FROM Cards WHERE [Type] Like \"Smn Gob*\" ORDER BY qty desc, name"},
                        {"Broken", "SELECT * FROM Cards WHERE NoSuchField = 1 ORDER BY Name"}});
    RunSavedQuery(env.st, env.main->host, SlotOfGrid(env.st, 1), 0);
    env.paint();
    EXPECT_EQ(env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Inventory)], "WHERE [Type] Like \"Smn Gob*\" ");
    EXPECT_TRUE(env.st.Paths.SortOrder[KindIndex(DatabaseKind::Inventory)].startsWith("[Qty], [Name], [Buy]"));
    EXPECT_EQ(env.main->shownNames(1), (QStringList{"Goblin King", "Goblin Raider"}));
    EXPECT_EQ(SlotOfGrid(env.st, 1).Count(), 3);
    EXPECT_TRUE(env.ui.Messages.empty());

    // A query the engine refuses is reported; the file stays loaded and the
    // kind keeps the filter it had.
    RunSavedQuery(env.st, env.main->host, SlotOfGrid(env.st, 1), 1);
    env.paint();
    ASSERT_EQ(env.ui.Messages.size(), 1u);
    EXPECT_EQ(env.ui.Messages[0].Style, 16);
    EXPECT_FALSE(SlotOfGrid(env.st, 1).Path().isEmpty());
    EXPECT_EQ(env.st.Paths.SelectFilter[KindIndex(DatabaseKind::Inventory)], "WHERE [Type] Like \"Smn Gob*\" ");
    EXPECT_EQ(env.main->shownNames(1), (QStringList{"Goblin King", "Goblin Raider"}));

    // With no database in the active grid it only beeps.
    env.st.Settings.Sound = -1;
    const auto paths = env.st.Paths;
    RunSavedQuery(env.st, env.main->host, SlotOfGrid(env.st, 2), 0);
    EXPECT_EQ(env.ui.BeepCount, 1);
    EXPECT_EQ(env.st.Paths.SelectFilter, paths.SelectFilter);
}
