#pragma once

// Makes the heap give large freed blocks back to the system at once. By
// default the C library raises its threshold for that after the first large
// block is freed, so the memory of a big set read once (a keyset, a grid
// header of a million rows) stays with the process after it was freed.
// Does nothing where the C library has no such setting.
void ReturnLargeFreedBlocks();
