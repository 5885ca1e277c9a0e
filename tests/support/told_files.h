#pragma once

#include "app/app_state.h"
#include "app/ui/ui_command_questions.h"
#include "db/grid_slot.h"
#include "db/record_selection.h"
#include "db/slot_database.h"

// The file layer called as the windows call it: what it asks on the way and
// how it ended are told through the state's UiServices (the scripted one of
// the test), where the tests read them.
inline void LoadFileTold(AppState& state, int slot, const QString& path)
{
    RunAndTell(state, [&](CommandQuestions& q) { return LoadDatabaseFile(state, slot, path, q); });
}

inline void OpenSlotTold(AppState& state, int slot)
{
    RunAndTell(state, [&](CommandQuestions& q) { return OpenSlotDatabase(state, slot, q); });
}

inline bool SelectRecordsTold(AppState& state, int slot, const QString& condition)
{
    UiCommandQuestions questions(state);
    return SelectRecords(state, GridSlotOf(state, slot), condition, questions);
}
