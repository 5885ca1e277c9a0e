// "View the error file?" Yes: the log shows, in the desktop's editor when the
// desktop's opener can show it, otherwise in the program's own browser
// window, line for line.
#include "transfer/ui/log_viewer.h"
#include "transfer/ui/transfer_wiring.h"

#include "app/ui/window_registry.h"
#include "db/database_kind.h"
#include "mainwin/mainwin_fixture.h"
#include "support/event_wait.h"
#include "mainwin/ui/frm_browser.h"

#include <QAction>
#include <QFile>
#include <QDir>
#include <QApplication>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextBlock>
#include <QScrollBar>
#include <QScreen>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mwtest;

namespace {

// The desktop's opener ("xdg-open") as a script first on PATH that notes the
// file it was given and ends with the exit status given; or no opener at all.
class DesktopOpener {
public:
    explicit DesktopOpener(std::optional<int> exitStatus)
    {
        const QString bin = dir_.file("bin");
        QDir().mkpath(bin);
        if (exitStatus) {
            const QString script = bin + "/xdg-open";
            qvtest::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + dir_.file("opened.txt").toUtf8() +
                                          "'\nexit " + QByteArray::number(*exitStatus) + "\n");
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        old_ = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8());
    }
    ~DesktopOpener() { qputenv("PATH", old_); }
    QStringList Opened() const
    {
        return QString::fromUtf8(qvtest::readFile(dir_.file("opened.txt"))).split('\n', Qt::SkipEmptyParts);
    }

private:
    qvtest::TempDir dir_;
    QByteArray old_;
};

frmBrowser* browserOf(const AppState& st)
{
    QPointer<frmBrowser>& b = OpenWindow<frmBrowser>(st);
    return b && b->isVisible() ? b.data() : nullptr;
}

QStringList shownLines(frmBrowser* b)
{
    return b->Browser()->toPlainText().split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(LogViewer, ShowsTheLogWhereverTheDesktopCannot)
{
    struct Case {
        const char* What;
        std::optional<int> Opener; // exit status; none: no opener
        bool InBrowser;
    } cases[] = {
        {"no opener", std::nullopt, true},
        {"opener finds no viewer", 3, true},
        {"opener's viewer fails", 4, true},
        {"opener shows it", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Env env;
        Window w(env);
        const QString log = env.file("PriceErr.txt");
        qvtest::writeFile(log, "Cards not found:\r\nLine 3: <b>Fire</b> & Ice\r\nLine 9: Unknown Shores\r\n");
        DesktopOpener opener(c.Opener);
        ShowLogFile(env.st, w.main.get(), log);
        if (c.InBrowser) {
            ASSERT_TRUE(qvtest::waitUntil([&] { return browserOf(env.st) != nullptr; }));
            frmBrowser* b = browserOf(env.st);
            EXPECT_EQ(b->parentWidget(), w.main.get());
            EXPECT_EQ(shownLines(b),
                      QStringList({"Cards not found:", "Line 3: <b>Fire</b> & Ice", "Line 9: Unknown Shores"}));
            EXPECT_EQ(b->StatusText(), "PriceErr.txt");
        } else {
            ASSERT_TRUE(qvtest::waitUntil([&] { return !opener.Opened().isEmpty(); }));
            ASSERT_TRUE(qvtest::waitUntil([] { return RunningLogOpeners() == 0; })); // the opener's end is seen
            EXPECT_EQ(browserOf(env.st), nullptr);
        }
        if (c.Opener) {
            EXPECT_EQ(opener.Opened(), QStringList{log});
        }
        EXPECT_TRUE(env.ui.Messages.empty());
    }
}

// A log shown before and written anew since shows its new lines.
TEST(LogViewer, YesShowsTheNewLogAgain)
{
    Env env;
    Window w(env);
    DesktopOpener opener(3);
    const QString log = env.file("ImportErr.txt");
    qvtest::writeFile(log, "first run\r\n");
    ShowLogFile(env.st, w.main.get(), log);
    ASSERT_TRUE(qvtest::waitUntil([&] { return browserOf(env.st) != nullptr; }));
    EXPECT_EQ(shownLines(browserOf(env.st)), QStringList{"first run"});
    qvtest::writeFile(log, "second run\r\nLine 2: Bolt\r\n");
    ShowLogFile(env.st, w.main.get(), log);
    ASSERT_TRUE(qvtest::waitUntil([&] { return shownLines(browserOf(env.st)).size() == 2; }));
    EXPECT_EQ(shownLines(browserOf(env.st)), QStringList({"second run", "Line 2: Bolt"}));
}

// A log shown in the program's own window opens as the desktop's editor
// would show it, in a normal window (one that does not lean on the desktop
// to maximise it), at a size that shows it: a transfer log as the final
// pass writes it (the deck's path on its first line, rules of 77 dashes,
// one line per card), each line on one line of the window and all of them
// in sight, the path whole in the address box, the window on the screen.
TEST(LogViewer, OpensAtASizeThatShowsItsLines)
{
    Env env;
    Window w(env);
    DesktopOpener opener(std::nullopt);
    const QString folder = env.file("Decks of the season with rather long names/");
    QDir().mkpath(folder);
    const QString log = folder + "exd2in.txt";
    const QByteArray rule(77, '-');
    qvtest::writeFile(log, "DeckName: " + folder.toUtf8() + "Thunderous Wrath of the Ancient Colossus.mdb\r\n" + rule +
                               "\r\nError Log of Cards that your Inventory didn't have / was short:\r\n" + rule +
                               "\r\n\r\nDeck is missing  4 Creature Thunderous Wrath of the Ancient Colossus(s) from 4E.\r\n"
                               "Deck is missing  1 Land Forest (1)(s) from 4E.\r\n");
    ShowLogFile(env.st, w.main.get(), log);
    ASSERT_TRUE(qvtest::waitUntil([&] { return browserOf(env.st) != nullptr; }));
    frmBrowser* b = browserOf(env.st);
    QApplication::processEvents();
    EXPECT_FALSE(b->isMaximized());
    EXPECT_TRUE(b->screen()->availableGeometry().contains(b->frameGeometry()));
    // Every line of the log on one line, all of them in the view.
    QTextBrowser* text = b->Browser();
    QTextDocument* doc = text->document();
    const QSize view = text->viewport()->size();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString() << " wraps in " << view.width() << " pixels";
    EXPECT_LE(doc->idealWidth(), view.width());
    EXPECT_LE(doc->size().height(), view.height());
    // The path whole in the address box.
    QLineEdit* address = b->AddressBox()->lineEdit();
    EXPECT_EQ(address->text(), log);
    EXPECT_LE(address->fontMetrics().horizontalAdvance(address->text()), address->contentsRect().width() - 4)
        << "the address box cuts the path";
}

namespace {

// Notes whether a browser window was ever shown maximised.
struct MaximisedWatch : QObject {
    bool Maximised = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange)
            if (auto* b = qobject_cast<frmBrowser*>(watched); b && (b->windowState() & Qt::WindowMaximized))
                Maximised = true;
        return false;
    }
};

} // namespace

// The first error file shown after a price merge (67 lines as the merge
// writes them) opens in a normal window from the start, never first
// maximised: a desktop without a window manager leaves a window asked to be
// maximised at its first size (290 x 274, 13 lines of the log) and keeps it
// marked maximised. It shows the log's lines as far as the screen holds them.
TEST(LogViewer, APriceMergeLogOpensInANormalWindowThatShowsItsLines)
{
    Env env;
    Window w(env);
    DesktopOpener opener(std::nullopt);
    QByteArray text = "Error Log of Cards that could not be updated\r\n\r\n";
    for (int i = 1; i <= 63; ++i)
        text += QStringLiteral("Card of the list %1").arg(i).leftJustified(29).toUtf8() + "Edition=(none)\r\n";
    text += "\r\n--- end of list ---\r\n";
    const QString log = env.file("PriceErr.txt");
    qvtest::writeFile(log, text);
    MaximisedWatch watch;
    qApp->installEventFilter(&watch);
    ShowLogFile(env.st, w.main.get(), log);
    ASSERT_TRUE(qvtest::waitUntil([&] { return browserOf(env.st) != nullptr; }));
    QApplication::processEvents();
    qApp->removeEventFilter(&watch);
    frmBrowser* b = browserOf(env.st);
    EXPECT_FALSE(watch.Maximised) << "the log's window was first maximised";
    EXPECT_FALSE(b->isMaximized());
    const QRect screen = b->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(b->frameGeometry()));
    QTextBrowser* view = b->Browser();
    ASSERT_EQ(shownLines(b).size(), 65);
    EXPECT_LE(view->document()->idealWidth(), view->viewport()->width());
    // All the lines, or as many as a window as high as the screen shows.
    EXPECT_TRUE(view->document()->size().height() <= view->viewport()->height() ||
                b->frameGeometry().height() >= screen.height() - 1)
        << b->width() << " x " << b->height() << " on " << screen.width() << " x " << screen.height();
}
