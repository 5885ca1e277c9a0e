#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/first_start.h"
#include "app/ui/dialog_box_progress.h"
#include "app/version.h"
#include "mainwin/ui/main_window.h"
#include "platform/ui/qt_ui_services.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductTitle);

    AppState state;
    state.AppDir = ResolveAppDir();
    QDir().mkpath(state.AppDir);
    RunFirstStart(state);

    auto* progress = new DialogBoxProgress();
    QtUiServices ui{std::unique_ptr<ProgressBox>(progress)};
    state.Ui = &ui;

    Main window(state);
    ui.SetOwner(&window);
    progress->SetOwner(&window);
    window.show();
    const int rc = QApplication::exec();
    state.Trace.Stop();
    return rc;
}
