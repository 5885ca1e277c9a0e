#include "app/app_state.h"
#include "support/test_support.h"
#include "app/services.h"
#include "app/ui/about.h"
#include "app/ui/dialog_box.h"
#include "app/ui/dialog_box_progress.h"
#include "app/ui/place_form.h"
#include "app/version.h"
#include "platform/text/vb_error.h"
#include "platform/ui/qt_ui_services.h"
#include "support/contrast.h"
#include "support/modal_answer.h"
#include "support/other_window.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cmath>

namespace {
struct QtFixture {
    DialogBoxProgress* progress = new DialogBoxProgress();
    QtUiServices ui{std::unique_ptr<ProgressBox>(progress)};
    AppState state;
    QtFixture() { state.Ui = &ui; }
};

DialogBox* shownDialogBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "DialogBox" && w->isVisible())
            return qobject_cast<DialogBox*>(w);
    return nullptr;
}
} // namespace

TEST(AboutBox, HasEveryControlByName)
{
    About box;
    box.show();
    EXPECT_EQ(box.windowTitle(), "About Quorvane");
    for (const char* name : {"Image1", "Image2", "Image3", "Label10", "lblVersion", "Label1", "OK_Button"})
        EXPECT_NE(box.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(box.findChild<QLabel*>("lblVersion")->text(), "Version 7.0 (build 2)");
    EXPECT_EQ(box.findChild<QLabel*>("Label10")->text(), "Quorvane");
    EXPECT_FALSE(box.findChild<QLabel*>("Label1")->text().isEmpty());
    EXPECT_FALSE(box.findChild<QLabel*>("Image3")->pixmap().isNull());
    auto* ok = box.findChild<QPushButton*>("OK_Button");
    EXPECT_EQ(ok->text(), "&OK");
    EXPECT_TRUE(ok->isDefault());
    ok->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// Each text of the About box stands out from the pictures behind it: a
// contrast of at least 4.5:1 against nearly every pixel under its text.
TEST(AboutBox, TextsAreReadableOnTheirBackground)
{
    About box;
    box.show();
    QApplication::processEvents();
    const char* texts[] = {"Label10", "lblVersion", "Label1"};
    for (const char* name : texts)
        box.findChild<QLabel*>(name)->hide();
    const QImage behind = box.grab().toImage();
    for (const char* name : texts)
        box.findChild<QLabel*>(name)->show();
    box.grab().save(qvtest::pictureFolder() + "/about-box.png");
    for (const char* name : texts) {
        QLabel* label = box.findChild<QLabel*>(name);
        const QColor ink = label->palette().color(QPalette::WindowText);
        // Where the text is: the label's rectangle, narrowed to the width of a
        // single-line text centred in it.
        QRect area = label->geometry();
        if (!label->wordWrap()) {
            const int w = QFontMetrics(label->font()).horizontalAdvance(label->text());
            area = QRect(area.center().x() - w / 2, area.top(), w, area.height());
        }
        int low = 0, all = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                ++all;
                if (qvtest::ContrastRatio(ink, behind.pixelColor(x, y)) < 4.5)
                    ++low;
            }
        ASSERT_GT(all, 0) << name;
        EXPECT_LT(double(low) / all, 0.02) << name << ": " << low << " of " << all << " pixels too close in colour";
    }
}

TEST(DialogBoxWindow, ProgressBoxShowsItsControlsAndBlocksOtherWindows)
{
    QtFixture f;
    ShowDialogBox(f.state, "Copying cards...", -1, -1);
    DialogBox* w = shownDialogBox();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Quorvane");
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto* label = w->findChild<QLabel*>("Label");
    auto* button = w->findChild<QPushButton*>("Button");
    ASSERT_TRUE(label && button);
    EXPECT_EQ(label->text(), "Copying cards...");
    EXPECT_EQ(button->text(), "Cancel");
    EXPECT_TRUE(button->isVisible());

    SetDialogBoxText(f.state, "Record 2");
    EXPECT_EQ(label->text(), "Record 2");

    // Cancel: the flag is set, the box stays until the operation unloads it.
    button->click();
    EXPECT_TRUE(DialogBoxCancelled(f.state));
    EXPECT_EQ(shownDialogBox(), w);
    UnloadDialogBox(f.state);
    EXPECT_EQ(shownDialogBox(), nullptr);
    EXPECT_EQ(f.progress->Window(), nullptr);
}

TEST(DialogBoxWindow, EscClosesAtOnceEvenWithoutAButton)
{
    QtFixture f;
    ShowDialogBox(f.state, "Printing...", 0, 0);
    DialogBox* w = shownDialogBox();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(w->findChild<QPushButton*>("Button")->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &esc);
    EXPECT_TRUE(DialogBoxCancelled(f.state));
    EXPECT_EQ(shownDialogBox(), nullptr);
    UnloadDialogBox(f.state); // the operation's unload finds nothing to do

    // The next box is built afresh and clears the flag.
    ShowDialogBox(f.state, "Again", -1, 0);
    EXPECT_FALSE(DialogBoxCancelled(f.state));
    ASSERT_NE(shownDialogBox(), nullptr);
    UnloadDialogBox(f.state);
}

TEST(DialogBoxWindow, NoticeWaitsForOk)
{
    QtFixture f;
    QTimer::singleShot(0, [] {
        DialogBox* w = shownDialogBox();
        ASSERT_NE(w, nullptr);
        auto* button = w->findChild<QPushButton*>("Button");
        EXPECT_EQ(button->text(), "&OK");
        button->click();
    });
    ShowNotice(f.state, "Your library is empty.");
    EXPECT_TRUE(DialogBoxCancelled(f.state));
    EXPECT_EQ(shownDialogBox(), nullptr);
}

// Long work of a command: the box's own loop takes its turns at the work's
// steps, never elsewhere. A click made on another window while the work
// began goes nowhere, the click on Cancel is taken at the box's first turn,
// the work reads it at its next step and ends as it chooses; what it throws
// comes out of the command. Without RunCommand a step runs no event at all.
// Work that a dialog's button starts by RunCommand inside a command (in the
// dialog's own loop) takes the box's turns alike; the box's loop ends before
// the work goes back to the dialog's, whose exec then ends as it would.
TEST(DialogBoxWindow, ACommandsWorkTakesCancelAtItsStepsAndNoOtherInput)
{
    const struct {
        const char* what;
        bool command;   // run by RunCommand
        bool fails;     // the work throws after the box unloads
        bool inDialog;  // started by a dialog's button inside a command
    } cases[] = {{"command", true, false, false},
                 {"command that fails", true, true, false},
                 {"outside a command", false, false, false},
                 {"a dialog's button inside a command", true, false, true},
                 {"a dialog's button inside a command, failing", true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QtFixture f;
        qvtest::OtherWindow other;
        bool turned = false;
        int steps = -1;
        bool unloadedBeforeEnd = false;
        const auto work = [&] {
            other.PostClick();  // made while the work begins, waiting for the program
            QTimer::singleShot(0, [&] {
                turned = true;
                if (DialogBox* box = shownDialogBox())
                    QTest::mouseClick(box->Button(), Qt::LeftButton);
            });
            ShowDialogBox(f.state, "Working...", -1, 0);
            steps = 0;
            while (!DialogBoxCancelled(f.state) && steps < 3) {
                ProgressStep(f.state);
                ++steps;
            }
            UnloadDialogBox(f.state);
            unloadedBeforeEnd = shownDialogBox() == nullptr;
            if (c.fails)
                throw VbError(vberr::PathAccess, QStringLiteral("The disk went away."));
        };
        if (!c.command) {
            work();
            EXPECT_FALSE(turned) << "no event ran inside the work";
            EXPECT_EQ(steps, 3);
        } else if (c.inDialog) {
            bool caught = false;
            int result = -1;
            RunCommand(f.state, [&] {
                QDialog dialog;
                auto* run = new QPushButton(QStringLiteral("Run"), &dialog);
                QObject::connect(run, &QPushButton::clicked, [&] {
                    try {
                        RunCommand(f.state, work);
                    } catch (const VbError&) {
                        caught = true;
                    }
                    dialog.accept();
                });
                result = qvtest::execAnswered(dialog, [run](QDialog&) { run->click(); });
            });
            EXPECT_EQ(result, QDialog::Accepted) << "the dialog's loop ends as it would";
            EXPECT_EQ(caught, c.fails);
            EXPECT_EQ(QThread::currentThread()->loopLevel(), 0);
        } else if (c.fails) {
            EXPECT_THROW(RunCommand(f.state, work), VbError);
        } else {
            RunCommand(f.state, work);
        }
        if (c.command) {
            EXPECT_TRUE(turned);
            EXPECT_TRUE(DialogBoxCancelled(f.state));
            EXPECT_EQ(steps, 0) << "Cancel is read at the first step after the box's turn";
        }
        EXPECT_TRUE(unloadedBeforeEnd);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(other.Clicks(), c.command ? 0 : 1) << "a click on another window is taken only outside long work";
        EXPECT_EQ(shownDialogBox(), nullptr);
    }
}

TEST(FormPlacementWidget, CentresAndKeepsAWindowOnItsScreen)
{
    QWidget w;
    w.resize(200, 100);
    w.show();
    const QRect area = w.screen()->availableGeometry();

    CenterForm(&w);
    const QRect c = w.frameGeometry();
    EXPECT_LE(std::abs(c.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(c.center().y() - area.center().y()), 1);
    EXPECT_EQ(w.size(), QSize(200, 100));

    w.move(area.x() + area.width() + 50, area.y() + 10);
    KeepFormOnScreen(&w);
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(area.x(), area.y() + 10));

    w.resize(area.width() + 300, 100);
    w.move(area.topLeft() + QPoint(20, 20));
    KeepFormOnScreen(&w);
    EXPECT_EQ(w.frameGeometry().left(), area.left());
    EXPECT_EQ(w.frameGeometry().width(), area.width());
}
