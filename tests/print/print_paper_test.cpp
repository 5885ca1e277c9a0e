// Printouts reaching paper and PDF: the system print dialog with its PDF
// choice, job submission to a printer queue, text kept inside the printable
// width, one message per failure, proxy pictures held once per PDF.

#include "analysis/stats_fixture.h"
#include "db/master_list.h"
#include "support/told_files.h"
#include "app/print_format.h"
#include "db/card_database.h"
#include "db/slot_database.h"
#include "mainwin/mainwin_fixture.h"
#include "platform/print/print_job.h"
#include "platform/print/qt_printer.h"
#include "platform/print/recording_printer.h"
#include "platform/ui/qt_ui_services.h"
#include "platform/ui/scripted_progress_box.h"
#include "print/card_list_print_command.h"
#include "print/card_list_printout.h"
#include "print/proxy_print.h"
#include "print/rulings_report.h"
#include "print/trade_list.h"
#include "print/ui/print_wiring.h"
#include "support/card_file_builder.h"
#include "support/modal_answer.h"
#include "support/pdf_pages.h"
#include "print/told_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QString PdfChoice = QStringLiteral("Print to File (PDF)");

QStringList comboItems(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

// Answers the system print dialog with its PDF choice and the file `path`.
void answerWithPdf(QPrintDialog& dialog, const QString& path)
{
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr);
    const int pdf = printers->findText(PdfChoice);
    ASSERT_GE(pdf, 0) << comboItems(*printers).join(", ").toStdString();
    printers->setCurrentIndex(pdf);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    dialog.accept();
}

// A printer queue that refuses (or takes) every job, keeping what it was given.
struct FakeQueue : PrintJobSubmitter {
    QString Refusal;
    std::vector<PrintJob> Jobs;
    QByteArray FirstBytes; // of the spooled file, at submission
    bool Submit(const PrintJob& job, QString& error) override
    {
        Jobs.push_back(job);
        QFile f(job.File);
        if (f.open(QIODevice::ReadOnly))
            FirstBytes = f.read(5);
        if (Refusal.isEmpty())
            return true;
        error = Refusal;
        return false;
    }
};

std::shared_ptr<QtPrinter> queuePrinter(const std::shared_ptr<FakeQueue>& queue)
{
    QPrinter chosen(QPrinter::HighResolution);
    chosen.setDocName(QStringLiteral("Quorvane test"));
    return QtPrinter::ForJob(chosen, queue);
}

// Every text a QtPrinter draws, with its extent.
struct DrawnTexts {
    struct Text {
        QRectF Extent;
        QString String;
    };
    std::vector<Text> All;
    void watch(QtPrinter& p)
    {
        p.SetTextObserver([this](const QtPrinter::DrawnText& t) { All.push_back({t.Extent, t.Text}); });
    }
    bool has(const QString& s) const
    {
        for (const Text& t : All)
            if (t.String == s)
                return true;
        return false;
    }
};

// Rules text long enough to fill its column's lines to the edge.
const QString RulesText = QStringLiteral(
    "That player must play it immediately or discard it; at the beginning of each upkeep, each player "
    "sacrifices a permanent unless that player pays 2 life. Whenever a creature enters the battlefield, "
    "its controller draws a card and then discards a card at random.");

struct PaperEnv : StatsEnv {
    PaperEnv()
    {
        State.Settings.PrintHeader = -1;
        State.Settings.PrintStats = -1;
        State.Settings.PrintNotes = -1;
        State.Settings.TradeListBuySell = 3;
        State.Paths.SortOrder[5] = QStringLiteral("[Name]");
    }
    // A 60-card deck of 26 rares, 23 uncommons and 11 commons, all non-foil
    // (or the same cards as a master list), shown in grid 1.
    QString deck(DatabaseKind kind = DatabaseKind::Deck)
    {
        std::vector<CardRow> rows;
        auto add = [&](int n, const QString& rarity, const QString& prefix) {
            for (int i = 0; i < n; ++i) {
                rows.push_back(deckRow(1, prefix + QString::number(i), "R", "Instant", "1R",
                                       {{"Rarity", rarity}, {"Text", RulesText}}));
                if (kind == DatabaseKind::Master)
                    rows.back().erase("Qty");
            }
        };
        add(26, "R", "Rare card ");
        add(23, "U", "Uncommon card ");
        add(11, "C", "Common card ");
        return load(kind, rows, 1, kind == DatabaseKind::Master ? QStringLiteral("list.mdb") : QString());
    }
    void inventory()
    {
        std::vector<CardRow> rows;
        for (int i = 0; i < 40; ++i)
            rows.push_back({{"Qty", 2}, {"Buy", i % 2}, {"Sell", (i + 1) % 2}, {"Used", 0}, {"Value", 1.5},
                            {"Name", QStringLiteral("Inventory card with a long name %1").arg(i)}, {"Edition", "4E"},
                            {"Rarity", "U"}, {"Color", "G"}, {"PrintFormat", "NF"}});
        State.Slots.DefaultInventoryPath = load(DatabaseKind::Inventory, rows, 2, QStringLiteral("inv.mdb"));
    }
};

// The paper sizes and orientations a printout is checked on.
struct Paper {
    QPageSize::PageSizeId Size;
    QPageLayout::Orientation Orientation;
    const char* Name;
};
const Paper Papers[] = {
    {QPageSize::Letter, QPageLayout::Portrait, "Letter portrait"},
    {QPageSize::Letter, QPageLayout::Landscape, "Letter landscape"},
    {QPageSize::A4, QPageLayout::Portrait, "A4 portrait"},
    {QPageSize::A4, QPageLayout::Landscape, "A4 landscape"},
};

std::shared_ptr<QtPrinter> pdfOn(const QString& path, const Paper& paper)
{
    std::shared_ptr<QtPrinter> p = QtPrinter::ForPdf(path);
    p->Device().setPageSize(QPageSize(paper.Size));
    p->Device().setPageOrientation(paper.Orientation);
    return p;
}

void expectInsideWidth(const DrawnTexts& drawn, const QtPrinter& p, const std::string& what)
{
    ASSERT_FALSE(drawn.All.empty()) << what;
    for (const DrawnTexts::Text& t : drawn.All) {
        EXPECT_GE(t.Extent.left(), -0.5) << what << ": " << t.String.toStdString();
        EXPECT_LE(t.Extent.right(), p.ScaleWidth() + 0.5)
            << what << ": \"" << t.String.toStdString() << "\" ends at " << t.Extent.right() << " of "
            << p.ScaleWidth();
    }
}

// Answers the modal boxes that open, in turn, one step each, from a timer
// that also runs inside their event loops; a box beyond the steps is noted
// by its title and closed.
class ModalSteps {
public:
    explicit ModalSteps(std::vector<std::function<void(QWidget*)>> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box == last_)
                return;
            last_ = box;
            if (next_ < steps_.size()) {
                steps_[next_++](box);
            } else {
                Unexpected << box->windowTitle();
                box->close();
            }
        });
        timer_.start();
    }
    size_t Taken() const { return next_; }
    QStringList Unexpected;

private:
    std::vector<std::function<void(QWidget*)>> steps_;
    size_t next_ = 0;
    QPointer<QWidget> last_;
    QTimer timer_;
};

} // namespace

// The program's print dialog always offers a PDF file, for every kind of
// request, and opens with it on a system without printers; the plain text
// box is left out only where the request asks.
TEST(PrintDialog, OffersPdfOutput)
{
    struct Case {
        const char* What;
        PrinterDialogRequest Request;
        bool TextBox;
    };
    const Case cases[] = {
        {"card list", {QStringLiteral("Print User Deck"), true, false, false, false, QStringLiteral("Burn"), QString()}, true},
        {"trade list", {QStringLiteral("Print Trade List"), false, false, true, false, QString(), QString()}, true},
        {"proxies", {QStringLiteral("Print a Proxy"), false, false, true, true, QString(), QString()}, false},
    };
    for (const Case& c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        std::unique_ptr<QPrintDialog> dialog = QtUiServices::BuildPrintDialog(printer, c.Request, nullptr);
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile)) << c.What;
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr) << c.What;
        EXPECT_TRUE(comboItems(*printers).contains(PdfChoice)) << c.What;
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            EXPECT_EQ(printers->currentText(), PdfChoice) << c.What;
            EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat) << c.What;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(name, nullptr);
            EXPECT_TRUE(name->text().endsWith(".pdf")) << name->text().toStdString();
        }
        EXPECT_EQ(dialog->findChild<QCheckBox*>(QStringLiteral("PrintToTextFile")) != nullptr, c.TextBox) << c.What;
        dialog->reject();
    }
}

// Proxies and the trade list through the program's own printer chooser,
// answered with its PDF choice: the PDF files are written; the chooser
// offers the folder of the last PDF next time.
TEST(PrintDialog, PrintoutsReachPdfThroughTheChooser)
{
    PaperEnv env;
    QtUiServices real(std::make_unique<ScriptedProgressBox>());
    env.Ui.PrinterChooser = [&real](const PrinterDialogRequest& r) { return real.ChoosePrinter(r); };

    // Proxies: a master list and a deck in the top grid.
    qvtest::CardFileBuilder b(env.file("master.mdb"));
    b.Create([&](const QString& p) { CreateMasterDB(p); })
        .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Rarity", "C"}, {"Artist", "Ann Artist"}});
    for (int i = 1; i <= 5; ++i)
        b.Row({{"Name", QStringLiteral("Card %1").arg(i)}, {"Edition", "TE"}, {"Color", "R"}, {"Cost", "R"},
               {"Text", "Our own words."}, {"Type", "Instant"}});
    OpenMasterTold(env.State, b.Build());
    env.deck();
    env.State.Settings.ProxiesPerPage = 4;
    env.State.Settings.ProxyTemplate = 0;

    const QString proxies = env.file("proxies.pdf");
    {
        qvtest::ModalAnswer<QPrintDialog> answer([&](QPrintDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Print a Proxy");
            answerWithPdf(d, proxies);
        });
        QStringList queue;
        for (int i = 1; i <= 5; ++i)
            queue << QStringLiteral("Card %1\tTE\tC").arg(i);
        EXPECT_TRUE(toldprint::Proxy(env.State, ProxyPrintRequest{queue, 0, {}, &SlotOfGrid(env.State, 1)}));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
    ASSERT_TRUE(QFile::exists(proxies));
    const QByteArray pdf = qvtest::readFile(proxies);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(qvtest::PdfPageCount(pdf), 2);

    // The trade list, to a second file; the dialog starts in the folder of the first.
    env.inventory();
    const QString trade = env.file("sub/trade.pdf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(trade).absolutePath()));
    {
        qvtest::ModalAnswer<QPrintDialog> answer([&](QPrintDialog& d) {
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(QFileInfo(name->text()).absolutePath(), QFileInfo(proxies).absolutePath());
            answerWithPdf(d, trade);
        });
        toldprint::TradeList(env.State, [] { return true; });
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
    ASSERT_TRUE(QFile::exists(trade));
    EXPECT_TRUE(qvtest::readFile(trade).startsWith("%PDF"));

    // Cancel in the dialog: nothing printed, the proxy run says it printed nothing.
    {
        qvtest::ModalAnswer<QPrintDialog> answer([](QPrintDialog& d) { d.reject(); });
        EXPECT_FALSE(toldprint::Proxy(env.State, ProxyPrintRequest{{QStringLiteral("Card 1\tTE\tC")}, 0, {}, &SlotOfGrid(env.State, 1)}));
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_TRUE(env.prompts().isEmpty());
    env.State.Slots.Master().CloseHandles();
}

// A job handed to a printer queue: the spooled pages go with the queue's
// options; a queue that refuses the job makes the printout fail with its own
// message, once, and the proxy queue is kept.
TEST(PrintJob, RefusedJobIsThePrintoutsFailure)
{
    PaperEnv env;
    env.deck();
    env.inventory();

    // Taken: the spooled file is a PDF while it is handed over, and is gone afterwards.
    {
        auto queue = std::make_shared<FakeQueue>();
        std::shared_ptr<QtPrinter> p = queuePrinter(queue);
        env.Ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, p});
        toldprint::TradeList(env.State, [] { return true; });
        EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
        ASSERT_EQ(queue->Jobs.size(), 1u);
        EXPECT_EQ(queue->FirstBytes, "%PDF-");
        EXPECT_EQ(queue->Jobs[0].Title, "Quorvane test");
        EXPECT_FALSE(QFile::exists(queue->Jobs[0].File));
    }

    const QString refusal = QStringLiteral("The printer Desk did not accept the printout: not accepting jobs");

    // Trade list.
    {
        env.Ui.Messages.clear();
        auto queue = std::make_shared<FakeQueue>();
        queue->Refusal = refusal;
        env.Ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, queuePrinter(queue)});
        toldprint::TradeList(env.State, [] { return true; });
        EXPECT_EQ(env.prompts(), QStringList{QStringLiteral("The trade list was not printed\r") + refusal});
        ASSERT_EQ(queue->Jobs.size(), 1u);
        EXPECT_FALSE(QFile::exists(queue->Jobs[0].File));
    }
    // Card list.
    {
        env.Ui.Messages.clear();
        auto queue = std::make_shared<FakeQueue>();
        queue->Refusal = refusal;
        std::shared_ptr<QtPrinter> p = queuePrinter(queue);
        PrintFormatType format;
        SetDefaultPrintFormat(DatabaseKind::Deck, format);
        toldprint::CardList(env.State, 1, format, p.get());
        EXPECT_EQ(env.prompts(), QStringList{QStringLiteral("The card list was not printed\r") + refusal});
    }
    // Rulings report.
    {
        env.Ui.Messages.clear();
        auto queue = std::make_shared<FakeQueue>();
        queue->Refusal = refusal;
        env.Ui.OpenFileAnswers.push_back(SlotOfGrid(env.State, 1).Path());
        env.Ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, queuePrinter(queue)});
        toldprint::Rulings(env.State);
        EXPECT_EQ(env.prompts(), QStringList{QStringLiteral("The rulings report was not printed\r") + refusal});
    }
    // Proxies: the error of the proxy printout, and no success.
    {
        qvtest::CardFileBuilder b(env.file("master.mdb"));
        b.Create([&](const QString& p) { CreateMasterDB(p); })
            .Defaults({{"Value", 0}, {"Mana", 0}, {"PrintFormat", "NF"}, {"Rarity", "C"}, {"Artist", "Ann Artist"}});
        b.Row({{"Name", "Shock"}, {"Edition", "TE"}, {"Color", "R"}, {"Cost", "R"}, {"Type", "Instant"}});
        OpenMasterTold(env.State, b.Build());
        env.State.Settings.ProxiesPerPage = 4;
        env.Ui.Messages.clear();
        auto queue = std::make_shared<FakeQueue>();
        queue->Refusal = refusal;
        env.Ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, queuePrinter(queue)});
        EXPECT_FALSE(toldprint::Proxy(env.State, ProxyPrintRequest{{QStringLiteral("Shock\tTE\tC")}, 0, {}, &SlotOfGrid(env.State, 1)}));
        EXPECT_EQ(env.prompts(), QStringList{QStringLiteral("Print Proxy Error  482\r") + refusal});
        env.State.Slots.Master().CloseHandles();
    }
}

// Every text drawn by the real printer for a card list with its statistics,
// a trade list and a rulings report lies inside the printable width, on
// Letter and A4, portrait and landscape; every statistics value reaches the
// paper, and the trade list's headings fit their columns at 1,200 dpi.
TEST(PrintableWidth, NothingDrawnPastTheEdge)
{
    PaperEnv env;
    env.State.Settings.PrintMargin = -1;
    const QString list = env.deck(DatabaseKind::Master);
    const QString deck = env.deck();
    env.inventory();
    for (const Paper& paper : Papers) {
        const bool landscape = paper.Orientation == QPageLayout::Landscape;
        // Card list, built-in Deck and Master formats, with statistics.
        for (DatabaseKind kind : {DatabaseKind::Deck, DatabaseKind::Master}) {
            PrintFormatType format;
            SetDefaultPrintFormat(kind, format);
            format.Orientation[KindIndex(kind)] = landscape ? "L" : "P";
            format.FontSize[KindIndex(kind)] = 10;
            // The cards' file of the kind printed with the kind's format.
            env.show(kind == DatabaseKind::Deck ? deck : list);
            std::shared_ptr<QtPrinter> p = pdfOn(env.file("list.pdf"), paper);
            DrawnTexts drawn;
            drawn.watch(*p);
            env.Ui.Messages.clear();
            toldprint::CardList(env.State, 1, format, p.get());
            EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
            const std::string what = std::string("card list ") + (kind == DatabaseKind::Deck ? "deck " : "master ") + paper.Name;
            expectInsideWidth(drawn, *p, what);
            for (const char* piece : {" 26 Rare(s)", "23 Uncommon(s)", "11 Common(s)", "0 Foil(s)", "60 Non-Foil(s)"})
                EXPECT_TRUE(drawn.has(QString::fromLatin1(piece))) << what << ": " << piece;
        }
        env.show(deck);
        // Trade list (portrait by its own layout).
        {
            std::shared_ptr<QtPrinter> p = pdfOn(env.file("trade.pdf"), paper);
            DrawnTexts drawn;
            drawn.watch(*p);
            env.Ui.Messages.clear();
            env.Ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, p});
            toldprint::TradeList(env.State, [] { return true; });
            EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
            expectInsideWidth(drawn, *p, std::string("trade list ") + paper.Name);
            for (const char* heading : {"Qty", "Name", "Value", "Rar", "Edi", "Col"})
                EXPECT_TRUE(drawn.has(QString::fromLatin1(heading))) << paper.Name << ": " << heading;
            EXPECT_FALSE(drawn.has("Rarity"));
            EXPECT_FALSE(drawn.has("Edition"));
        }
        // Rulings report of the deck.
        {
            std::shared_ptr<QtPrinter> p = pdfOn(env.file("rulings.pdf"), paper);
            DrawnTexts drawn;
            drawn.watch(*p);
            env.Ui.Messages.clear();
            env.Ui.OpenFileAnswers.push_back(SlotOfGrid(env.State, 1).Path());
            env.Ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, p});
            toldprint::Rulings(env.State);
            EXPECT_TRUE(env.prompts().isEmpty()) << env.prompts().join("|").toStdString();
            expectInsideWidth(drawn, *p, std::string("rulings ") + paper.Name);
        }
    }
}

// A line wider than the page goes on below, from where it began; a word
// wider than a cell is broken inside the cell.
TEST(PrintableWidth, LongLinesAndWordsWrap)
{
    qvtest::TempDir dir;
    std::shared_ptr<QtPrinter> p = QtPrinter::ForPdf(dir.file("wrap.pdf"));
    DrawnTexts drawn;
    drawn.watch(*p);
    p->SetFontSize(14);
    p->SetCurrentX(p->ScaleWidth() / 4.0);
    QString words;
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    p->WriteLine(words.trimmed());
    const QString longWord(120, QLatin1Char('W'));
    const QRect cell(p->ScaleWidth() - 600, 3000, 500, 20000);
    p->DrawText(cell, longWord, drawtext::WordBreak | drawtext::NoPrefix);
    ASSERT_TRUE(p->EndDoc());
    expectInsideWidth(drawn, *p, "long line");
    QString joined;
    for (size_t i = 0; i + 1 < drawn.All.size(); ++i) {
        EXPECT_NEAR(drawn.All[i].Extent.left(), p->ScaleWidth() / 4.0, 1.0);
        joined += drawn.All[i].String + (i + 2 < drawn.All.size() ? " " : "");
    }
    EXPECT_GT(drawn.All.size(), 2u);
    EXPECT_EQ(joined, words.trimmed());
    const QRectF cellText = drawn.All.back().Extent;
    EXPECT_LE(cellText.right(), cell.right() + 1.5);
    EXPECT_GT(cellText.height(), p->TextHeight() * 2);
}

// One message for one failure; a deck without its Info table is named.
TEST(PrintFailures, OneMessageNamingWhatFailed)
{
    PaperEnv env;
    env.deck();
    env.inventory();
    // The trade list into a file of a folder that is not there.
    env.Ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, true, nullptr});
    env.Ui.SaveFileAnswers.push_back(env.file("missing/trade.txt"));
    toldprint::TradeList(env.State, [] { return true; });
    ASSERT_EQ(env.prompts().size(), 1) << env.prompts().join("|").toStdString();
    EXPECT_TRUE(env.prompts()[0].contains("trade.txt")) << env.prompts()[0].toStdString();

    // A deck whose Info table is gone.
    env.Ui.Messages.clear();
    {
        DatabasePtr db = OpenDatabase(SlotOfGrid(env.State, 1).Path());
        db->DeleteTableDef(QStringLiteral("Info"));
        db->Close();
    }
    auto printer = std::make_shared<RecordingPrinter>();
    env.Ui.PrinterAnswers.push_back(PrinterDialogAnswer{false, false, printer});
    CardListPrintHost host;
    host.ShowPrintFormat = [](const PrintFormatRequest& r) { return PrintFormatAnswer{r.Title, 1}; };
    toldprint::StartCardList(env.State, 1, host);
    ASSERT_EQ(env.prompts().size(), 1) << env.prompts().join("|").toStdString();
    EXPECT_TRUE(env.prompts()[0].contains("Info table")) << env.prompts()[0].toStdString();
    EXPECT_TRUE(env.prompts()[0].contains(QFileInfo(SlotOfGrid(env.State, 1).Path()).fileName()));
    EXPECT_FALSE(printer->Ended());
    EXPECT_TRUE(printer->ItemsOf(RecordingPrinter::Item::Kind::Text).isEmpty());
}

// The program's own boxes as it runs them (QtUiServices, the main window as
// the owner of last resort): a message from a main-window command belongs to
// the main window, also while no window of ours is active; File > Print's
// chooser is the system print dialog over the main window, offering the PDF
// file, and closing it prints nothing and says nothing.
TEST(RealOwner, MainWindowOwnsItsMessagesAndThePrinterChooser)
{
    mwtest::Env env;
    mwtest::Window w(env);
    ConnectPrinting(*w.main);
    w.load(1, mwtest::makeDeck(env.st, env.file("deck.mdb"), {{"Shock", "TE", 4}}));
    env.st.Slots.Master().Close(); // Print > Proxy then says that none is loaded
    QtUiServices real(std::make_unique<ScriptedProgressBox>());
    real.SetOwner(w.main.get());
    env.st.Ui = &real;
    w.main->activateWindow();
    QApplication::processEvents();

    struct Seen {
        QPointer<QWidget> Owner;
        QString Text;
    };
    std::vector<Seen> seen;
    auto noteAndPressEnter = [&seen](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        seen.push_back({box->parentWidget(), message ? message->text() : box->windowTitle()});
        QTest::keyClick(box, Qt::Key_Return);
    };
    const QString noMaster = "There is no Master Database defined.\nYou must load a Master Database first.";
    for (bool mainShown : {true, false}) {
        SCOPED_TRACE(mainShown ? "main window active" : "no window shown");
        if (!mainShown)
            w.main->hide();
        QApplication::processEvents();
        seen.clear();
        ModalSteps steps({noteAndPressEnter});
        w.main->MenuItem("mnuPrintProxy")->trigger();
        QApplication::processEvents();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Owner, w.main.get());
        EXPECT_EQ(seen[0].Text, noMaster);
        EXPECT_TRUE(steps.Unexpected.isEmpty()) << steps.Unexpected.join("|").toStdString();
    }
    w.main->show();
    w.main->activateWindow();
    QApplication::processEvents();

    QPointer<QWidget> chooserOwner;
    QStringList offered;
    ModalSteps steps({
        [](QWidget* which) {
            auto* top = which->findChild<QCheckBox*>("Check3D1");
            auto* ok = which->findChild<QPushButton*>("OK");
            ASSERT_TRUE(top && ok) << which->metaObject()->className() << " " << which->windowTitle().toStdString();
            top->setChecked(true);
            QTest::mouseClick(ok, Qt::LeftButton);
        },
        [&](QWidget* chooser) {
            auto* dialog = qobject_cast<QPrintDialog*>(chooser);
            ASSERT_NE(dialog, nullptr) << chooser->metaObject()->className();
            chooserOwner = dialog->parentWidget();
            EXPECT_EQ(dialog->windowTitle(), "Print User Deck");
            if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
                offered = comboItems(*printers);
            dialog->reject();
        },
    });
    w.main->MenuItem("mnuPrint")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(steps.Taken(), 2u);
    EXPECT_EQ(chooserOwner, w.main.get());
    EXPECT_TRUE(offered.contains(PdfChoice)) << offered.join(", ").toStdString();
    EXPECT_TRUE(steps.Unexpected.isEmpty()) << steps.Unexpected.join("|").toStdString();
    env.st.Ui = &env.ui;
}
