#pragma once

// The program's heap policy, set once at its start:
// - large freed blocks go back to the system at once. By default the C
//   library raises its threshold for that after the first large block is
//   freed, so the memory of a big set read once (a keyset, a grid header of
//   a million rows) stays with the process after it was freed;
// - threads share two heaps. By default each thread that allocates gets a
//   heap of its own (up to eight per core), so a thread that runs for a
//   moment (a set's count, a keyset reader, the threads Qt paints with) takes
//   fresh memory, page by page, where the heaps already held have room.
// Does nothing where the C library has no such settings.
void SetHeapPolicy();
