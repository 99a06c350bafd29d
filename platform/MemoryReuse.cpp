#include "platform/MemoryReuse.h"

#include <malloc.h>

void KeepFreedMemoryForReuse() {
    // 32 MiB is the largest threshold glibc accepts; setting either value also stops glibc from
    // moving the thresholds by itself. Failure only leaves the defaults.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
}
