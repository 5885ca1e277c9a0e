#include "support/modal_answer.h"
#include "support/pane_numbers.h"
#include "analysis/ui/mana_curve_form.h"
#include "db/master_list.h"
#include "support/test_support.h"
#include "support/told_files.h"
#include "analysis/ui/probability_form.h"
#include "analysis/ui/statistics_wiring.h"
#include "analysis/ui/stats_form.h"
#include "app/database_kinds.h"
#include "app/random_source.h"
#include "db/grid_slot.h"
#include "platform/ui/query_progress.h"
#include <QScrollBar>
#include "mainwin/mainwin_fixture.h"
#include "support/contrast.h"

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Keys r = (n - 1 - i) / n for the i-th copy: the library comes out reversed.
class ReversingRandom : public RandomSource {
public:
    explicit ReversingRandom(int n) : n_(n) {}
    double Next() override { return double(n_ - 1 - (i_++ % n_)) / n_; }

private:
    int n_;
    int i_ = 0;
};

// Answers the probability window once it is shown.
void answerProbabilities(std::function<void(QWidget*)> answer)
{
    qvtest::answerNextModal([answer](QWidget& w) { answer(&w); },
                            [](QWidget& w) { return w.objectName() == QLatin1String("ProbabilityForm"); });
}

void clickToolbarButton(Main& main, int grid, const QString& key)
{
    QAction* a = PaneOfGrid(main, grid).Button(key);
    ASSERT_NE(a, nullptr);
    QWidget* button = PaneOfGrid(main, grid).Toolbar()->widgetForAction(a);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

template <class W>
W* child(QWidget* form, const char* name)
{
    W* w = form->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

QStringList lines(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A sample deck: 15 cards of four copies in edition "4E" (one of them with
// its fourth copy in the sideboard, so 59 in the library) plus "Plains"; the
// master list knows every card but "Card 14"; the default inventory holds
// two copies of each card.
struct Sample {
    mwtest::Env env;
    std::unique_ptr<mwtest::Window> w;
    QString deck;

    Sample()
    {
        w = std::make_unique<mwtest::Window>(env);
        ConnectStatistics(*w->main);
        AppState& st = env.st;
        st.EditionDefs.assign(2, EditionInfo{});
        st.EditionDefs[0].Name = "Fourth Edition";
        st.EditionDefs[0].Abbr = "4E";
        st.EditionDefs[0].Flags = 1;
        st.EditionDefs[1].Name = "Alpha";
        st.EditionDefs[1].Abbr = "AL";
        st.EditionCount = 2;
        std::vector<mwtest::Row> rows;
        for (int i = 0; i < 15; ++i)
            rows.push_back({QStringLiteral("Card %1").arg(i), "4E", 4, i == 0 ? 1 : 0});
        deck = mwtest::makeDeck(st, env.file("deck.mdb"), rows);
        qvtest::CardFileBuilder(env.file("master.mdb"))
            .Create([&](const QString& p) { CreateMasterDB(p); })
            .Defaults({{"Edition", "4E"}, {"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Cost", "1R"}})
            .Rows(14, [](int i) -> qvtest::CardValues { return {{"Name", QStringLiteral("Card %1").arg(i - 1)}}; })
            .Build();
        std::vector<mwtest::Row> have;
        for (int i = 0; i < 15; ++i)
            have.push_back({QStringLiteral("Card %1").arg(i), "4E", 2});
        st.Slots.DefaultInventoryPath = mwtest::makeInventory(st, env.file("inv.mdb"), have);
        w->load(3, env.file("master.mdb"));
        w->load(1, deck);
        st.Random = std::make_shared<ReversingRandom>(59);
        env.ui.Messages.clear();
    }
};

// Holds the readers of keysets: the SQL function held(x), x itself, keeps
// every thread but the window's waiting inside it while a hold stands, so
// a filter that calls it keeps the grid's keyset unread past its first rows
// (which the window's thread reads) until the test lets go.
class ReaderHold {
public:
    ReaderHold()
    {
        static const bool registered = [] {
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(+[](sqlite3* db, char**, const sqlite3_api_routines*) {
                return sqlite3_create_function(db, "held", 1, SQLITE_UTF8, nullptr, &ReaderHold::held, nullptr, nullptr);
            }));
            return true;
        }();
        (void)registered;
        std::lock_guard<std::mutex> lock(mutex());
        holding() = true;
        window() = std::this_thread::get_id();
    }
    ~ReaderHold() { release(); }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex());
            holding() = false;
        }
        released().notify_all();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& released()
    {
        static std::condition_variable c;
        return c;
    }
    static bool& holding()
    {
        static bool on = false;
        return on;
    }
    static std::thread::id& window()
    {
        static std::thread::id id;
        return id;
    }
    static void held(sqlite3_context* c, int, sqlite3_value** v)
    {
        std::unique_lock<std::mutex> lock(mutex());
        if (std::this_thread::get_id() != window())
            released().wait_for(lock, std::chrono::seconds(60), [] { return !holding(); });
        sqlite3_result_value(c, v[0]);
    }
};

// Loads a large list into grid 1 and shows the middle of it while its
// keyset is still being read; rs is the grid's set (null on failure).
void loadStillReading(mwtest::Window& w, const QString& path, int rows, RecordsetPtr& rs)
{
    LoadFileTold(w.env.st, 1, path);
    // Its first rows painted, the grid starts its keyset's reader.
    w.grid(1)->grab();
    QApplication::processEvents();
    RecordsetPtr held = PaneOfGrid(*w.main, 1).Slot().Records().Recordset();
    ASSERT_NE(held, nullptr);
    ASSERT_FALSE(held->KeysetComplete()) << "the grid read its rows at once";
    w.grid(1)->RowScrollBar()->setValue(rows / 2);
    rs = held;
}

} // namespace

// The statistics window from the grid's Statistics button: shuffle and
// draw, the inventory check, the legality check, the text curve and the
// probability window.
TEST(StatsWindow, DeckToolsFromTheToolbarButton)
{
    Sample s;
    clickToolbarButton(*s.w->main, 1, "Statistics");
    StatsForm* form = OpenStatsForm(*s.w->main);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isModal());
    EXPECT_EQ(form->windowTitle(), "Statistics for " + s.deck);
    EXPECT_TRUE(form->rtbstats()->toPlainText().contains("59 Cards"));
    QListWidget* list = form->statslist();
    auto* draw1 = child<QPushButton>(form, "Draw1Card");
    auto* hand = child<QPushButton>(form, "ShuffleAndDraw7");
    EXPECT_TRUE(hand->isEnabled());

    QTest::mouseClick(draw1, Qt::LeftButton);
    ASSERT_EQ(s.env.prompts(), std::vector<QString>{"Shuffle first!"});

    QTest::mouseClick(hand, Qt::LeftButton);
    QStringList expected{"", "Shuffling cards"};
    // Reversed library: the last copies first; "Card 0" has three copies in it.
    for (const char* n : {"Card 14", "Card 14", "Card 14", "Card 14", "Card 13", "Card 13", "Card 13"})
        expected << QStringLiteral("   Initial draw:\t") + n;
    EXPECT_EQ(lines(list), expected);
    EXPECT_EQ(form->SortList()->count(), 59);
    QTest::mouseClick(draw1, Qt::LeftButton);
    EXPECT_EQ(list->item(list->count() - 1)->text(), "     Next card:\tCard 13");
    EXPECT_EQ(form->NextCard(), 8);

    // Check Inv.: two of four of each card; the drawing starts over.
    QTest::mouseClick(child<QPushButton>(form, "CheckInvBtn"), Qt::LeftButton);
    const QStringList afterCheck = lines(list).mid(expected.size() + 1);
    ASSERT_EQ(afterCheck.size(), 17);
    EXPECT_EQ(afterCheck[0], "Inventory Check:");
    EXPECT_EQ(afterCheck[1], "\tNeed 2 Card 0 (0 listed in 'Buy' column)");
    EXPECT_EQ(afterCheck[16], "\tDone checking your inventory");
    s.env.ui.Messages.clear();
    QTest::mouseClick(draw1, Qt::LeftButton);
    EXPECT_EQ(s.env.prompts(), std::vector<QString>{"Shuffle first!"});

    // Legality: Type I chosen with the keyboard.
    auto* combo = child<QComboBox>(form, "TypeCombo");
    combo->setFocus();
    const int before = list->count();
    QTest::keyClick(combo, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(lines(list).mid(before),
              (QStringList{"", "Checking deck for Type I legality:", "   Deck must have a minimum of 60 cards",
                           "   Sideboard must have either 15 cards or 0 cards", "   (legal editions: '4E')",
                           "   The card \"Card 14\" is out of print", "   ----- Deck is illegal! -----"}));
    EXPECT_EQ(form->DeckCopies().size(), 60u);
    // Type II needs the master list: without one the window says so and adds nothing.
    const QString master = s.env.st.Slots.Master().Path();
    s.env.st.Slots.Master().Close();
    s.env.ui.Messages.clear();
    const int beforeTypeII = list->count();
    QTest::keyClick(combo, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(s.env.prompts(), std::vector<QString>{"Cannot check because there is no Master DB loaded"});
    EXPECT_EQ(list->count(), beforeTypeII);
    OpenMasterTold(s.env.st, master);

    // The text curve: the sample rows have no cost.
    QTest::mouseClick(child<QPushButton>(form, "ManaCurve"), Qt::LeftButton);
    EXPECT_EQ(list->item(list->count() - 8)->text(), "Mana Curve of Cards' Casting Cost:");
    EXPECT_EQ(list->item(list->count() - 1)->text(), QString(15, ' ') + "7+ mana\t 0");

    // Ctrl+A, Ctrl+C: every line on the clipboard.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), lines(list).join("\r\n") + "\r\n");

    // Probabilities: one of "Card 1" by the opening hand.
    QString result;
    answerProbabilities([&](QWidget* w) {
        auto* deckList = child<QListWidget>(w, "DeckList");
        deckList->setCurrentRow(1);
        QTest::mouseClick(child<QPushButton>(w, "Arrow_0"), Qt::LeftButton);
        auto* turn = child<QLineEdit>(w, "TurnBox");
        turn->selectAll();
        QTest::keyClicks(turn, "0");
        QTest::mouseClick(child<QPushButton>(w, "GoBtn"), Qt::LeftButton);
        auto* probList = child<QListWidget>(w, "ProbList");
        result = probList->item(probList->count() - 1)->text();
        QTest::mouseClick(child<QPushButton>(w, "OK_Button"), Qt::LeftButton);
    });
    EXPECT_EQ(child<QPushButton>(form, "ProbBtn")->text(), "&Probabilities");
    QTest::mouseClick(child<QPushButton>(form, "ProbBtn"), Qt::LeftButton);
    // 4 of 59 cards, 7 seen.
    EXPECT_EQ(result, "Probability of drawing this combo = 40.52%");

    QTest::mouseClick(child<QPushButton>(form, "OK_Button"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(OpenStatsForm(*s.w->main), nullptr);

    // A report that fails is told, and no window opens.
    SlotOfGrid(s.env.st, 1).SetRecordSource(QStringLiteral("DELETE FROM Cards"));
    s.env.ui.Messages.clear();
    clickToolbarButton(*s.w->main, 1, "Statistics");
    EXPECT_EQ(OpenStatsForm(*s.w->main), nullptr);
    ASSERT_EQ(s.env.prompts().size(), 1u);
    EXPECT_TRUE(s.env.prompts()[0].startsWith("Get Stats Error\r"));
    EXPECT_EQ(s.env.ui.Messages[0].Style, 16);
}

// The Mana Curve button opens the chart; it follows the grid and shows the
// closed file.
TEST(StatsWindow, ManaCurveChartFollowsTheGrid)
{
    Sample s;
    clickToolbarButton(*s.w->main, 1, "ManaCurve");
    frmManaCurve* chart = OpenManaCurveWindow(s.env.st);
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_NE(OpenManaCurveWindow(s.env.st), nullptr);
    EXPECT_EQ(chart->Showing(), frmManaCurve::Shows::Chart);
    EXPECT_EQ(chart->CurveCountsShown(), (CurveCounts{0, 0, 0, 0, 0, 0, 0})); // the deck's rows have no cost
    EXPECT_EQ(chart->CurveMax(), 8);
    EXPECT_FALSE(chart->grab().toImage().isNull());
    // A row change in the grid draws the file again.
    {
        DatabasePtr db = OpenDatabase(s.deck);
        db->Execute("UPDATE Cards SET Cost = '2R' WHERE Name = 'Card 1'");
        db->Close();
    }
    s.w->current(1, 2, "Name");
    EXPECT_EQ(chart->CurveCountsShown(), (CurveCounts{0, 0, 4, 0, 0, 0, 0}));
    s.w->main->OnRedrawManaCurve(s.env.st.Slots.Top(), true);
    EXPECT_EQ(chart->Showing(), frmManaCurve::Shows::NoDatabase);
    // The statistics window closes the chart first.
    clickToolbarButton(*s.w->main, 1, "Statistics");
    EXPECT_EQ(OpenManaCurveWindow(s.env.st), nullptr);
    if (StatsForm* f = OpenStatsForm(*s.w->main))
        f->close();
}

// The counts of the mana-curve chart read on what they are drawn on: on the
// purple bars and on the grey beside and above a bar too low to hold its
// count, the strongest pixel of each count's text stands at least 4.5:1
// from what lies behind it. The chart as drawn, with a tall scale (40) so
// that a bar of 1 is lower than its count.
TEST(StatsWindow, ManaCurveCountsReadOnTheirBars)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectStatistics(*w.main);
    const QString deck = qvtest::CardFileBuilder(env.file("curve.mdb"))
                             .Create([&](const QString& p) { CreateDeckDB(p, NoQuestions()); })
                             .Defaults({{"Edition", "4E"}, {"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}})
                             .Row({{"Name", "Llanowar Elves"}, {"Qty", 1}, {"Cost", "G"}})
                             .Row({{"Name", "Grizzly Bears"}, {"Qty", 40}, {"Cost", "1G"}})
                             .Row({{"Name", "Shivan Dragon"}, {"Qty", 1}, {"Cost", "4RR"}})
                             .Row({{"Name", "Hill Giant"}, {"Qty", 3}, {"Cost", "3R"}})
                             .Row({{"Name", "Fireball"}, {"Qty", 12}, {"Cost", "XR"}})
                             .Build();
    w.load(1, deck);
    clickToolbarButton(*w.main, 1, "ManaCurve");
    frmManaCurve* chart = OpenManaCurveWindow(env.st);
    ASSERT_NE(chart, nullptr);
    // By hand: 0-1: 1; 2: 40; 4: 3 and 12 (X counts 3); 6: 1.
    ASSERT_EQ(chart->CurveCountsShown(), (CurveCounts{1, 40, 0, 15, 0, 1, 0}));
    const QImage image = chart->grab().toImage();
    image.save(qvtest::pictureFolder() + "/mana-curve.png");

    // The chart's coordinates across: x from -1 to 8; column i spans x = i -
    // 1 to i. Each bar is where its column is purple: from y = 0 (the foot
    // of the tallest) up to its count, in proportion to the tallest.
    const double wide = image.width();
    auto px = [&](double x) { return (x + 1) / 9.0 * wide; };
    const QColor purple(0x80, 0x00, 0x80), grey(0x80, 0x80, 0x80);
    double foot = 0, tallestTop = image.height();
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(int(px(1.5)), y) == purple) {
            tallestTop = std::min(tallestTop, double(y));
            foot = y + 1;
        }
    ASSERT_GT(foot, tallestTop);
    auto py = [&](double y) { return foot - (foot - tallestTop) * y / 40; };
    const CurveCounts counts = chart->CurveCountsShown();
    for (int i = 1; i <= 7; ++i) {
        const int64_t n = counts[size_t(i - 1)];
        if (n == 0)
            continue;
        SCOPED_TRACE("bucket " + std::to_string(i) + ", count " + std::to_string(n));
        // Pixels one away from a bar's edge are left out: which side of
        // the edge they fall on is the drawing's rounding.
        const QRectF bar(QPointF(px(i - 1), py(double(n))), QPointF(px(i), py(0)));
        double onBar = 0, onGrey = 0;
        int inkOnGrey = 0;
        for (int y = 0; y < int(py(0)) - 1; ++y)
            for (int x = int(px(i - 1)) + 1; x < int(px(i)) - 1; ++x) {
                const QPointF c(x + 0.5, y + 0.5);
                const bool in = bar.adjusted(1, 1, -1, -1).contains(c);
                if (!in && bar.adjusted(-1, -1, 1, 1).contains(c))
                    continue;
                const QColor behind = in ? purple : grey;
                const QColor ink = image.pixelColor(x, y);
                if (ink == behind)
                    continue;
                (in ? onBar : onGrey) = std::max(in ? onBar : onGrey, qvtest::ContrastRatio(ink, behind));
                if (!in)
                    ++inkOnGrey;
            }
        EXPECT_GE(onBar + onGrey, 4.5) << "no count drawn";
        if (onBar > 0) {
            EXPECT_GE(onBar, 4.5) << "the count on its bar";
        }
        if (inkOnGrey > 0) {
            EXPECT_GE(onGrey, 4.5) << "the count beside or above its bar";
        }
    }
}

// Tools > Draw Probability on the active grid.
TEST(StatsWindow, DrawProbabilityMenu)
{
    Sample s;
    QAction* item = s.w->main->MenuItem("mnuCalcProb");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    s.w->main->ActivateGrid(PaneOfGrid(*s.w->main, 1));
    item->trigger();
    QApplication::processEvents();
    auto* form = s.w->main->findChild<ProbabilityForm*>("ProbabilityForm");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->DeckTotal(), 59);
    EXPECT_EQ(form->DeckList()->item(0)->text(), "3\tCard 0");
    // Right button on a line steps it up, Delete removes it.
    form->DeckList()->setCurrentRow(2);
    QTest::mouseClick(child<QPushButton>(form, "Arrow_1"), Qt::LeftButton);
    EXPECT_EQ(form->DrawList()->item(0)->text(), "1\tCard 2");
    const QRect r = form->DrawList()->visualItemRect(form->DrawList()->item(0));
    QTest::mouseClick(form->DrawList()->viewport(), Qt::RightButton, {}, r.center());
    EXPECT_EQ(form->DrawList()->item(0)->text(), "2\tCard 2");
    form->DrawList()->setCurrentRow(0);
    QTest::keyClick(form->DrawList(), Qt::Key_Delete);
    EXPECT_EQ(form->DrawList()->count(), 0);
    QTest::mouseClick(child<QPushButton>(form, "GoBtn"), Qt::LeftButton);
    EXPECT_EQ(s.env.prompts(), std::vector<QString>{"No cards in the Draw list box"});
    // The special table through the input boxes.
    s.env.ui.InputAnswers = {"6", "4", "60"};
    QTest::mouseClick(child<QPushButton>(form, "SpecialBtn"), Qt::LeftButton);
    ASSERT_FALSE(s.env.ui.Inputs.empty());
    EXPECT_EQ(s.env.ui.Inputs[s.env.ui.Inputs.size() - 3].Prompt, "Number of turns to calculate out");
    EXPECT_EQ(form->ProbList()->item(0)->text(), "Probability for drawing any of 4 cards out of a 60 card deck");
    form->close();
}

// An inventory's window has the deck tools disabled; a full message list
// refuses the draws and closes the window.
TEST(StatsWindow, InventoryToolsDisabledAndFullList)
{
    Sample s;
    s.w->load(2, s.env.st.Slots.DefaultInventoryPath);
    clickToolbarButton(*s.w->main, 2, "Statistics");
    StatsForm* inv = OpenStatsForm(*s.w->main);
    ASSERT_NE(inv, nullptr);
    for (const char* name : {"ManaCurve", "CheckInvBtn", "ShuffleAndDraw7", "Draw1Card", "ProbBtn"})
        EXPECT_FALSE(child<QPushButton>(inv, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QComboBox>(inv, "TypeCombo")->isEnabled());
    inv->close();
    QApplication::processEvents();

    clickToolbarButton(*s.w->main, 1, "Statistics");
    StatsForm* form = OpenStatsForm(*s.w->main);
    ASSERT_NE(form, nullptr);
    for (int i = 0; i < 301; ++i)
        form->statslist()->addItem(QStringLiteral("line %1").arg(i));
    s.env.ui.Messages.clear();
    QTest::mouseClick(child<QPushButton>(form, "ShuffleAndDraw7"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(s.env.prompts(), std::vector<QString>{"List Box is full"});
    EXPECT_EQ(OpenStatsForm(*s.w->main), nullptr);
}

// Statistics of a grid whose rows are still being read: the grid shows a
// large deck, its keyset still read in the background, and Statistics from
// its toolbar runs its query while the program's query watch keeps the
// window system going. The report counts
// every row of the file, and the grid keeps all its rows with their
// bookmarks: its last row can be made current by its bookmark.
TEST(StatsWindow, StatisticsOfAGridStillReadingItsRows)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectStatistics(*w.main);
    const int rows = 100000;
    const QString deck =
        qvtest::CardFileBuilder(env.file("large deck.mdb"))
            .Create([&](const QString& p) { CreateDeckDB(p, NoQuestions()); })
            .Defaults({{"Edition", "4E"}, {"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Qty", 1}, {"Cost", "1G"}})
            .Rows(rows, [](int i) -> qvtest::CardValues {
                return {{"Name", QStringLiteral("Card %1").arg(i, 6, 10, QLatin1Char('0'))}};
            })
            .Build();
    RecordsetPtr rs;
    loadStillReading(w, deck, rows, rs);
    ASSERT_NE(rs, nullptr);
    DataGrid* g = w.grid(1);
    // The program's query watch: its box pumps the window system.
    QueryProgress watch(env.ui, 0);
    QueryWatchInstall installed(&watch);
    int pumps = 0;
    env.ui.Box.OnStep = [&](int) {
        ++pumps;
        QApplication::processEvents();
    };

    clickToolbarButton(*w.main, 1, "Statistics");
    StatsForm* form = OpenStatsForm(*w.main);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(SlotOfGrid(env.st, 1).Count(), rows);
    EXPECT_TRUE(env.ui.Messages.empty()) << env.ui.Messages[0].Prompt.toStdString();
    form->close();
    QApplication::processEvents();

    EXPECT_EQ(g->Rows(), rows);
    const Bookmark last = g->RowBookmark(rows - 1);
    ASSERT_NE(last, NoBookmark);
    EXPECT_NO_THROW(g->SetCurrentBookmark(last));
    EXPECT_EQ(g->Row(), rows - 1);
    EXPECT_EQ(rs->RecordCount(), rows);
    EXPECT_EQ(rs->PositionOf(last), rows - 1);
}

// Statistics from the toolbar of a grid whose keyset is still being read (a
// list whose filter takes its time over every row): the click repaints the
// grid, whose rows past the part read wait for the keyset's reader under the
// program's query watch. The watch lets the window system run, so the grid
// paints again inside the wait, and shows its box, whose Cancel the user
// presses. Only the wait ends: the grid keeps every row of its list, each
// with its bookmark and its values.
TEST(StatsWindow, CancelledWaitOfAGridStillReadingItsRows)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectStatistics(*w.main);
    const int rows = 20000;
    const QString master = mwtest::makeMaster(env.st, env.file("large master.mdb"), rows);
    env.st.Paths.SelectFilter[size_t(DatabaseKind::Master)] = QStringLiteral("WHERE held(Name) Not Like \"*Z*\"");
    RecordsetPtr rs;
    ReaderHold hold;
    loadStillReading(w, master, rows, rs);
    ASSERT_NE(rs, nullptr);
    DataGrid* g = w.grid(1);
    QueryProgress watch(env.ui, 0);
    QueryWatchInstall installed(&watch);
    int cancels = 0;
    env.ui.Box.OnStep = [&](int) {
        if (env.ui.Box.IsLoaded()) {
            env.ui.Box.ButtonClicked();
            ++cancels;
            // The wait watched and cancelled, the reader goes on.
            hold.release();
        }
        QApplication::processEvents();
    };

    clickToolbarButton(*w.main, 1, "Statistics");
    hold.release();
    env.ui.Box.OnStep = nullptr;
    if (StatsForm* form = OpenStatsForm(*w.main))
        form->close();
    QApplication::processEvents();

    EXPECT_GT(cancels, 0) << "no wait was watched";
    EXPECT_EQ(rs->RecordCount(), rows);
    EXPECT_EQ(g->Rows(), rows);
    const int name = g->ColumnIndexOf("Name");
    for (int row : {rows / 2, rows - 1}) {
        const Bookmark b = g->RowBookmark(row);
        ASSERT_NE(b, NoBookmark) << row;
        EXPECT_NO_THROW(g->SetCurrentBookmark(b)) << row;
        EXPECT_EQ(g->Row(), row);
        EXPECT_EQ(g->Model()->Text(row, name), QStringLiteral("Card %1").arg(row + 1, 5, 10, QLatin1Char('0')));
    }
}
