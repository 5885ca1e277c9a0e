#include "app/ui/place_form.h"

#include "app/form_placement.h"
#include "app/ui/window_metrics.h"

#include <QGuiApplication>
#include <QLayout>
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
