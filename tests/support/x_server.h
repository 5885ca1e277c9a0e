#pragma once

class QWidget;

namespace qvtest {

// A real X server with a window manager, for the few window tests whose
// fault lies in how the window system hands the focus over (Qt's own
// platform, xcb): Xvfb, and openbox managing its screen, as a desktop has.
//
//     if (!qvtest::OnXServer()) {
//         if (!qvtest::XServerAtHand())
//             GTEST_SKIP() << "Xvfb and openbox are not installed";
//         qvtest::RunOnXServer();
//         return;
//     }
//     ... the test, on the X server
//
// Whether this process is the child that RunOnXServer started.
bool OnXServer();
// Whether Xvfb and openbox are installed (scripts/install-deps.sh) and this
// test program can talk to an X server.
bool XServerAtHand();
// Starts an X server on a free display and the window manager on it, runs
// the running test again in a child process on it (QT_QPA_PLATFORM=xcb), and
// stops both; the child's failures fail this test.
void RunOnXServer();
// On the X server: waits until the server's input focus is on `window`'s
// own window, as the window manager moves it there; false when it has not
// come within the guard (or the server cannot be reached).
[[nodiscard]] bool waitForXFocusOn(const QWidget& window);

} // namespace qvtest
