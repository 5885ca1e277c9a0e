#pragma once

#include "app/file_choosers.h"

#include <QString>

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
};
