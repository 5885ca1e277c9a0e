#include "app/memory_policy.h"

#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void SetHeapPolicy()
{
#if defined(__GLIBC__)
    // Two heaps for every thread (see the header).
    mallopt(M_ARENA_MAX, 2);
    // Blocks of 128 KiB and more get their own mapping, which is released
    // when freed; free memory at the top of the heap over 128 KiB is trimmed.
    // Setting the thresholds keeps them from growing.
    constexpr int kLarge = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLarge);
    mallopt(M_TRIM_THRESHOLD, kLarge);
#endif
}
