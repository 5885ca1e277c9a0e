#pragma once

#include <QApplication>
#include <QString>
#include <functional>

// The program's application object. Every event is delivered inside a
// guard: a failure that escapes a command's handler (a menu item, a button,
// a key, a timer) stops at the event loop instead of ending the program, and
// goes to the reporter in place. The start-up installs one that shows the
// failure as the command's error and writes it to the trace file; with none
// in place it is written to the trace file and the error output.
//
// Every top-level window keeps its frame inside its screen's work area as it
// opens and when it is restored (KeepWindowFramesOnScreen, app/ui/place_form.h).
class ProgramApplication : public QApplication {
public:
    ProgramApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Told of a failure that escaped an event handler: the command that ran (the
// caption of the menu item, button or tool button, else the title of the
// window the event was for) and the failure's description (an engine
// error's text, without its number). Called inside the catch
// block, so that TraceCaught and CaughtText describe the failure; it must
// not throw.
using EscapedErrorReporter = std::function<void(const QString& command, const QString& description)>;

// Puts a reporter in place for its lifetime; the one it replaced comes back
// when it goes.
class EscapedErrorScope {
public:
    explicit EscapedErrorScope(EscapedErrorReporter reporter);
    ~EscapedErrorScope();
    EscapedErrorScope(const EscapedErrorScope&) = delete;
    EscapedErrorScope& operator=(const EscapedErrorScope&) = delete;

private:
    EscapedErrorReporter previous_;
};

// The command an event for `receiver` runs, as the user knows it (see
// EscapedErrorReporter); "" when nothing names it.
QString CommandOfReceiver(const QObject* receiver);
