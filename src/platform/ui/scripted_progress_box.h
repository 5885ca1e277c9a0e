#pragma once

#include "platform/ui/progress_box.h"

#include <QStringList>
#include <deque>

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

protected:
    void Sync() override;
    void RunModal() override;

private:
    bool wasLoaded_ = false;
};
