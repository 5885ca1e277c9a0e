#pragma once

#include "app/app_state.h"
#include "app/ui/ui_command_questions.h"
#include "db/grid_slot.h"
#include "db/master_list.h"
#include "db/record_selection.h"
#include "db/slot_database.h"
#include "support/grid_numbers.h"

// The file layer called as the windows call it: what it asks on the way and
// how it ended are told through the state's UiServices (the scripted one of
// the test), where the tests read them.

// Loads `path` into grid 1 (top) or 2 (bottom), or 3, the master list.
inline void LoadFileTold(AppState& state, int slot, const QString& path)
{
    RunAndTell(state, [&](CommandQuestions& q) {
        return slot == MasterDatabase ? LoadDatabaseFile(state, state.Slots.Master(), path, q)
                                      : LoadDatabaseFile(state, SlotOfGrid(state, slot), path, q);
    });
}

// Opens `path` in grid 1 or 2's slot (its own open, without the selection and
// count that follow it), as the start-up does.
inline void OpenGridTold(AppState& state, int grid, const QString& path)
{
    RunAndTell(state, [&](CommandQuestions& q) { return SlotOfGrid(state, grid).Open(state, path, q); });
}

// Opens `path` as the master list, as the start-up does.
inline void OpenMasterTold(AppState& state, const QString& path)
{
    RunAndTell(state, [&](CommandQuestions& q) { return state.Slots.Master().Open(state, path, q); });
}

inline bool SelectRecordsTold(AppState& state, int slot, const QString& condition)
{
    UiCommandQuestions questions(state);
    return SelectRecords(state, SlotOfGrid(state, slot), condition, questions);
}
