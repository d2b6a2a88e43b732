#include "ui/base/task_clock.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace nbase {
namespace {

constexpr std::int64_t kNotFrozen = std::numeric_limits<std::int64_t>::min();

// The frozen time while a TestClock exists, else kNotFrozen.
std::atomic<std::int64_t> g_frozen{kNotFrozen};
// Added to the steady clock so that time resumes where a released TestClock left it.
std::atomic<std::int64_t> g_offset{0};
std::atomic<bool> g_test_clock_exists{false};

struct Sleepers {
    std::mutex mutex;
    std::vector<TaskClock::Sleeper*> list;
};

// Never destroyed: threads may still sleep on the clock while the process exits.
Sleepers& GetSleepers() {
    static Sleepers* sleepers = new Sleepers;
    return *sleepers;
}

std::int64_t SteadyMicros() noexcept {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WakeSleepers() {
    Sleepers& s = GetSleepers();
    std::lock_guard lock(s.mutex);
    for (TaskClock::Sleeper* sleeper : s.list) sleeper->OnClockChanged();
}

}  // namespace

TaskClock::time_point TaskClock::now() noexcept {
    const std::int64_t frozen = g_frozen.load();
    const std::int64_t micros = frozen != kNotFrozen ? frozen : SteadyMicros() + g_offset.load();
    return time_point(duration(micros));
}

bool TaskClock::IsFrozen() noexcept { return g_frozen.load() != kNotFrozen; }

void TaskClock::AddSleeper(Sleeper* sleeper) {
    Sleepers& s = GetSleepers();
    std::lock_guard lock(s.mutex);
    s.list.push_back(sleeper);
}

void TaskClock::RemoveSleeper(Sleeper* sleeper) {
    Sleepers& s = GetSleepers();
    std::lock_guard lock(s.mutex);
    s.list.erase(std::remove(s.list.begin(), s.list.end(), sleeper), s.list.end());
}

TestClock::TestClock() {
    if (g_test_clock_exists.exchange(true)) throw std::logic_error("a TestClock already exists");
    g_frozen.store(TaskClock::now().time_since_epoch().count());
    WakeSleepers();
}

TestClock::~TestClock() {
    g_offset.store(g_frozen.load() - SteadyMicros());
    g_frozen.store(kNotFrozen);
    WakeSleepers();
    g_test_clock_exists.store(false);
}

void TestClock::Advance(TaskClock::duration step) {
    if (step.count() <= 0) return;
    g_frozen.fetch_add(step.count());
    WakeSleepers();
}

}  // namespace nbase
