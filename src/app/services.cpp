#include "app/services.h"

#include "app/app_state.h"
#include "app/version.h"
#include "platform/ui/progress_box.h"
#include "platform/ui/ui_services.h"

#include <chrono>

void SoundBeep(AppState& state, int /*style*/)
{
    if (!IsOn(state.Settings.Sound) || !state.Ui)
        return;
    state.Ui->Beep();
}

int ShowMessage(AppState& state, const QString& prompt, int style)
{
    SoundBeep(state, style);
    if (!state.Ui)
        return 0;
    return state.Ui->MessageBox(prompt, style, QString::fromUtf8(ProductTitle));
}

int AskMessage(AppState& state, const QString& prompt, int style)
{
    return ShowMessage(state, prompt, style);
}

void ShowDialogBox(AppState& state, const QString& text, int showCancel, int onTop)
{
    if (!state.Ui)
        return;
    ProgressBox& box = state.Ui->Progress();
    box.Show(text, QStringLiteral("Cancel"), showCancel != 0, onTop != 0);
    // The box paints before the work goes on.
    box.Step();
}

void SetDialogBoxText(AppState& state, const QString& text)
{
    if (state.Ui)
        state.Ui->Progress().SetText(text);
}

void UnloadDialogBox(AppState& state)
{
    if (state.Ui)
        state.Ui->Progress().Unload();
}

bool DialogBoxCancelled(const AppState& state)
{
    return state.Ui && state.Ui->Progress().CancelPressed();
}

int64_t SteadyNowMs(const AppState& state)
{
    if (state.SteadyMs)
        return state.SteadyMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ShowNotice(AppState& state, const QString& text)
{
    if (state.Ui)
        state.Ui->Progress().ShowModal(text, QStringLiteral("&OK"));
}

void RunCommand(AppState& state, const std::function<void()>& command)
{
    if (state.Ui)
        state.Ui->Progress().RunWork(command);
    else
        command();
}

void ProgressStep(AppState& state)
{
    if (state.Ui)
        state.Ui->Progress().Step();
}
