#pragma once

#include <cstddef>

namespace os {

// The allocator keeps a pool ("arena") per thread that allocates at the same time as another,
// up to eight per core, and memory freed into a pool stays with that pool. Every phone session
// has threads of its own that end with it and are made anew when it reconnects, so each outage
// spread a new round of buffers over pools that never gave the old ones back: a step of tens of
// MiB per outage at 100 phones. A few shared pools let a new session reuse what the last one
// freed. Call once at start, before threads are made. An arena bound given through the
// environment (MALLOC_ARENA_MAX, or arena_max in GLIBC_TUNABLES) is left as given, so a run can
// still compare bounds. False when the allocator has no such bound or refused it.
bool BoundHeapArenas(int arenas);

// The allocator's pools and what they hold: pools, bytes taken from the system, bytes free
// inside them. Zero pools when the allocator does not say.
struct HeapFigures {
    int arenas = 0;
    std::size_t system = 0;
    std::size_t free = 0;
};
HeapFigures ReadHeapFigures();

// Gives the system back the pages that lie free inside the pools, when they hold more than
// `least` free bytes; true when some went back. A burst (every phone session made anew as the
// service returns, a sign-in) grows a pool, and what the burst frees again stays with it as
// resident memory a later burst may not fit into: the program's size stepped up at such bursts
// and never came down.
bool GiveBackFreeHeap(std::size_t least);

}  // namespace os
