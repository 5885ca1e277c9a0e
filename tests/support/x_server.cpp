/*
 * Runs one test a second time inside a throwaway desktop: Xvfb is started, its display number is
 * read from its output, openbox is started on that display, and the child process gets the display
 * through its environment. A marker variable tells the child which side it is on. The window
 * manager must have taken the screen before the child starts, or the child's windows could come up
 * unmanaged. Without xcb at build time no server is reported at hand, and running on one fails the
 * test.
 */
#include "support/x_server.h"

#include "support/event_wait.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QWidget>
#include <gtest/gtest.h>

#if defined(QV_HAVE_XCB)
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>
#endif

namespace qvtest {

namespace {
constexpr const char* ChildVariable = "QV_X_SERVER_CHILD";

#if defined(QV_HAVE_XCB)
using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

Connection connectTo(const QByteArray& display)
{
    // xcb_connect returns an object even when it fails, so the error is asked for separately; the
    // owner disconnects a failed connection too, which frees it.
    Connection c(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return Connection(nullptr, &xcb_disconnect);
    return c;
}

xcb_window_t rootWindow(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the atom when no client has named it yet, so the value is
    // usable before the window manager has started.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether a window manager has taken the screen: it names its window on
// the root window (_NET_SUPPORTING_WM_CHECK).
bool managed(xcb_connection_t* c, xcb_window_t root, xcb_atom_t check)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr), &std::free);
    // A property that is not set still brings a reply, but with length 0; only a whole window id,
    // 4 bytes, counts.
    return reply && xcb_get_property_value_length(reply.get()) >= int(sizeof(xcb_window_t));
}

// Waits until the window manager on `display` has taken its screen: told by
// the root window's property changes, so nothing runs meanwhile.
bool waitForWindowManager(const QByteArray& display, const QProcess& manager)
{
    Connection c = connectTo(display);
    if (!c)
        return false;
    const xcb_window_t root = rootWindow(c.get());
    const xcb_atom_t check = atom(c.get(), "_NET_SUPPORTING_WM_CHECK");
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Events are asked for before the first look at the property: a change that comes after that
    // look then wakes the poll below instead of being missed.
    xcb_change_window_attributes(c.get(), root, XCB_CW_EVENT_MASK, &mask);
    QElapsedTimer guard;
    guard.start();
    while (!managed(c.get(), root, check)) {
        if (manager.state() != QProcess::Running || guard.elapsed() > GuardMs)
            return false;
        pollfd fd{xcb_get_file_descriptor(c.get()), POLLIN, 0};
        // An event that arrived together with an earlier reply sits in xcb's own queue and does
        // not wake poll; the limit of 1000 ms brings the loop round to look again.
        if (poll(&fd, 1, 1000) < 0)
            return false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c.get()))
            std::free(e);
    }
    return true;
}
#endif

// A program started for the test, stopped at the end.
struct Started {
    QProcess process;
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(GuardMs))
                process.kill();
        }
    }
};
} // namespace

bool OnXServer() { return qEnvironmentVariableIsSet(ChildVariable); }

bool XServerAtHand()
{
#if defined(QV_HAVE_XCB)
    return ChildProgramsCanStart() && !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
#else
    return false;
#endif
}

void RunOnXServer()
{
#if defined(QV_HAVE_XCB)
    ASSERT_TRUE(XServerAtHand());
    // The server takes the first free display and names it once it takes
    // connections.
    Started server;
    server.process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                   QStringLiteral("-screen"), QStringLiteral("0"),
                                                   QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                                   QStringLiteral("tcp")});
    ASSERT_TRUE(server.process.waitForStarted(GuardMs));
    QByteArray number;
    // The number may come in pieces, so reading goes on to the line end: a line of 99 becomes the
    // display ":99".
    while (!number.contains('\n') && server.process.waitForReadyRead(GuardMs))
        number += server.process.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display: " << server.process.readAllStandardError().toStdString();
    const QByteArray display = ":" + number.trimmed();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    // Declared after the server, so it is destroyed first: openbox is stopped while its server
    // still runs, also when an assertion returns early.
    Started manager;
    manager.process.setProcessEnvironment(env);
    manager.process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.process.waitForStarted(GuardMs));
    ASSERT_TRUE(waitForWindowManager(display, manager.process)) << "openbox did not take the screen";

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    RunTestInChild(env, "on an X server (Xvfb " + display.toStdString() + ") with openbox");
#else
    GTEST_FAIL() << "built without xcb";
#endif
}

bool waitForXFocusOn(const QWidget& window)
{
#if defined(QV_HAVE_XCB)
    Connection c = connectTo(qgetenv("DISPLAY"));
    if (!c)
        return false;
    // winId makes the native window if there is none yet, so the id compared below exists.
    const auto id = xcb_window_t(window.winId());
    QElapsedTimer guard;
    guard.start();
    // Each question is a round trip: the server, and the window manager
    // that moves the focus, run while this one waits for the answer.
    while (guard.elapsed() < GuardMs) {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr), &std::free);
        if (!reply)
            return false;
        if (reply->focus == id)
            return true;
    }
    return false;
#else
    Q_UNUSED(window);
    return false;
#endif
}

} // namespace qvtest
