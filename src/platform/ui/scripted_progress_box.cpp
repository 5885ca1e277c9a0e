/*
 * Stands in for the progress box's window: it logs the texts shown and plays the user's answer to
 * a notice.
 */
#include "platform/ui/scripted_progress_box.h"

void ScriptedProgressBox::Sync()
{
    if (IsLoaded()) {
        // A box loaded afresh logs its text even when it equals the last one.
        if (!wasLoaded_ || Texts.isEmpty() || Texts.last() != Text())
            Texts.append(Text());
        if (!wasLoaded_ && !IsModal())
            ++ShowCount;
    }
    wasLoaded_ = IsLoaded();
}

void ScriptedProgressBox::Step()
{
    ++StepCount;
    if (OnStep)
        OnStep(StepCount);
}

void ScriptedProgressBox::RunModal()
{
    ++NoticeCount;
    Action a = Action::Esc;
    if (!NoticeActions.empty()) {
        a = NoticeActions.front();
        NoticeActions.pop_front();
    }
    if (a == Action::Button)
        ButtonClicked();
    else
        EscPressed();
}
