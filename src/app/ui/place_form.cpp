#include "app/ui/place_form.h"

#include "app/form_placement.h"

#include <QGuiApplication>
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

FormRect formRect(QWidget* form, const QRect& area)
{
    const QRect g = form->isWindow() ? form->frameGeometry() : form->geometry();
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
    const QRect area = screenArea(form);
    const FormRect before = formRect(form, area);
    apply(form, area, before, CenteredForm(before, area.width(), area.height()));
}

void KeepFormOnScreen(QWidget* form)
{
    if (!form)
        return;
    const QRect area = screenArea(form);
    const FormRect before = formRect(form, area);
    apply(form, area, before, KeepFormOnScreen(before, area.width(), area.height()));
}
