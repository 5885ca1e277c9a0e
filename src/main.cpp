#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/single_instance.h"
#include "app/ui/dialog_box_progress.h"
#include "app/ui/program_application.h"
#include "app/version.h"
#include "mainwin/ui/main_window.h"
#include "platform/dao/dao_connection.h"
#include "platform/ui/qt_ui_services.h"
#include "platform/ui/query_progress.h"
#include "startup/wiring.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    // Every event is delivered inside the guard of the event boundary.
    ProgramApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ProductTitle));

    AppState state;
    // Only worked out here; nothing in the folder is read or written before the
    // start-up has made sure no other instance runs.
    state.AppDir = ResolveAppDir();
    SingleInstance guard(state.AppDir);

    auto* progress = new DialogBoxProgress();
    QtUiServices ui{std::unique_ptr<ProgressBox>(progress)};
    state.Ui = &ui;
    // Every query from a user or a file can be cancelled once it runs long.
    QueryProgress queryProgress(ui);
    QueryWatchInstall watch(&queryProgress);
    // A card file kept read-only for this run says so once.
    dao::SetOpenNotice([&ui](const QString& why) {
        ui.MessageBox(why, msgstyle::Exclamation, QString::fromLatin1(ProductTitle));
    });
    // A file's values too long to use are told once, when the window that
    // read them is done painting.
    dao::SetValueNotice([&ui](const QString& why) {
        QTimer::singleShot(0, qApp, [&ui, why] {
            ui.MessageBox(why, msgstyle::Exclamation, QString::fromLatin1(ProductTitle));
        });
    });

    const std::unique_ptr<Main> window = StartProgram(state, &guard);
    if (!window)
        return 0;
    ui.SetOwner(window.get());
    progress->SetOwner(window.get());
    const int rc = QApplication::exec();
    window->Form_Unload();
    dao::SetOpenNotice({});
    dao::SetValueNotice({});
    return rc;
}
