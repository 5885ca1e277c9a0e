#include "support/pane_numbers.h"
#include "app/config_file.h"
#include "db/master_list.h"
#include "support/told_files.h"
#include "app/first_start.h"
#include "app/symbol_fonts.h"
#include "db/database_kind.h"
#include "mainwin/mainwin_fixture.h"
#include "platform/print/qt_printer.h"
#include "platform/print/recording_printer.h"
#include "print/print_card.h"
#include "print/proxy_print.h"
#include "print/ui/print_wiring.h"
#include "print/ui/proxy_win.h"
#include "support/pdf_pages.h"
#include "print/told_print.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <array>
#include <gtest/gtest.h>

namespace {

using Kind = RecordingPrinter::Item::Kind;

QString makeMaster(AppState& st, const QString& path, const std::vector<std::array<QString, 5>>& cards)
{
    qvtest::CardFileBuilder b(path);
    b.Create([&](const QString& p) { CreateMasterDB(p); })
        .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Artist", "Ann Artist"}});
    // name, edition, colour, cost, type
    for (const auto& c : cards)
        b.Row({{"Name", c[0]}, {"Edition", c[1]}, {"Color", c[2]}, {"Cost", c[3]}, {"Type", c[4]},
               {"Rarity", "C"}, {"Text", "Our own words for " + c[0] + "."}});
    return b.Build();
}

struct ProxyWindowEnv {
    mwtest::Env env;
    std::unique_ptr<mwtest::Window> w;

    ProxyWindowEnv()
    {
        w = std::make_unique<mwtest::Window>(env);
        ConnectPrinting(*w->main);
    }
    ~ProxyWindowEnv()
    {
        if (ProxyWin* p = ProxyWin::Loaded(env.st))
            delete p;
    }
    void loadMaster()
    {
        w->load(MasterDatabase, makeMaster(env.st, env.file("master.mdb"),
                                           {{"Bog Imp", "TE", "B", "1B", "Smn Imp"},
                                            {"Shock", "TE", "R", "R", "Instant"},
                                            {"Forest", "TE", "Lnd", "", "Land"}}));
    }
    void select(int grid, const std::vector<int>& rows)
    {
        DataGrid* g = w->grid(grid);
        g->SelBookmarksClear();
        for (int r : rows)
            g->SelBookmarkAdd(g->RowBookmark(r));
    }
    ProxyWin* command(int grid)
    {
        w->main->ActivateGrid(PaneOfGrid(*w->main, grid));
        w->main->MenuItem("mnuPrintProxy")->trigger();
        QApplication::processEvents();
        return ProxyWin::Loaded(env.st);
    }
};

} // namespace

// The proxy command queues the selected rows; hidden, the window keeps them
// and the next command appends; clicking back into it adds nothing.
TEST(ProxyWin, QueuesTheSelectedRows)
{
    ProxyWindowEnv t;
    t.loadMaster();
    QAction* item = t.w->main->MenuItem("mnuPrintProxy");
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+Y"));
    t.w->load(1, mwtest::makeDeck(t.env.st, t.env.file("deck.mdb"),
                                  {{"Shock", "TE", 4}, {"Bog Imp", "TE", 2}, {"Forest", "TE", 9}}));
    t.select(1, {2, 0, 1});
    ProxyWin* win = t.command(1);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->windowTitle(), "Print Proxy Card");
    // Rarity is empty in the deck (a Null field gives "").
    EXPECT_EQ(win->Entries(), (QStringList{"Forest\tTE\t", "Shock\tTE\t", "Bog Imp\tTE\t"}));

    // Esc hides it, the queue stays.
    QTest::keyClick(win, Qt::Key_Escape);
    EXPECT_FALSE(win->isVisible());
    EXPECT_EQ(ProxyWin::Loaded(t.env.st), win);
    // A language grid below: its rows give the name and two tabs.
    qvtest::CardFileBuilder lang(t.env.file("lang.mdb"));
    lang.Create([&](const QString& p) { CreateLanguageDB(p); }).Row({{"Name", "Shock"}, {"German", "Schock"}});
    t.w->load(2, lang.Build());
    t.select(2, {0});
    EXPECT_EQ(t.command(2), win);
    EXPECT_EQ(win->Entries().size(), 4);
    EXPECT_EQ(win->Entries().last(), "Shock\t\t");
    // Activating the window again adds nothing.
    win->activateWindow();
    QApplication::processEvents();
    win->Form_Activate();
    EXPECT_EQ(win->Entries().size(), 4);

    // No selected row: the current row is queued, as the other row commands take it.
    win->hide();
    t.w->grid(2)->SelBookmarksClear();
    t.command(2);
    EXPECT_EQ(win->Entries().size(), 5);
    EXPECT_EQ(win->Entries().last(), "Shock\t\t");
}

TEST(ProxyWin, DuplicateAndDelete)
{
    ProxyWindowEnv t;
    t.loadMaster();
    t.w->load(1, mwtest::makeDeck(t.env.st, t.env.file("deck.mdb"),
                                  {{"Shock", "TE", 4}, {"Bog Imp", "TE", 2}, {"Forest", "TE", 9}}));
    t.select(1, {0, 1, 2});
    ProxyWin* win = t.command(1);
    ASSERT_NE(win, nullptr);
    QListWidget* list = win->ProxyQueueList();
    auto* dup = win->findChild<QPushButton*>("DupBtn");
    auto* del = win->findChild<QPushButton*>("DeleteBtn");

    // Nothing selected: nothing happens.
    list->setCurrentRow(-1);
    QTest::mouseClick(dup, Qt::LeftButton);
    EXPECT_EQ(list->count(), 3);

    // Duplicate the last: the copy stands before it, selected.
    list->setCurrentRow(2);
    QTest::mouseClick(dup, Qt::LeftButton);
    EXPECT_EQ(list->count(), 4);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(list->item(3)->text(), "Forest\tTE\t");
    EXPECT_EQ(list->item(2)->text(), "Forest\tTE\t");

    // Delete the last: the new last one is selected. The Delete key does the same.
    list->setCurrentRow(3);
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 2);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
}

// "&Print Now": the options are stored, the queue printed, the window unloaded.
TEST(ProxyWin, PrintNowPrintsTheQueue)
{
    ProxyWindowEnv t;
    t.loadMaster();
    t.w->load(1, mwtest::makeDeck(t.env.st, t.env.file("deck.mdb"), {{"Shock", "TE", 4}, {"Bog Imp", "TE", 2}}));
    t.env.st.Settings.ProxiesPerPage = 9;
    t.select(1, {0, 1});
    ProxyWin* win = t.command(1);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->findChild<QRadioButton*>("Num2Print2")->isChecked());
    win->findChild<QRadioButton*>("Num2Print1")->setChecked(true);
    win->findChild<QCheckBox*>("ProxyCheck")->setChecked(true);
    win->findChild<QCheckBox*>("ProxyTemplateCheck")->setChecked(false);
    auto printer = std::make_shared<RecordingPrinter>();
    t.env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, printer});
    QTest::mouseClick(win->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ProxyWin::Loaded(t.env.st), nullptr);
    const SettingsType& s = t.env.st.Settings;
    EXPECT_EQ(s.ProxiesPerPage, 4);
    EXPECT_EQ(s.ProxyColor, 1);
    EXPECT_EQ(s.ProxyTemplate, 0);
    EXPECT_TRUE(printer->Ended());
    EXPECT_EQ(t.env.ui.Box.ShowCount, 1); // two selected rows: the progress box
    EXPECT_FALSE(t.env.ui.Box.IsLoaded());
    EXPECT_TRUE(t.env.prompts().empty());

    // An empty queue (a deck without rows has no current row): stored
    // options, no printer dialog, the window closes.
    t.w->load(1, mwtest::makeDeck(t.env.st, t.env.file("empty deck.mdb"), {}));
    t.w->grid(1)->SelBookmarksClear();
    win = t.command(1);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->ProxyQueueList()->count(), 0);
    QTest::mouseClick(win->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(t.env.ui.PrinterCount, 1);
    EXPECT_EQ(ProxyWin::Loaded(t.env.st), nullptr);
}

TEST(ProxyWin, RefusesWithoutMasterList)
{
    ProxyWindowEnv t;
    t.env.st.Slots.Master().Close();
    t.w->load(1, mwtest::makeDeck(t.env.st, t.env.file("deck.mdb"), {{"Shock", "TE", 4}}));
    t.select(1, {0});
    t.env.ui.Messages.clear();
    EXPECT_EQ(t.command(1), nullptr);
    EXPECT_EQ(t.env.prompts(),
              std::vector<QString>{"There is no Master Database defined.\rYou must load a Master Database first."});
    EXPECT_EQ(t.env.ui.Messages[0].Style, 64);
    // An empty active grid: the command says so.
    t.env.ui.Messages.clear();
    EXPECT_EQ(t.command(2), nullptr);
    EXPECT_EQ(t.env.prompts(), std::vector<QString>{"No card list defined"});
    EXPECT_EQ(t.env.ui.Messages[0].Style, 48);
}

// Nine sample cards on one sheet: to a PDF file and a PNG picture in the
// build folder, and through the recording printer, where each card's name,
// cost (in the symbol font) and text box lie inside its slot.
TEST(ProxySheet, NineCardsToPdfPngAndRecording)
{
    mwtest::Env env;
    const ShippedData shipped = ResolveShippedData();
    ASSERT_FALSE(shipped.DataTree.isEmpty());
    CopyShippedData(shipped, env.st.AppDir);
    env.defaults();
    LoadQuorvaneCFGFile(env.st);
    RegisterSymbolFonts(env.st);
    ASSERT_NE(env.st.SymbolFontInstalled, 0);
    const std::vector<std::array<QString, 5>> cards = {
        {"Ember Spark", "TE", "R", "R", "Instant"},        {"Marsh Imp", "MI", "B", "1B", "Smn Imp"},
        {"Tide Caller", "IA", "U", "2UU", "Smn Wizard"},    {"Grove Warden", "VI", "G", "3G", "Smn Elf"},
        {"Dawn Herald", "WL", "W", "1WW", "Smn Cleric"},    {"Twin Banner", "P3", "Gld", "WU", "Echt Crt"},
        {"Iron Idol", "AQ", "Art", "4", "Artf Crt"},        {"Quiet Vale", "6E", "Lnd", "", "Land"},
        {"Great Wyrm", "DK", "R", "10", "Smn Dragon"},
    };
    OpenMasterTold(env.st, makeMaster(env.st, env.file("proxy master.mdb"), cards));
    LoadFileTold(env.st, 1, env.st.Slots.Master().Path());
    SettingsType& s = env.st.Settings;
    s.ProxiesPerPage = 9;
    s.ProxySpacing = 1;
    s.ProxyColor = 1;
    s.ProxyMagicFont = 1;
    s.ProxyTemplate = 1;
    s.ProxyEditionSymbols = 1;
    QStringList queue;
    for (const auto& c : cards)
        queue << c[0] + "\t" + c[1] + "\tC";

    // Beside the test's other pictures (a temporary folder unless asked).
    const QString pdf = qvtest::pictureFolder() + "/proxy_sheet.pdf";
    const QString png = qvtest::pictureFolder() + "/proxy_sheet.png";
    QFile::remove(pdf);
    QFile::remove(png);
    std::shared_ptr<QtPrinter> toPdf = QtPrinter::ForPdf(pdf);
    std::shared_ptr<QtPrinter> toPng = QtPrinter::ForImages(png, 150);
    auto recording = std::make_shared<RecordingPrinter>();
    for (const std::shared_ptr<Printer>& p : {std::shared_ptr<Printer>(toPdf), std::shared_ptr<Printer>(toPng),
                                             std::shared_ptr<Printer>(recording)}) {
        env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, p});
        toldprint::Proxy(env.st, ProxyPrintRequest{queue, 9, {}, &SlotOfGrid(env.st, 1)});
    }
    EXPECT_TRUE(env.ui.Messages.empty()) << env.ui.Messages[0].Prompt.toStdString();
    EXPECT_EQ(qvtest::PdfPageCount(qvtest::readFile(pdf)), 1);
    const QImage sheet(png);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet.size(), QSize(1275, 1650));
    // The top left card's frame is drawn (the sheet in the middle of the
    // page, 75 units in): its corner is black, its border coloured.
    EXPECT_EQ(sheet.pixelColor(int((75 + 45 + 20) * 0.5), int((75 + 15 + 20) * 0.5)), QColor(Qt::black));

    ASSERT_TRUE(recording->Ended());
    const auto texts = recording->ItemsOf(Kind::DrawText);
    const auto documents = recording->ItemsOf(Kind::Document);
    ASSERT_EQ(documents.size(), 9);
    for (int i = 0; i < 9; ++i) {
        const QPoint origin = *ProxyPageLayout(9, true, 2400, 3150).SlotOrigin(i);
        const QRect slot(origin, QSize(ProxyCardWidth, ProxyCardHeight));
        const QString name = cards[size_t(i)][0];
        const QString cost = cards[size_t(i)][3] == "10" ? QString(QChar(186)) : cards[size_t(i)][3];
        bool nameIn = false;
        bool costIn = cost.isEmpty();
        for (const auto& it : texts) {
            if (it.Text == name && slot.contains(it.Rect))
                nameIn = true;
            if (!cost.isEmpty() && it.Text == cost && it.FontName == "MagicSymbols" && slot.contains(it.Rect))
                costIn = true;
        }
        EXPECT_TRUE(nameIn) << name.toStdString();
        EXPECT_TRUE(costIn) << name.toStdString();
        EXPECT_TRUE(slot.contains(documents[i].Rect)) << name.toStdString();
        EXPECT_TRUE(documents[i].Text.contains("Our own words for " + name)) << name.toStdString();
    }
    // Templates and edition symbols came from the data folder: nine of each, nothing missing.
    EXPECT_EQ(recording->ItemsOf(Kind::Picture).size(), 18);
    env.st.Slots.Master().CloseHandles();
}

// A printout that is cancelled or fails keeps the window and its queue for
// another try; one that prints closes it.
TEST(ProxyWin, FailedPrintKeepsTheQueue)
{
    ProxyWindowEnv t;
    t.loadMaster();
    t.w->load(1, mwtest::makeDeck(t.env.st, t.env.file("deck.mdb"), {{"Shock", "TE", 4}, {"Bog Imp", "TE", 2}}));
    t.select(1, {0, 1});
    ProxyWin* win = t.command(1);
    ASSERT_NE(win, nullptr);
    ASSERT_EQ(win->ProxyQueueList()->count(), 2);
    win->findChild<QCheckBox*>("ProxyTemplateCheck")->setChecked(false);
    t.env.ui.Messages.clear();
    // Cancel in the printer dialog.
    QTest::mouseClick(win->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(ProxyWin::Loaded(t.env.st), win);
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(win->isEnabled());
    EXPECT_EQ(win->ProxyQueueList()->count(), 2);
    // The printer cannot take the document.
    auto failing = std::make_shared<RecordingPrinter>();
    failing->FailEndDoc = "The printer is out of paper";
    t.env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, failing});
    QTest::mouseClick(win->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(ProxyWin::Loaded(t.env.st), win);
    EXPECT_EQ(win->ProxyQueueList()->count(), 2);
    ASSERT_EQ(t.env.prompts().size(), 1u) << t.env.prompts()[0].toStdString();
    EXPECT_EQ(t.env.prompts()[0], "Print Proxy Error  482\rThe printer is out of paper");
    // Printed: the window closes.
    auto printer = std::make_shared<RecordingPrinter>();
    t.env.ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, printer});
    QTest::mouseClick(win->findChild<QPushButton*>("OK_Button"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(printer->Ended());
    EXPECT_EQ(ProxyWin::Loaded(t.env.st), nullptr);
}
