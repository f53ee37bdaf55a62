#include "engine/converter/heap_tuning.h"

#include <malloc.h>

#include <algorithm>
#include <thread>

namespace vc {

void TuneHeapForConversions() {
    // One arena for two cores, at least two: threads still rarely wait for one another's arena.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    mallopt(M_ARENA_MAX, std::max(2, cores / 2));
    // Fixed values also stop the heap from moving the mapping threshold by itself.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

} // namespace vc
