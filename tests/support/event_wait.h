#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace qvtest {

// How long a wait for something the test set going may take before the test
// fails instead of hanging: far beyond what any of them takes, on one core
// under the sanitizers included. It only ends a wait that would never end.
constexpr int GuardMs = 120000;

// Runs an event loop until `done` holds, looked at each time the loop has
// handled what came and is about to sleep until the next event (a posted
// event, a timer of the code under test, a socket, a child process's end, a
// thread's queued signal; objects let go by deleteLater go meanwhile). What
// `done` waits for must come as an event; false when it has not come within
// the guard.
//
//     ASSERT_TRUE(qvtest::waitUntil([&] { return RunningLogOpeners() == 0; }));
template <class Done>
[[nodiscard]] bool waitUntil(Done done)
{
    if (done())
        return true;
    QEventLoop loop;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(GuardMs);
    loop.exec();
    return done();
}

} // namespace qvtest
