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
    // Written to the trace file whether tracing is on or not: a failure
    // nobody foresaw is found there after the box is gone. With tracing off,
    // the same failure again while its box waits (a repaint) is not.
    const QString line = QStringLiteral("the command \"%1\" failed: %2").arg(what, CaughtText());
    if (!pending_ || line != logged_ || state_.Trace.IsOpen())
        state_.Trace.WriteFailure(state_.AppDir, line);
    logged_ = line;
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
