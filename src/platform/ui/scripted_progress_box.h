#pragma once

#include "platform/ui/progress_box.h"

#include <QStringList>
#include <deque>
#include <functional>

// A progress box without a window, for tests: it keeps the state and a record
// of what was shown, and closes a notice with a queued user action.
class ScriptedProgressBox : public ProgressBox {
public:
    enum class Action { Button, Esc };

    // How the next notice is closed; Esc when nothing is queued.
    std::deque<Action> NoticeActions;

    // Every text the box showed, in order (texts of Show, ShowModal and SetText).
    QStringList Texts;
    int ShowCount = 0;
    int NoticeCount = 0;

    // Called at each Step of the work with the running count (1 for the
    // first); a test presses the box's button here.
    std::function<void(int)> OnStep;
    int StepCount = 0;

    void Step() override;
    bool CanStep() const override { return true; }

protected:
    void Sync() override;
    void RunModal() override;

private:
    bool wasLoaded_ = false;
};
