// The program itself (src/main.cpp, its main() renamed) with a probe that
// times a start as a person meets it: the start to the first rows of the
// bottom grid painted (the end of the window's update that painted them: its
// paints and the flush of its picture to the screen), measured from the
// moment the parent started this process (QV_PROBE_T0_NS, CLOCK_MONOTONIC in
// nanoseconds). What follows in the same run depends on QV_PROBE_TASK:
//  - "keys" (or unset): the focus put in the bottom grid's search box as soon
//    as the rows are on the screen (the window system has taken the picture
//    of their update: on an X server the first picture of a window costs
//    the server tens of milliseconds, in which the window's next update
//    waits for it, whatever that update shows; the wait is given apart as
//    on_screen_ms, from the rows painted to the server done with them), the
//    window's answer to it (the grid made the active one, its repaint), and
//    the first letters of a name
//    (QV_PROBE_PREFIX) typed into the box: the first key once the window's
//    answer to the focus is on the screen, then at once the first scroll to
//    the last row, then
//    the other keys QV_PROBE_KEY_EVERY_MS apart while the grid's keyset is
//    still being read (each key finds again); then the keyset is let be read
//    to its end;
//  - "deck": File > Open, and in its file chooser the card file
//    QV_PROBE_DECK chosen and Return pressed; timed from the Return to the end
//    of the last window update that follows, the program idle (no update
//    for a while after it), and the chooser from the command to the end of
//    its first showing;
//  - "paint": nothing (the start alone, for a profiler); "repaint": the
//    bottom grid painted once more, marked as the first paint is
//    (callgrind --dump-after=firstRowsPainted).
// With QV_PROBE_NO_MARKS set, no set marks places over itself.
// Each step is timed from the moment it is taken (a key: pressed) to the end
// of the window's last update that shows its answer. It prints one line
// "qv_child:painted_ms=... cpu_ms=... sys_ms=... window=<w>x<h> rows_shown=...
// fields=<a,b,...> widths=<a,b,...>" followed by the task's figures
// ("on_screen_ms=... focus_ms=... first_key_ms=... later_key_max_ms=... scroll_ms=...
// rows_read=... scrolled_mb=... peak_mb=... found=... read_mb=... heap_mb=...
// heap_free_mb=... sqlite_mb=..." (the memory once the keyset is read: resident,
// the heap in use, the heap's free room, SQLite's part) or "chooser_ms=...
// deck_ms=... deck_cpu_ms=... deck_rows=... found=...") and ends the program
// (as its last window closing does).
#include "db/grid_slot.h"
#include "mainwin/ui/grid_pane.h"
#include "mainwin/ui/main_window.h"
#include "paint_counter.h"
#include "platform/dao/recordset.h"
#include "platform/grid/data_control.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_model.h"
#include "search/ui/grid_search.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformintegration.h>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <malloc.h>
#include <sqlite3.h>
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

// Resident memory now, and the most the process has held, in MB.
std::pair<double, double> residentMb()
{
    double now = -1, peak = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                now = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            else if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    return {now, peak};
}

// The part of the process's CPU time the system spent for it, as the plain
// program reads it (its stime in /proc/self/stat, ticks of 10 ms).
double systemCpuMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[12].toDouble() * 10.0 : -1;
}

// Types one character into a widget as the keyboard does.
void typeKey(QWidget* to, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
    QApplication::sendEvent(to, &release);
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

// Called once, at the end of the first rows painted: a profiler's mark
// (callgrind --dump-after=firstRowsPainted).
[[gnu::noinline]] void firstRowsPainted()
{
    asm volatile("");
}

bool isWindowUpdate(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose)
        return false;
    return watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow());
}

// Watches every event of the program: notes when a window last put what it
// painted on the screen (the end of its last update), so a step is timed to
// the moment the person sees its answer, whatever the program goes on with
// after it; and when the bottom grid's rows are painted the first time, runs
// the person's steps.
class Probe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A paint of a table's viewport (looked for among the windows only
        // then: the probe adds no work of its own to the other paints).
        if (!started_ && event->type() == QEvent::Paint && qobject_cast<QTableView*>(watched->parent()))
            if (Main* m = mainWindow(); m && m->Bottom().Grid() && watched == m->Bottom().Grid()->View()->viewport() && m->Bottom().Grid()->Rows() > 0)
                rowsPainted_ = true;
        if (inside_ || !isWindowUpdate(watched, event))
            return QObject::eventFilter(watched, event);
        inside_ = true;
        QCoreApplication::sendEvent(watched, event);
        inside_ = false;
        shownAt_ = clockMs(CLOCK_MONOTONIC);
        shownCpu_ = clockMs(CLOCK_THREAD_CPUTIME_ID);
        shownWindow_ = watched;
        if (!started_ && rowsPainted_) {
            started_ = true;
            paintedAt_ = shownAt_;
            painted_ = shownAt_ - t0();
            cpu_ = clockMs(CLOCK_PROCESS_CPUTIME_ID);
            sys_ = systemCpuMs();
            firstRowsPainted();
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return true;  // shown
    }

private:
    // Lets the window answer a step begun at (wall, cpu): the time to its
    // last update, or to the end of its events when it updated nothing.
    std::pair<double, double> answer(double wall, double cpu)
    {
        shownAt_ = shownCpu_ = -1;
        QApplication::processEvents();
        if (shownAt_ < 0) {
            shownAt_ = clockMs(CLOCK_MONOTONIC);
            shownCpu_ = clockMs(CLOCK_THREAD_CPUTIME_ID);
        }
        return {shownAt_ - wall, shownCpu_ - cpu};
    }

    // The window's size and the cells the bottom grid shows: its rows in
    // sight, and the fields and widths of its columns in sight (the frozen
    // ones first), as "window=... rows_shown=... fields=... widths=...".
    static QString layout(Main* m)
    {
        DataGrid* grid = m->Bottom().Grid();
        QTableView* view = grid->View();
        const int height = view->viewport()->height();
        const int first = view->rowAt(0);
        int last = view->rowAt(height - 1);
        if (last < 0)
            last = grid->Rows() - 1;
        QStringList fields, widths;
        QList<int> seen;
        for (QTableView* pane : {grid->FrozenView(), view}) {
            if (!pane || !pane->isVisible())
                continue;
            const QHeaderView* header = pane->horizontalHeader();
            const int width = pane->viewport()->width();
            for (int v = 0; v < header->count(); ++v) {
                const int logical = header->logicalIndex(v);
                const int left = header->sectionViewportPosition(logical);
                if (header->isSectionHidden(logical) || left >= width || left + header->sectionSize(logical) <= 0
                    || seen.contains(logical) || logical >= int(grid->Model()->Columns().size()))
                    continue;
                seen << logical;
                fields << grid->Model()->Columns()[size_t(logical)].DataField;
                widths << QString::number(header->sectionSize(logical));
            }
        }
        return QStringLiteral("window=%1x%2 rows_shown=%3 fields=%4 widths=%5")
            .arg(m->width())
            .arg(m->height())
            .arg(first < 0 ? 0 : last - first + 1)
            .arg(fields.join(QLatin1Char(',')), widths.join(QLatin1Char(',')));
    }

    QString keys(Main* m)
    {
        DataGrid* grid = m->Bottom().Grid();
        QLineEdit* box = m->Search().SearchBox(m->Bottom().Slot());
        const QString prefix = QString::fromLocal8Bit(qgetenv("QV_PROBE_PREFIX"));
        PaintCounter paints;
        grid->View()->viewport()->installEventFilter(&paints);
        double focus = -1, focusCpu = -1, firstKey = -1, firstKeyCpu = -1, laterMax = -1, laterMaxCpu = -1, scroll = -1;
        double scrolledMb = -1;
        qint64 rowsRead = 0;
        // The rows the first key's find counted to place its match (-1: none).
        int firstKeyCounted = -1;
        const DataControl* control = &m->Bottom().Slot().Records();
        // The first scroll to the last row, with the rows read on the way.
        const auto scrollToEnd = [&] {
            grid->Model()->ResetFetchedRowCount();
            const double s0 = clockMs(CLOCK_MONOTONIC);
            grid->MoveLast();
            scroll = answer(s0, 0).first;
            rowsRead = grid->Model()->FetchedRowCount();
            scrolledMb = residentMb().first;
        };
        // A step's answer on the screen, as the person sees it before the
        // next step: a round trip to the window system (nothing offscreen),
        // once the program has taken what it queued meanwhile (as its event
        // loop takes it while the window system works).
        const auto onScreen = [] {
            QCoreApplication::processEvents();
            QGuiApplicationPrivate::platformIntegration()->sync();
        };
        onScreen();
        const double rowsOnScreen = clockMs(CLOCK_MONOTONIC) - paintedAt_;
        if (box && !prefix.isEmpty()) {
            // As a click on the box: the window answers it before the key.
            const double f0 = clockMs(CLOCK_MONOTONIC), fc0 = clockMs(CLOCK_THREAD_CPUTIME_ID);
            box->setFocus();
            std::tie(focus, focusCpu) = answer(f0, fc0);
            onScreen();
            for (qsizetype i = 0; i < prefix.size(); ++i) {
                const double pressed = i > 0 ? runEventLoop(keyEveryMs()) : clockMs(CLOCK_MONOTONIC);
                const double w0 = std::min(pressed, clockMs(CLOCK_MONOTONIC)), c0 = clockMs(CLOCK_THREAD_CPUTIME_ID);
                typeKey(box, prefix.at(i).toUpper().unicode(), QString(prefix.at(i)));
                const auto [w, c] = answer(w0, c0);
                if (i == 0) {
                    firstKey = w;
                    firstKeyCpu = c;
                    if (control->Recordset())
                        firstKeyCounted = control->Recordset()->LastFindCountedRows();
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
        grid->View()->viewport()->removeEventFilter(&paints);
        // The keyset read to its end, as the program reads it while idle:
        // the most memory the run takes.
        for (int waited = 0; waited < 120000 && control && control->Recordset() && !control->Recordset()->KeysetComplete(); waited += 50)
            runEventLoop(50);
        const struct mallinfo2 heap = mallinfo2();
        const double mb = 1024.0 * 1024.0;
        return QStringLiteral("on_screen_ms=%1 focus_ms=%2 focus_cpu_ms=%3 first_key_ms=%4 first_key_cpu_ms=%5 "
                              "later_key_max_ms=%6 later_key_max_cpu_ms=%7 scroll_ms=%8 rows_read=%9 scrolled_mb=%10 "
                              "peak_mb=%11 found=%12 read_mb=%13 heap_mb=%14 heap_free_mb=%15 sqlite_mb=%16 "
                              "first_key_counted=%17")
            .arg(rowsOnScreen, 0, 'f', 2)
            .arg(focus, 0, 'f', 2)
            .arg(focusCpu, 0, 'f', 2)
            .arg(firstKey, 0, 'f', 2)
            .arg(firstKeyCpu, 0, 'f', 2)
            .arg(laterMax, 0, 'f', 2)
            .arg(laterMaxCpu, 0, 'f', 2)
            .arg(scroll, 0, 'f', 2)
            .arg(rowsRead)
            .arg(scrolledMb, 0, 'f', 1)
            .arg(residentMb().second, 0, 'f', 1)
            .arg(found ? 1 : 0)
            .arg(residentMb().first, 0, 'f', 1)
            .arg(double(heap.uordblks + heap.hblkhd) / mb, 0, 'f', 1)
            .arg(double(heap.fordblks) / mb, 0, 'f', 1)
            .arg(double(sqlite3_memory_used()) / mb, 0, 'f', 1)
            .arg(firstKeyCounted);
    }

    // File > Open, the deck chosen in the chooser and Return pressed as soon
    // as the chooser is shown.
    QString deck(Main* m)
    {
        const QString path = QString::fromLocal8Bit(qgetenv("QV_PROBE_DECK"));
        QAction* open = m->MenuItem(QStringLiteral("mnuOpenDB"));
        double chooser = -1, returned = -1, returnedCpu = -1;
        // Every window update after the Return, and the moments the program
        // went idle.
        double lastShown = -1, lastShownCpu = -1;
        bool answered = false;
        QFileDialog* dialog = nullptr;
        const double c0 = clockMs(CLOCK_MONOTONIC);
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, this, [&] {
            if (answered)
                return;
            if (!dialog)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                        dialog = d;
            if (!dialog || shownAt_ < 0 || (shownWindow_ != dialog && shownWindow_ != static_cast<QObject*>(dialog->windowHandle())))
                return;
            // Shown: the deck chosen, then Return.
            answered = true;
            chooser = shownAt_ - c0;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            returned = clockMs(CLOCK_MONOTONIC);
            returnedCpu = clockMs(CLOCK_THREAD_CPUTIME_ID);
            shownAt_ = -1;
            typeKey(name, Qt::Key_Return, QStringLiteral("\r"));
        });
        shownAt_ = -1;
        watch.start();
        if (open)
            open->trigger();
        watch.stop();
        // The deck shown: its updates until none follows for a while.
        for (int quiet = 0; quiet < 3;) {
            const double before = shownAt_;
            runEventLoop(100);
            if (shownAt_ > before) {
                lastShown = shownAt_;
                lastShownCpu = shownCpu_;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        if (lastShown < 0) {
            lastShown = shownAt_;
            lastShownCpu = shownCpu_;
        }
        int rows = -1;
        for (GridPane* pane : m->Panes())
            if (pane->Slot().Records().DatabaseName() == path)
                rows = pane->Grid()->Rows();
        return QStringLiteral("chooser_ms=%1 deck_ms=%2 deck_cpu_ms=%3 deck_rows=%4 found=%5")
            .arg(chooser, 0, 'f', 2)
            .arg(returned < 0 ? -1 : lastShown - returned, 0, 'f', 2)
            .arg(returned < 0 ? -1 : lastShownCpu - returnedCpu, 0, 'f', 2)
            .arg(rows)
            .arg(rows > 0 ? 1 : 0);
    }

    void run()
    {
        const double painted = painted_, cpu = cpu_, sys = sys_;
        Main* m = mainWindow();
        const QString shape = layout(m);
        const QString task = QString::fromLocal8Bit(qgetenv("QV_PROBE_TASK"));
        const bool profiled = task == QLatin1String("paint") || task == QLatin1String("repaint");
        if (task == QLatin1String("repaint")) {
            m->Bottom().Grid()->View()->viewport()->repaint();
            firstRowsPainted();
        }
        const QString figures = task == QLatin1String("deck") ? deck(m) : profiled ? QString() : keys(m);
        std::printf("qv_child:painted_ms=%.2f cpu_ms=%.2f sys_ms=%.2f %s %s\n", painted, cpu, sys, qPrintable(shape), qPrintable(figures));
        std::fflush(stdout);
        QApplication::quit();
    }
    static double t0()
    {
        const QByteArray given = qgetenv("QV_PROBE_T0_NS");
        return given.isEmpty() ? 0 : double(given.toLongLong()) / 1e6;
    }

    bool started_ = false;
    bool rowsPainted_ = false;
    bool inside_ = false;
    double painted_ = 0, cpu_ = 0, sys_ = 0;
    double paintedAt_ = 0;  // the end of the first rows' update
    double shownAt_ = -1, shownCpu_ = -1;
    QObject* shownWindow_ = nullptr;  // the window of the last update
};

// Installed as the program's application is made, before main() goes on.
// QV_PROBE_NO_MARKS set: no set marks places over itself (for the figure of
// what the marks buy a find far down a large set).
void installProbe()
{
    if (qEnvironmentVariableIsSet("QV_PROBE_NO_MARKS"))
        Recordset::SetPlaceMarkStride(std::numeric_limits<int>::max());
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
