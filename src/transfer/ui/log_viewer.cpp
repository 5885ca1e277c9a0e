#include "transfer/ui/log_viewer.h"

#include "app/app_state.h"
#include "app/path_helpers.h"
#include "app/services.h"
#include "mainwin/ui/frm_browser.h"

#include <QDesktopServices>
#include <QUrl>

void ShowLogFile(AppState& state, QWidget* owner, const QString& path)
{
    if (!FileExists(path)) {
        ShowMessage(state, QStringLiteral("The log file ") + path + QStringLiteral(" is not there."),
                    msgstyle::Exclamation);
        return;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    if (!frmBrowser::ShowBrowser(state, owner, path))
        ShowMessage(state, QStringLiteral("Could not open the log file ") + path, msgstyle::Exclamation);
}
