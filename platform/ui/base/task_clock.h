#pragma once

#include <chrono>
#include <cstdint>

namespace nbase {

// The time base of posted tasks: monotonic, in microseconds since an arbitrary origin.
// It follows the steady system clock, except while a TestClock exists: then it stands
// still and moves only when the test advances it, so that delayed and repeated work
// can be tested without waiting for it.
struct TaskClock {
    using rep = std::int64_t;
    using period = std::micro;
    using duration = std::chrono::microseconds;
    using time_point = std::chrono::time_point<TaskClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;

    // True while a TestClock holds the time.
    static bool IsFrozen() noexcept;

    // Something that sleeps until a time of this clock (a message pump). It is told
    // whenever the clock jumps (a test moved it, or it was frozen or released), so
    // that it looks again at what is due instead of sleeping on a stale deadline.
    class Sleeper {
    public:
        virtual void OnClockChanged() = 0;

    protected:
        ~Sleeper() = default;
    };
    static void AddSleeper(Sleeper* sleeper);
    static void RemoveSleeper(Sleeper* sleeper);
};

// Holds the task clock for its lifetime (one at a time per process). It starts at the
// time it was created; when it goes, the clock carries on from where the test left it,
// never backwards.
class TestClock {
public:
    TestClock();
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    TaskClock::time_point Now() const noexcept { return TaskClock::now(); }

    // Moves the time forward (a negative step is ignored) and wakes every message loop,
    // which then runs what has become due. It does not wait for that work: see
    // TaskThreads::FastForwardBy for a step that also waits.
    void Advance(TaskClock::duration step);
};

}  // namespace nbase
