#pragma once

#include "app/command_questions.h"

#include <functional>

struct AppState;

// The questions of a command asked of the user through the program's
// UiServices (message boxes with the product title and the Sound setting's
// beep; the choosers). A window that starts a command makes one and passes it.
class UiCommandQuestions final : public CommandQuestions {
public:
    explicit UiCommandQuestions(AppState& state) : state_(state) {}
    int Ask(const QString& prompt, int style) override;
    FileChoice ChooseFile(const FileDialogRequest& request, bool save) override;
    std::optional<PrinterDialogAnswer> ChoosePrinter(const PrinterDialogRequest& request) override;

private:
    AppState& state_;
};

// Tells the user how a command ended: its Reason in a message box of its
// Style (with the Sound setting's beep unless Quiet); nothing when it has no
// Reason (done or cancelled without a notice).
void TellOutcome(AppState& state, const Outcome& outcome);

// Tells the failure being handled, inside a catch block, as a command that
// failed is told: what failed (`what` + " Error"), a line break and the
// failure's own text ("Error 3024: ..."), critical.
void TellCaught(AppState& state, const QString& what);

// Runs a command as its menu item does: its questions asked of the user
// (UiCommandQuestions), how it ended told when it returns.
void RunAndTell(AppState& state, const std::function<Outcome(CommandQuestions&)>& command);

// A menu item's handler for a command that needs nothing but the state and
// its questions.
std::function<void()> ToldCommand(AppState& state, Outcome (*command)(AppState&, CommandQuestions&));
