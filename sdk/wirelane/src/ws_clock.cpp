#include "ws_clock.h"

#include <atomic>
#include <chrono>

namespace wirelane {
namespace {

int64_t SystemNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::atomic<ClockFn> g_clock{&SystemNowMs};

}  // namespace

int64_t NowMs() { return g_clock.load(std::memory_order_relaxed)(); }

void SetClockForTesting(ClockFn clock) { g_clock.store(clock ? clock : &SystemNowMs); }

}  // namespace wirelane
