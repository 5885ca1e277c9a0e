#pragma once

#include "app/command_questions.h"

struct AppState;

// The questions of a command asked of the user through the program's
// UiServices (message boxes with the product title and the Sound setting's
// beep; the choosers). A window that starts a command makes one and passes it.
class UiCommandQuestions final : public CommandQuestions {
public:
    explicit UiCommandQuestions(AppState& state) : state_(state) {}
    int Ask(const QString& prompt, int style) override;
    FileChoice ChooseFile(const FileDialogRequest& request, bool save) override;

private:
    AppState& state_;
};

// Tells the user how a command ended: its Reason in a message box of its
// Style (with the Sound setting's beep unless Quiet); nothing when it has no
// Reason (done or cancelled without a notice).
void TellOutcome(AppState& state, const Outcome& outcome);
