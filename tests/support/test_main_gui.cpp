#include "app/ui/program_application.h"
#include "support/scaled_run.h"
#include "support/x_server.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Offscreen, with the options a test may give it (a screen of its own),
    // or the test kit's window system with a window manager's frames, or
    // the X server a test started for its run in a child (support/x_server.h).
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.startsWith("offscreen") && !platform.startsWith("qvframed")
        && !(platform == "xcb" && qvtest::OnXServer()))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object, so that window tests deliver
    // their events as the program does.
    ProgramApplication app(argc, argv);
    // The desktop font a child run was asked for (a user's larger text).
    if (const double points = qvtest::DesktopFontPoints(); points > 0) {
        QFont f = QApplication::font();
        f.setPointSizeF(points);
        QApplication::setFont(f);
    }
    ::testing::InitGoogleTest(&argc, argv);
    // A failure that escapes an event handler fails the test that runs (the
    // started program puts its own reporter in place while it runs).
    EscapedErrorScope failing([](const QString& command, const QString& description) {
        ADD_FAILURE() << "A failure escaped an event handler (" << command.toStdString()
                      << "): " << description.toStdString();
    });
    return RUN_ALL_TESTS();
}
