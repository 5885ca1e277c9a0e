#pragma once

#include "app/ui/program_application.h"

#include <QObject>

struct AppState;

// While the program runs, a failure that escapes a command's handler stops
// at the event loop (ProgramApplication) and comes here: it is written to
// the trace file at once, with tracing off too (TraceLog::WriteFailure), and
// shown as the command's error ("<command>
// Error", a line break and the failure's description; critical) as soon as
// the event that failed has ended, and the program goes on. While one such
// message waits or shows, a further failure goes to the trace file only, so
// that a handler failing on every repaint cannot pile up boxes.
class EventBoundary : public QObject {
public:
    EventBoundary(AppState& state, QObject* owner);

private:
    void Report(const QString& command, const QString& description);

    AppState& state_;
    bool pending_ = false;
    QString logged_;  // the last failure written
    EscapedErrorScope scope_;
};
