#include "app/ui/ui_command_questions.h"

#include "app/app_state.h"
#include "app/services.h"
#include "app/version.h"

int UiCommandQuestions::Ask(const QString& prompt, int style)
{
    return ShowMessage(state_, prompt, style);
}

FileChoice UiCommandQuestions::ChooseFile(const FileDialogRequest& request, bool save)
{
    if (!state_.Ui)
        return {QString(), Outcome::Stopped()};
    return ShowFileChooser(*state_.Ui, request, save);
}

std::optional<PrinterDialogAnswer> UiCommandQuestions::ChoosePrinter(const PrinterDialogRequest& request)
{
    if (!state_.Ui)
        return std::nullopt;
    return state_.Ui->ChoosePrinter(request);
}

void TellOutcome(AppState& state, const Outcome& outcome)
{
    if (!outcome.ToTell())
        return;
    if (!outcome.Quiet)
        ShowMessage(state, outcome.Reason, outcome.Style);
    else if (state.Ui)
        state.Ui->MessageBox(outcome.Reason, outcome.Style, QString::fromUtf8(ProductTitle));
}

void RunAndTell(AppState& state, const std::function<Outcome(CommandQuestions&)>& command)
{
    UiCommandQuestions questions(state);
    TellOutcome(state, command(questions));
}

std::function<void()> ToldCommand(AppState& state, Outcome (*command)(AppState&, CommandQuestions&))
{
    AppState* s = &state;
    return [s, command] { RunAndTell(*s, [&](CommandQuestions& q) { return command(*s, q); }); };
}
