#include "startup/event_boundary.h"

#include "app/app_state.h"
#include "app/services.h"
#include "platform/text/caught.h"
#include "platform/ui/ui_services.h"

#include <QPointer>
#include <QTimer>

EventBoundary::EventBoundary(AppState& state, QObject* owner)
    : QObject(owner), state_(state),
      scope_([this](const QString& command, const QString& description) { Report(command, description); })
{
}

void EventBoundary::Report(const QString& command, const QString& description)
{
    const QString what = command.isEmpty() ? QStringLiteral("Command") : command;
    const QByteArray where = QStringLiteral("the command \"%1\"").arg(what).toUtf8();
    TraceCaught(where.constData());
    if (pending_)
        return;
    pending_ = true;
    // The box runs an event loop of its own: it is shown after the event
    // that failed, never inside its half-done handling (a paint, a press).
    const QString message = what + QStringLiteral(" Error\r") + description;
    QTimer::singleShot(0, this, [this, message] {
        ShowMessage(state_, message, msgstyle::Critical);
        pending_ = false;
    });
}
