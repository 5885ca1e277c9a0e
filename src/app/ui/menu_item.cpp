/*
 * Adds a command or a separator to a menu and names it; a separator ignores the shortcut and
 * action passed.
 */
#include "app/ui/menu_item.h"

#include <QKeySequence>

QAction* AddMenuCommand(QObject* owner, QMenu* menu, const QString& name, const QString& caption,
                        const QString& shortcut, std::function<void()> action)
{
    QAction* a = nullptr;
    if (caption == QLatin1String("-")) {
        a = menu->addSeparator();
    } else {
        a = menu->addAction(caption);
        if (!shortcut.isEmpty())
            a->setShortcut(QKeySequence(shortcut));
        // Calling an empty std::function throws, so only a filled one is connected.
        if (action)
            QObject::connect(a, &QAction::triggered, owner, [action] { action(); });
        else
            a->setEnabled(false);
    }
    a->setObjectName(name);
    return a;
}
