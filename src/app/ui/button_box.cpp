#include "app/ui/button_box.h"

#include <QEvent>
#include <QPushButton>
#include <vector>

ButtonBox::ButtonBox(QWidget* parent, Qt::Orientation orientation)
    : QDialogButtonBox(orientation, parent)
{
    // The Windows order whatever the style's: accept, action, reject.
    setStyleSheet(QStringLiteral("QDialogButtonBox { button-layout: %1; }").arg(int(WinLayout)));
}

QPushButton* ButtonBox::add(const QString& name, const QString& caption, ButtonRole role)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    addButton(b, role);
    return b;
}

bool ButtonBox::event(QEvent* event)
{
    if (event->type() != QEvent::Show)
        return QDialogButtonBox::event(event);
    // A shown box makes its first accepting button the dialog's default when
    // none is; the window's choice stands instead.
    std::vector<std::pair<QPushButton*, bool>> defaults;
    for (QAbstractButton* b : buttons())
        if (auto* p = qobject_cast<QPushButton*>(b))
            defaults.emplace_back(p, p->isDefault());
    const bool handled = QDialogButtonBox::event(event);
    for (const auto& [button, wasDefault] : defaults)
        if (button->isDefault() != wasDefault)
            button->setDefault(wasDefault);
    return handled;
}
