#include "app/ui/dialog_box_progress.h"

#include "app/ui/dialog_box.h"
#include "app/ui/place_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QWindow>

namespace {

// Holds the input meant for the program's other windows while it lives:
// keys and clicks that reach them go nowhere, and Esc is noted for the box.
class InputHold : public QObject {
public:
    explicit InputHold(const QPointer<DialogBox>& box) : box_(box) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

    bool EscSeen() const { return escSeen_; }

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
        if (box_ && isOfBox(target))
            return false;
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            escSeen_ = true;
        return true;
    }

private:
    bool isOfBox(QObject* target) const
    {
        if (auto* w = qobject_cast<QWidget*>(target))
            return w->window() == box_.data();
        if (auto* win = qobject_cast<QWindow*>(target))
            return box_->windowHandle() == win;
        return false;
    }

    QPointer<DialogBox> box_;
    bool escSeen_ = false;
};

} // namespace

DialogBoxProgress::DialogBoxProgress(QWidget* owner)
    : owner_(owner)
{
}

DialogBoxProgress::~DialogBoxProgress()
{
    delete window_.data();
}

void DialogBoxProgress::Sync()
{
    if (!IsLoaded()) {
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
    if (w->isVisible())
        return;
    // What the user typed or clicked while the work began waits for the
    // program: it is taken now, before the box blocks the other windows (a
    // blocked window would drop it unseen, a window after the box would get
    // it late), with Esc kept for the box.
    bool esc = false;
    {
        InputHold hold(window_);
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        esc = hold.EscSeen();
    }
    if (!IsLoaded() || window_ != w)
        return;  // the waiting events unloaded the box
    // Shown and active: what the user types from now on goes to the box
    // (the other windows are blocked).
    w->show();
    w->activateWindow();
    if (esc)
        EscPressed();
}

void DialogBoxProgress::RunModal()
{
    if (!window_)
        return;
    window_->setWindowModality(Qt::ApplicationModal);
    window_->exec();
}
