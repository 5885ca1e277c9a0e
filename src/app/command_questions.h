#pragma once

#include "app/file_choosers.h"

#include <QString>
#include <optional>

// What a command asks the user while it runs: a message box whose answer it
// acts on (or a notice it goes on after), and the file choosers. The window
// that starts the command passes it in (UiCommandQuestions over UiServices,
// app/ui/ui_command_questions.h); logic never asks through the state.
class CommandQuestions {
public:
    virtual ~CommandQuestions() = default;

    // Shows prompt in a message box of the style (`msgstyle::`) titled with
    // the product title; the button pressed (`msgresult::`). A notice may
    // leave it unused.
    virtual int Ask(const QString& prompt, int style) = 0;

    // The open (save: false) or save (save: true) chooser for the request:
    // the path, the user's cancel, or the chooser's failure.
    [[nodiscard]] virtual FileChoice ChooseFile(const FileDialogRequest& request, bool save) = 0;

    // The printer dialog for the request: the printer (or the file) chosen,
    // or none when the user cancelled.
    [[nodiscard]] virtual std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest& request) = 0;

    // Tells the outcome of a step the command goes on after (the reopening
    // of a file it gave back, ...): its Reason in its Style; nothing when
    // there is nothing to tell.
    void Tell(const Outcome& outcome)
    {
        if (outcome.ToTell())
            Ask(outcome.Reason, outcome.Style);
    }
};

// Questions nobody is there to answer (a command-line tool, a test's set-up):
// a message box gives its style's default button and a chooser a cancel;
// the first thing told is kept for the tool's error line.
class UnattendedQuestions final : public CommandQuestions {
public:
    QString FirstTold;
    int Ask(const QString& prompt, int style) override
    {
        if (FirstTold.isEmpty())
            FirstTold = prompt.trimmed();
        return ButtonsOfStyle(style).Default;
    }
    FileChoice ChooseFile(const FileDialogRequest&, bool) override { return {QString(), Outcome::Stopped()}; }
    std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest&) override { return std::nullopt; }
};

// Unattended questions shared by work that keeps nothing of what is told.
inline CommandQuestions& NoQuestions()
{
    static UnattendedQuestions none;
    return none;
}
