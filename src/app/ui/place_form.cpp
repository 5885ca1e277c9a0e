#include "app/ui/place_form.h"

#include "app/form_placement.h"
#include "app/ui/window_metrics.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QScreen>
#include <QWidget>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {
QRect screenArea(QWidget* form)
{
    QScreen* screen = form->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The window's outer box. A window not shown yet has no frame: the frame it
// will get is counted in, so that the box placed is the one the user sees.
FormRect formRect(QWidget* form, const QRect& area)
{
    QRect g = form->isWindow() ? form->frameGeometry() : form->geometry();
    if (form->isWindow() && !form->isVisible() && g.size() == form->size())
        g.setSize(g.size().grownBy(WindowFrame(form)));
    return FormRect{double(g.x() - area.x()), double(g.y() - area.y()), double(g.width()), double(g.height())};
}

// Puts a window's frame's corner at `at`. A window the window system has
// made but not framed yet (a window manager frames a window as it shows it)
// is placed by its client area: the frame it will get is counted in.
void moveFrameTo(QWidget* window, QPoint at)
{
    const QWindow* handle = window->isWindow() ? window->windowHandle() : nullptr;
    if (window->testAttribute(Qt::WA_WState_Created) && handle && handle->handle() && handle->frameMargins().isNull()) {
        const QMargins frame = WindowFrame(window);
        at += QPoint(frame.left(), frame.top());
    }
    window->move(at);
}

void apply(QWidget* form, const QRect& area, const FormRect& before, const FormRect& after)
{
    if (after.Width != before.Width || after.Height != before.Height) {
        // The frame's share stays; the client area gives way.
        const int dw = int(std::lround(before.Width - after.Width));
        const int dh = int(std::lround(before.Height - after.Height));
        form->resize(std::max(1, form->width() - dw), std::max(1, form->height() - dh));
    }
    moveFrameTo(form, QPoint(area.x() + int(std::lround(after.Left)), area.y() + int(std::lround(after.Top))));
}
} // namespace

namespace {

// The window's frame as it lies (or, not shown yet, as it will lie; the
// window system not having told its frame yet, with the usual frame), and
// the part of it the frame adds around the client area.
QRect frameBox(QWidget* window, QMargins* frame)
{
    *frame = WindowFrame(window);
    const QRect outer = window->frameGeometry();
    if (!window->isVisible() && outer.size() == window->size())
        return QRect(outer.topLeft(), outer.size().grownBy(*frame));
    return window->geometry().marginsAdded(*frame);
}

int keptIn(int at, int length, int from, int room) { return length >= room ? from : std::clamp(at, from, from + room - length); }

// Makes the window's frame fit its screen's work area: smaller where it is
// larger, and, with `move`, moved in by as much as it stands out.
void keepInside(QWidget* window, bool move)
{
    if (!window || !window->isWindow())
        return;
    // At a scale of a fraction (150 %), the frame's pixels round to the
    // program's either way: a pixel of the work area is kept free.
    const double scale = window->devicePixelRatioF();
    const int slack = std::abs(scale - std::round(scale)) > 0.01 ? 1 : 0;
    const QRect area = screenArea(window).adjusted(0, 0, -slack, -slack);
    QMargins frame;
    const QRect box = frameBox(window, &frame);
    if (area.contains(box) || (!move && box.width() <= area.width() && box.height() <= area.height()))
        return;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    QSize client = window->size();
    if (box.width() > area.width())
        client.setWidth(std::max({1, window->minimumWidth(), area.width() - frameWidth}));
    if (box.height() > area.height())
        client.setHeight(std::max({1, window->minimumHeight(), area.height() - frameHeight}));
    if (client != window->size())
        window->resize(client);
    if (move)
        moveFrameTo(window, QPoint(keptIn(box.x(), client.width() + frameWidth, area.x(), area.width()),
                                   keptIn(box.y(), client.height() + frameHeight, area.y(), area.height())));
}

// Keeps the top-level windows' frames on their screens (KeepWindowFramesOnScreen).
class FrameKeeper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        QWidget* w = nullptr;
        if (type == QEvent::Expose && watched->isWindowType()) {
            // On screen: a window manager has framed the window by now,
            // though its client area may not have moved (no Move event).
            auto* handle = static_cast<QWindow*>(watched);
            if (handle->isTopLevel() && handle->isExposed())
                w = QWidget::find(handle->winId());
        } else if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize
                    || type == QEvent::WindowStateChange)
                   && watched->isWidgetType()) {
            w = static_cast<QWidget*>(watched);
        }
        if (!w)
            return false;
        const Qt::WindowType kind = w->windowType();
        if (!w->isWindow() || kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::SplashScreen
            || kind == Qt::Desktop || (w->windowFlags() & Qt::FramelessWindowHint))
            return false;
        if (type == QEvent::WindowStateChange) {
            // Restored: kept inside again with the box the window system
            // gives it, which may come before this change or after it.
            constexpr Qt::WindowStates large = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
            if ((static_cast<QWindowStateChangeEvent*>(event)->oldState() & large) && !(w->windowState() & large)) {
                w->setProperty(Kept, false);
                w->setProperty(Restored, true);
                QTimer::singleShot(0, this, [this, restored = QPointer<QWidget>(w)] {
                    if (restored)
                        keep(restored, false);
                });
            }
            return false;
        }
        keep(w, true);
        return false;
    }

private:
    // Keeps the window's frame inside unless that was done with the frame
    // the window system gives it; `done`: it is done now once that frame
    // is known.
    void keep(QWidget* w, bool done)
    {
        if (keeping_ || !w->isVisible() || w->property(Kept).toBool()
            || (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        // A window the program has not placed (nor the window system
        // restored) is where the window system puts it: only its size is
        // kept within the work area.
        keeping_ = true;
        keepInside(w, w->testAttribute(Qt::WA_Moved) || w->property(Restored).toBool());
        keeping_ = false;
        if (done && w->windowHandle() && !w->windowHandle()->frameMargins().isNull())
            w->setProperty(Kept, true);
    }

    static constexpr const char* Kept = "QuorvaneFrameKept";
    static constexpr const char* Restored = "QuorvaneFrameRestored";
    bool keeping_ = false;
};

} // namespace

void KeepFrameInsideScreen(QWidget* window) { keepInside(window, true); }

void KeepWindowFramesOnScreen(QObject* application)
{
    if (application)
        application->installEventFilter(new FrameKeeper(application));
}

void CenterForm(QWidget* form)
{
    if (!form)
        return;
    // A window laid out by its layout gets its size when it is shown: it
    // takes that size now, so that the box centred is the box that opens.
    if (form->isWindow() && !form->isVisible() && form->layout() && !form->testAttribute(Qt::WA_Resized))
        form->adjustSize();
    const QRect area = screenArea(form);
    const FormRect before = formRect(form, area);
    // Centred, and never past the screen's edges: a window larger than the
    // screen starts at its top left corner.
    apply(form, area, before,
          KeepFormOnScreen(CenteredForm(before, area.width(), area.height()), area.width(), area.height()));
}

void KeepFormOnScreen(QWidget* form)
{
    if (!form)
        return;
    const QRect area = screenArea(form);
    const FormRect before = formRect(form, area);
    apply(form, area, before, KeepFormOnScreen(before, area.width(), area.height()));
}

QSize WorkAreaRoom(QWidget* window) { return screenArea(window).size().shrunkBy(WindowFrame(window)); }

QSize ScrollPartWhenLargerThanScreen(QWidget* window, QWidget* part, QSize wanted)
{
    if (!window || !part || !part->parentWidget())
        return wanted;
    const QSize room = WorkAreaRoom(window);
    auto* box = qobject_cast<QBoxLayout*>(part->parentWidget()->layout());
    const int at = box ? box->indexOf(part) : -1;
    if ((wanted.width() <= room.width() && wanted.height() <= room.height()) || at < 0)
        return wanted;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("WindowScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    const int stretch = box->stretch(at);
    box->removeWidget(part);
    scroll->setWidget(part);
    box->insertWidget(at, scroll, stretch);
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    QSize size = wanted;
    if (size.height() > room.height())
        size = QSize(size.width() + bar, room.height());
    if (size.width() > room.width())
        size = QSize(room.width(), std::min(room.height(), size.height() + bar));
    return size;
}

void ScrollWhenLargerThanScreen(QWidget* window, const QList<QWidget*>& inSight)
{
    if (!window || window->layout() || window->findChild<QScrollArea*>(QStringLiteral("WindowScrollArea"),
                                                                        Qt::FindDirectChildrenOnly))
        return;
    const QSize room = WorkAreaRoom(window);
    const QSize whole = window->size();
    if (whole.width() <= room.width() && whole.height() <= room.height())
        return;
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("WindowScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("WindowContents"));
    contents->setFixedSize(whole);
    auto* row = new QWidget(window);
    row->setObjectName(QStringLiteral("WindowButtons"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(WindowContentMargin, WindowContentMargin / 2, WindowContentMargin, WindowContentMargin / 2);
    rowLayout->addStretch(1);
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == scroll || child == row || child->isWindow())
            continue;
        const QPoint at = child->pos();
        const bool shown = !child->isHidden();
        if (inSight.contains(child)) {
            child->setParent(row);
            child->setFixedSize(child->size());
            rowLayout->addWidget(child);
        } else {
            child->setParent(contents);
            child->move(at);
        }
        child->setVisible(shown);
    }
    scroll->setWidget(contents);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll, 1);
    if (inSight.isEmpty())
        row->hide();
    else
        layout->addWidget(row);
    // As much of it as the screen holds, with room for the scroll bars it needs.
    const int strip = inSight.isEmpty() ? 0 : row->sizeHint().height();
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    QSize size(whole.width(), whole.height() + strip);
    if (size.height() > room.height())
        size = QSize(size.width() + bar, room.height());
    if (size.width() > room.width())
        size = QSize(room.width(), std::min(room.height(), size.height() + bar));
    const bool fixed = window->minimumSize() == window->maximumSize();
    if (fixed) {
        window->setFixedSize(size);
    } else {
        window->setMinimumSize(QSize(std::min(window->minimumWidth(), size.width()),
                                     std::min(window->minimumHeight(), size.height())));
        window->resize(size);
    }
}
