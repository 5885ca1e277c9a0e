// The program itself (src/main.cpp, built into this program with its main
// renamed QuorvaneMain) with a probe that times what a person meets on a
// start: when the bottom grid's first rows are painted (the end of that
// paint), measured from the moment the parent started this process
// (QV_PROBE_T0_NS, CLOCK_MONOTONIC in nanoseconds); then, in the same run,
// the focus put in the bottom grid's search box as soon as the rows are
// painted (the window's answer to it: the grid made the active one, its
// repaint), and the first letters of a name (QV_PROBE_PREFIX) typed into the
// box: the first key once the window has answered the focus, then at once the
// first scroll to the last row, then the other keys QV_PROBE_KEY_EVERY_MS
// apart while the grid's keyset is still being read (each key finds again);
// each step timed from the moment it is taken (a key: pressed) to the end of
// the window's last update that shows its answer. It prints one line
// "qv_child:painted_ms=... cpu_ms=... focus_ms=... focus_cpu_ms=...
// first_key_ms=... first_key_cpu_ms=...
// later_key_max_ms=... later_key_max_cpu_ms=... scroll_ms=... rows_read=...
// found=..." and ends the program (as its last window closing does).
#include "mainwin/ui/main_window.h"
#include "paint_counter.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "search/ui/grid_search.h"

#include <QTableView>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>
#include <utility>

int QuorvaneMain(int argc, char** argv);

namespace {

double clockMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The pace of the keys after the first (QV_PROBE_KEY_EVERY_MS).
int keyEveryMs()
{
    const int ms = qEnvironmentVariableIntValue("QV_PROBE_KEY_EVERY_MS");
    return ms > 0 ? ms : 80;
}

Main* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<Main*>(w))
            return m;
    return nullptr;
}

// Types one character into a line edit as the keyboard does.
void typeKey(QLineEdit* box, QChar ch)
{
    const int key = ch.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

// Lets the program run for ms, and returns the moment they were up: a key
// pressed then waits for any step the program is still taking (a slice of
// the keyset read, a repaint), and that wait is part of its answer.
double runEventLoop(int ms)
{
    QEventLoop loop;
    const double due = clockMs(CLOCK_MONOTONIC) + ms;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return due;
}

// Notes when the window last put what it repainted on the screen (the end of
// its last update), so a step is timed to the moment the person sees its
// answer, whatever the program goes on with after it.
class ShownWatcher : public QObject {
public:
    double shownAt = -1, shownCpu = -1;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (inside_ || event->type() != QEvent::UpdateRequest || !watched->isWidgetType()
            || !static_cast<QWidget*>(watched)->isWindow())
            return QObject::eventFilter(watched, event);
        inside_ = true;
        QCoreApplication::sendEvent(watched, event);
        inside_ = false;
        shownAt = clockMs(CLOCK_MONOTONIC);
        shownCpu = clockMs(CLOCK_THREAD_CPUTIME_ID);
        return true;  // shown
    }

    // Lets the window answer a step begun at (wall, cpu): the time to its
    // last update, or to the end of its events when it updated nothing.
    std::pair<double, double> answer(double wall, double cpu)
    {
        shownAt = shownCpu = -1;
        QApplication::processEvents();
        if (shownAt < 0) {
            shownAt = clockMs(CLOCK_MONOTONIC);
            shownCpu = clockMs(CLOCK_THREAD_CPUTIME_ID);
        }
        return {shownAt - wall, shownCpu - cpu};
    }

private:
    bool inside_ = false;
};

// Watches every paint until the bottom grid's rows are painted the first
// time (that paint is delivered here, to time its end), then runs the
// person's steps.
class Probe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!started_ && !inPaint_ && event->type() == QEvent::Paint) {
            Main* m = mainWindow();
            if (m && m->Grid(2) && watched == m->Grid(2)->View()->viewport() && m->Grid(2)->Rows() > 0) {
                inPaint_ = true;
                QCoreApplication::sendEvent(watched, event);
                inPaint_ = false;
                started_ = true;
                painted_ = clockMs(CLOCK_MONOTONIC) - t0();
                cpu_ = clockMs(CLOCK_PROCESS_CPUTIME_ID);
                QTimer::singleShot(0, this, [this] { run(); });
                return true;  // painted
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void run()
    {
        const double painted = painted_, cpu = cpu_;
        Main* m = mainWindow();
        DataGrid* grid = m->Grid(2);
        QLineEdit* box = m->Search().SearchBox(2);
        const QString prefix = QString::fromLocal8Bit(qgetenv("QV_PROBE_PREFIX"));
        PaintCounter paints;
        grid->View()->viewport()->installEventFilter(&paints);
        ShownWatcher shown;
        QCoreApplication::instance()->installEventFilter(&shown);
        double focus = -1, focusCpu = -1, firstKey = -1, firstKeyCpu = -1, laterMax = -1, laterMaxCpu = -1, scroll = -1;
        qint64 rowsRead = 0;
        // The first scroll to the last row, with the rows read on the way.
        const auto scrollToEnd = [&] {
            grid->Model()->ResetFetchedRowCount();
            const double s0 = clockMs(CLOCK_MONOTONIC);
            grid->MoveLast();
            scroll = shown.answer(s0, 0).first;
            rowsRead = grid->Model()->FetchedRowCount();
        };
        if (box && !prefix.isEmpty()) {
            // As a click on the box: the window answers it before the key.
            const double f0 = clockMs(CLOCK_MONOTONIC), fc0 = clockMs(CLOCK_THREAD_CPUTIME_ID);
            box->setFocus();
            std::tie(focus, focusCpu) = shown.answer(f0, fc0);
            for (qsizetype i = 0; i < prefix.size(); ++i) {
                const double pressed = i > 0 ? runEventLoop(keyEveryMs()) : clockMs(CLOCK_MONOTONIC);
                const double w0 = std::min(pressed, clockMs(CLOCK_MONOTONIC)), c0 = clockMs(CLOCK_THREAD_CPUTIME_ID);
                typeKey(box, prefix.at(i));
                const auto [w, c] = shown.answer(w0, c0);
                if (i == 0) {
                    firstKey = w;
                    firstKeyCpu = c;
                    // Then, at once, the first scroll (the keyset still being read).
                    scrollToEnd();
                } else if (w > laterMax) {
                    laterMax = w;
                    laterMaxCpu = c;
                }
            }
        } else {
            scrollToEnd();
        }
        const bool found = box && box->text() == prefix && grid->CurrentBookmark() != NoBookmark && paints.count > 0;
        std::printf("qv_child:painted_ms=%.2f cpu_ms=%.2f focus_ms=%.2f focus_cpu_ms=%.2f first_key_ms=%.2f "
                    "first_key_cpu_ms=%.2f later_key_max_ms=%.2f "
                    "later_key_max_cpu_ms=%.2f scroll_ms=%.2f rows_read=%lld found=%d\n",
                    painted, cpu, focus, focusCpu, firstKey, firstKeyCpu, laterMax, laterMaxCpu, scroll, static_cast<long long>(rowsRead),
                    found ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::instance()->removeEventFilter(&shown);
        grid->View()->viewport()->removeEventFilter(&paints);
        QApplication::quit();
    }
    static double t0()
    {
        const QByteArray given = qgetenv("QV_PROBE_T0_NS");
        return given.isEmpty() ? 0 : double(given.toLongLong()) / 1e6;
    }

    bool started_ = false;
    bool inPaint_ = false;
    double painted_ = 0, cpu_ = 0;
};

// Installed as the program's application is made, before main() goes on.
void installProbe()
{
    auto* probe = new Probe;
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}
Q_COREAPP_STARTUP_FUNCTION(installProbe)

} // namespace

int main(int argc, char** argv)
{
    return QuorvaneMain(argc, argv);
}
