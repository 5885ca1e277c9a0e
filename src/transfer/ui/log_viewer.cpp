#include "transfer/ui/log_viewer.h"

#include "app/app_state.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "app/ui/place_form.h"
#include "app/ui/window_metrics.h"
#include "app/ui/window_registry.h"
#include "mainwin/ui/frm_browser.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>
#include <memory>

namespace {

// Openers started whose end is not handled yet (RunningLogOpeners).
int runningOpeners = 0;

// The browser window sized to show a log whole, as far as its screen
// holds it: its widest line unwrapped and all its lines, and the log's path
// whole in the address box. A window the user made larger stays so.
void fitToLog(frmBrowser* b)
{
    // The controls laid out for the window's size as it stands.
    if (QLayout* layout = b->layout())
        layout->activate();
    QTextBrowser* text = b->Browser();
    // The log laid out without wrapping: the size its lines take.
    const std::unique_ptr<QTextDocument> unwrapped(text->document()->clone());
    unwrapped->setTextWidth(-1);
    const QSize lines(int(std::ceil(unwrapped->size().width())), int(std::ceil(unwrapped->size().height())));
    const int bar = text->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text);
    // What the window holds around the text and around the address.
    const QSize around = b->size() - text->viewport()->size();
    QLineEdit* address = b->AddressBox()->lineEdit();
    const int addressAround = b->width() - address->contentsRect().width();
    // The text field keeps a few pixels of its own beside the text.
    constexpr int AddressTextInset = 6;
    const int pathWidth = address->fontMetrics().horizontalAdvance(address->text()) + AddressTextInset;

    QSize need(std::max(lines.width() + around.width(), pathWidth + addressAround), lines.height() + around.height());
    const QScreen* screen = b->screen() ? b->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize room = screen->availableGeometry().size().shrunkBy(WindowFrame(b));
        // What the screen cannot hold scrolls: room for the scroll bars.
        if (need.height() > room.height())
            need.rwidth() += bar;
        if (need.width() > room.width())
            need.rheight() += bar;
        need = need.boundedTo(room);
    }
    b->resize(b->size().expandedTo(need));
    KeepFormOnScreen(b);
}

void showInBrowser(AppState& state, QWidget* owner, const QString& path)
{
    const bool wasOpen = !OpenWindow<frmBrowser>(state).isNull();
    // A log opens as the desktop's editor would show it: in a normal window
    // of the log's own size, never first maximised (a desktop without a
    // window manager would leave it small and marked maximised). A browser
    // the user has open keeps its state.
    frmBrowser* b = frmBrowser::ShowBrowser(state, owner, path, frmBrowser::FirstShow::Normal);
    if (!b) {
        ShowMessage(state, QStringLiteral("Could not open the log file ") + path, msgstyle::Exclamation);
        return;
    }
    if (b->isMaximized() || b->isFullScreen())
        return;
    fitToLog(b);
    if (!wasOpen)
        CenterForm(b);
}

} // namespace

int RunningLogOpeners() { return runningOpeners; }

void ShowLogFile(AppState& state, QWidget* owner, const QString& path)
{
    if (!FileExists(path)) {
        ShowMessage(state, QStringLiteral("The log file ") + path + QStringLiteral(" is not there."),
                    msgstyle::Exclamation);
        return;
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener says by its exit status whether anything could
    // show the file (it has started the viewer when it ends well); a desktop
    // that knows no viewer for text leaves the log to the program's own
    // browser window. Qt hands a file to the same opener without waiting for
    // that answer, so it is asked only when there is no such opener.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            showInBrowser(state, owner, path);
        return;
    }
    auto* process = new QProcess;
    ++runningOpeners;
    QObject::connect(process, &QObject::destroyed, [] { --runningOpeners; });
    QPointer<QWidget> window(owner);
    AppState* st = &state;
    auto fallBack = [process, window, st, path] {
        showInBrowser(*st, window, path);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [process, fallBack](int code, QProcess::ExitStatus how) {
        if (how != QProcess::NormalExit || code != 0)
            fallBack();
        else
            process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [fallBack](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fallBack();
    });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(opener, {path});
#else
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        showInBrowser(state, owner, path);
#endif
}
