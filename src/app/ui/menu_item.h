#pragma once

#include <QAction>
#include <QMenu>
#include <QString>
#include <functional>

// Adds one command to a menu: caption "-" makes a separator; a command with
// no action is shown disabled (its window or tool is not there yet). The
// action runs in the context of owner and the item carries name as its
// objectName.
QAction* AddMenuCommand(QObject* owner, QMenu* menu, const QString& name, const QString& caption,
                        const QString& shortcut, std::function<void()> action);
