#pragma once

#include <cstdint>

namespace wirelane {

// Milliseconds since 1970 UTC: the send times written into messages and the clock of
// the delay heartbeat.
int64_t NowMs();

// Tests replace the clock to step time without waiting; nullptr restores the system's.
using ClockFn = int64_t (*)();
void SetClockForTesting(ClockFn clock);

}  // namespace wirelane
