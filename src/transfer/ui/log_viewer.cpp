#include "transfer/ui/log_viewer.h"

#include "app/app_state.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "mainwin/ui/frm_browser.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

void showInBrowser(AppState& state, QWidget* owner, const QString& path)
{
    if (!frmBrowser::ShowBrowser(state, owner, path))
        ShowMessage(state, QStringLiteral("Could not open the log file ") + path, msgstyle::Exclamation);
}

} // namespace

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
