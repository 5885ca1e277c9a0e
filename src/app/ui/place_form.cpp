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

void apply(QWidget* form, const QRect& area, const FormRect& before, const FormRect& after)
{
    if (after.Width != before.Width || after.Height != before.Height) {
        // The frame's share stays; the client area gives way.
        const int dw = int(std::lround(before.Width - after.Width));
        const int dh = int(std::lround(before.Height - after.Height));
        form->resize(std::max(1, form->width() - dw), std::max(1, form->height() - dh));
    }
    form->move(area.x() + int(std::lround(after.Left)), area.y() + int(std::lround(after.Top)));
}
} // namespace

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

void ScrollWhenLargerThanScreen(QWidget* window, const QList<QWidget*>& inSight)
{
    if (!window || window->layout() || window->findChild<QScrollArea*>(QStringLiteral("WindowScrollArea"),
                                                                        Qt::FindDirectChildrenOnly))
        return;
    const QSize room = screenArea(window).size().shrunkBy(WindowFrame(window));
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
