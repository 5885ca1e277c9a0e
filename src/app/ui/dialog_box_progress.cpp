#include "app/ui/dialog_box_progress.h"

#include "app/ui/dialog_box.h"
#include "app/ui/place_form.h"
#include "platform/ui/work_fiber.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace {

// Holds the input meant for the program's other windows while the box is
// shown: keys and clicks that reach them go nowhere (the window above the
// box, a message its work asks, still gets its own), and Esc among them is
// the box's Esc.
class InputHold : public QObject {
public:
    InputHold(const QPointer<DialogBox>& box, std::function<void()> esc) : box_(box), esc_(std::move(esc))
    {
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* target, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        if (!box_ || !box_->isVisible() || isOf(target, box_.data()))
            return false;
        if (QWidget* above = QApplication::activeModalWidget(); above && above != box_.data() && isOf(target, above))
            return false;
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            // Told once the event is done with (Esc unloads the box).
            QTimer::singleShot(0, box_.data(), esc_);
        }
        return true;
    }

private:
    static bool isOf(QObject* target, QWidget* window)
    {
        if (auto* w = qobject_cast<QWidget*>(target))
            return w->window() == window;
        if (auto* win = qobject_cast<QWindow*>(target))
            return window->windowHandle() == win;
        return false;
    }

    QPointer<DialogBox> box_;
    std::function<void()> esc_;
};

// The longest the work runs between two turns of the box's loop.
constexpr int SliceMs = 25;

} // namespace

DialogBoxProgress::DialogBoxProgress(QWidget* owner)
    : owner_(owner)
{
}

DialogBoxProgress::~DialogBoxProgress()
{
    hold_.reset();
    delete window_.data();
}

void DialogBoxProgress::Sync()
{
    if (!IsLoaded()) {
        hold_.reset();
        if (DialogBox* w = window_.data()) {
            window_.clear();
            w->hide();
            w->deleteLater();
        }
        return;
    }
    if (!window_) {
        window_ = new DialogBox(owner_);
        QObject::connect(window_, &DialogBox::buttonClicked, window_, [this] { ButtonClicked(); });
        QObject::connect(window_, &DialogBox::escPressed, window_, [this] { EscPressed(); });
        CenterForm(window_);
    }
    DialogBox* w = window_;
    w->Label()->setText(Text());
    w->Button()->setText(ButtonCaption());
    w->Button()->setVisible(ButtonVisible());
    if (IsModal())
        return; // RunModal shows it
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != OnTop()) {
        const QPoint pos = w->pos();
        w->setWindowFlag(Qt::WindowStaysOnTopHint, OnTop()); // hides the window
        w->move(pos);
    }
    w->setWindowModality(Qt::ApplicationModal);
    if (!hold_)
        hold_ = std::make_unique<InputHold>(window_, [this] { EscPressed(); });
    if (w->isVisible())
        return;
    // Shown and active: what the user types from now on goes to the box
    // (the other windows are blocked). It paints when the work steps.
    w->show();
    w->activateWindow();
    ++showCount_;
}

void DialogBoxProgress::RunModal()
{
    if (!window_)
        return;
    window_->setWindowModality(Qt::ApplicationModal);
    window_->exec();
}

bool DialogBoxProgress::CanStep() const
{
    return WorkFiber::Current() == fiber_ && fiber_;
}

void DialogBoxProgress::RunWork(const std::function<void()>& work)
{
    if (fiber_) {
        if (WorkFiber::Current() == fiber_ && QThread::currentThread()->loopLevel() != resumedAtLevel_ && !turning_) {
            // Started by a window inside the running command's work (a
            // button of a dialog it shows): it takes the box's turns there.
            runInsideLoop(work);
            return;
        }
        // A command the running one starts is part of it.
        work();
        return;
    }
    WorkFiber fiber(work);
    fiber_ = &fiber;
    slice_.start();
    resumedAtLevel_ = QThread::currentThread()->loopLevel();
    while (!fiber.Resume()) {
        // The work stopped between two steps with the box shown: the box's
        // own loop runs and hands the work a slice of time at each turn,
        // until the work ends or unloads the box.
        QPointer<DialogBox> w = window_;
        if (!w || !IsLoaded() || !w->isVisible())
            continue;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, w, [&] {
            if (WorkFiber::Current())
                return;  // the work runs (a box it asks has a loop of its own)
            slice_.start();
            resumedAtLevel_ = QThread::currentThread()->loopLevel();
            turning_ = true;
            const bool ended = fiber.Resume();
            turning_ = false;
            if (ended || window_ != w || !IsLoaded() || leaving_) {
                leaving_ = false;
                turn.stop();
                if (w && w->isVisible())
                    w->done(QDialog::Accepted);
            }
        });
        turn.start(0);
        w->exec();
        turn.stop();
        if (w && IsLoaded() && window_ == w && !w->isVisible()) {
            // The work ended with the box still up: it stays, as shown before.
            w->show();
        }
        if (fiber.Ended())
            break;
    }
    fiber_ = nullptr;
    if (fiber.Error)
        std::rethrow_exception(fiber.Error);
}

void DialogBoxProgress::runInsideLoop(const std::function<void()>& work)
{
    // The box's turns come back to the loop the work runs in: the steps
    // stop there, and not in the loop of the command's own code.
    const int outerLevel = resumedAtLevel_;
    resumedAtLevel_ = QThread::currentThread()->loopLevel();
    slice_.start();
    std::exception_ptr error;
    try {
        work();
    } catch (...) {
        error = std::current_exception();
    }
    if (turning_ && WorkFiber::CanYield()) {
        // Resumed by a turn of the box's loop, which runs above the loop
        // this work came from: that loop ends first (the box stays when it
        // is still loaded), so the loops end in the order they began.
        leaving_ = true;
        WorkFiber::Yield();
    }
    resumedAtLevel_ = outerLevel;
    if (error)
        std::rethrow_exception(error);
}

void DialogBoxProgress::Step()
{
    if (!fiber_ || WorkFiber::Current() != fiber_ || !WorkFiber::CanYield() || !window_ || !IsLoaded()
        || !window_->isVisible())
        return;
    // A window the work asks with is up, or the work runs inside a loop of
    // its own (a dialog's): the loops end in the order they began, so the
    // box's turn waits until the work is back where it was resumed.
    if (QApplication::activeModalWidget() != window_.data()
        || QThread::currentThread()->loopLevel() != resumedAtLevel_)
        return;
    if (slice_.isValid() && slice_.elapsed() < SliceMs && shownSteps_ == showCount_)
        return;
    shownSteps_ = showCount_;
    WorkFiber::Yield();
}
