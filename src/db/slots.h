#pragma once

// The database slots behind the two grids and the master list.
struct SlotState {
};
