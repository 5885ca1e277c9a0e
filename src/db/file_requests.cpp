#include "db/file_requests.h"

#include "app/app_dir.h"
#include "app/app_state.h"
#include "app/file_choosers.h"
#include "db/grid_slot.h"
#include "db/master_list.h"

QString ActiveGridPath(const AppState& state)
{
    return state.Slots.ActiveGridSlot().Path();
}

FileDialogRequest OpenFileRequest(const AppState& state, const QString& title, int anyFile)
{
    return BuildOpenFileRequest(title, anyFile, ActiveGridPath(state), state.Slots.Master().Path(),
                                AppFolderWithoutSlash(state.AppDir));
}

FileDialogRequest SaveFileRequest(const AppState& state, const QString& title, const QString& filterDesc,
                                  const QString& defaultPath)
{
    return BuildSaveFileRequest(title, filterDesc, defaultPath, ActiveGridPath(state), state.Slots.Master().Path(),
                                AppFolderWithoutSlash(state.AppDir));
}
