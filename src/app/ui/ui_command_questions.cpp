/*
 * Connects commands with the user: their questions go to the program's UI services, and their
 * outcome is told once they have ended. RunAndTell ties this together by making the questions
 * object, running the command through RunCommand and passing the result to TellOutcome. The state
 * is held by reference or pointer throughout, so it must outlive any handler made from it.
 */
#include "app/ui/ui_command_questions.h"

#include "app/app_state.h"
#include "app/services.h"
#include "app/version.h"
#include "platform/text/caught.h"
#include "platform/print/printer.h"

#include <QFileInfo>

int UiCommandQuestions::Ask(const QString& prompt, int style)
{
    return ShowMessage(state_, prompt, style);
}

FileChoice UiCommandQuestions::ChooseFile(const FileDialogRequest& request, bool save)
{
    // Without UI services the choice comes back as stopped with an empty file name, so the command
    // gets an answer instead of a null access.
    if (!state_.Ui)
        return {QString(), Outcome::Stopped()};
    return ShowFileChooser(*state_.Ui, request, save);
}

std::optional<PrinterDialogAnswer> UiCommandQuestions::ChoosePrinter(const PrinterDialogRequest& request)
{
    if (!state_.Ui)
        return std::nullopt;
    // The PDF file is offered in the folder of the PDF printed last, also in
    // an earlier run; the folder of a PDF chosen now is kept for the next.
    PrinterDialogRequest asked = request;
    // A folder given in the request wins; the remembered one only fills an empty field, in a copy
    // because the request is const.
    if (asked.PdfFolder.isEmpty())
        asked.PdfFolder = state_.Settings.PdfFolder;
    std::optional<PrinterDialogAnswer> answer = state_.Ui->ChoosePrinter(asked);
    // A cancelled dialog, or a printer without an output file, leaves the remembered folder as it
    // was.
    if (answer && answer->Device && !answer->Device->OutputFile().isEmpty())
        state_.Settings.PdfFolder = QFileInfo(answer->Device->OutputFile()).absolutePath();
    return answer;
}

void TellOutcome(AppState& state, const Outcome& outcome)
{
    if (!outcome.ToTell())
        return;
    // A quiet outcome goes straight to the message box, bypassing ShowMessage; without UI services
    // it is dropped.
    if (!outcome.Quiet)
        ShowMessage(state, outcome.Reason, outcome.Style);
    else if (state.Ui)
        state.Ui->MessageBox(outcome.Reason, outcome.Style, QString::fromUtf8(ProductTitle));
}

void TellCaught(AppState& state, const QString& what)
{
    ShowMessage(state, what + QStringLiteral(" Error\r") + CaughtText(), msgstyle::Critical);
}

void RunAndTell(AppState& state, const std::function<Outcome(CommandQuestions&)>& command)
{
    UiCommandQuestions questions(state);
    // Stays Finished if RunCommand returns without the command having delivered an outcome.
    // `questions` lives only for this call, so a command must not keep the reference.
    Outcome end = Outcome::Finished();
    RunCommand(state, [&] { end = command(questions); });
    TellOutcome(state, end);
}

std::function<void()> ToldCommand(AppState& state, Outcome (*command)(AppState&, CommandQuestions&))
{
    // The returned handler copies this pointer and runs later, possibly many times.
    AppState* s = &state;
    return [s, command] { RunAndTell(*s, [&](CommandQuestions& q) { return command(*s, q); }); };
}
