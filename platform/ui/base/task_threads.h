#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "ui/base/task_clock.h"
#include "ui/base/task_runner.h"

namespace nbase {

// Threads that accept posted closures under a small integer id. A thread attaches its
// message loop under an id, and any thread may then post to that id: now, after a delay,
// or repeatedly. Closures posted to one id run in order on that thread (see TaskRunner
// for the exact order of delayed ones).
//
// Every post says by its result whether the closure was queued: false (and the closure
// destroyed at once, on the caller's thread) when no thread is attached under the id,
// when that thread's loop is quitting or gone, or for invalid arguments.
class TaskThreads {
public:
    using Delay = TaskClock::duration;

    // The process-wide table of attached threads.
    class Registry {
    public:
        // Attaches the calling thread's message loop under `id`. False when the thread
        // has no loop, is attached already, or the id belongs to another live loop.
        bool Attach(int id);
        // Removes the calling thread's registration, if any.
        void Detach();
        // The queue attached under `id`, or null.
        std::shared_ptr<TaskRunner> Find(int id) const;
        // The id the calling thread is attached under.
        std::optional<int> CurrentId() const;

        // Test support: waits (at most `timeout`, real time) until no attached thread has
        // anything due or running. True when that state was reached.
        bool WaitForIdle(std::chrono::milliseconds timeout);
        // The earliest due time over the attached threads.
        std::optional<TaskClock::time_point> NextDueTime() const;

    private:
        std::vector<std::shared_ptr<TaskRunner>> Snapshot() const;

        mutable std::mutex mutex_;
        std::map<int, std::shared_ptr<TaskRunner>> runners_;
    };

    static Registry& GetRegistry();

    static bool Attach(int id) { return GetRegistry().Attach(id); }
    static void Detach() { GetRegistry().Detach(); }
    static bool IsOnThread(int id) { return GetRegistry().CurrentId() == id; }

    template <class F>
    static bool Post(int id, F&& closure) {
        auto runner = GetRegistry().Find(id);
        return runner && runner->PostTask(std::forward<F>(closure));
    }

    // `delay_us` in microseconds.
    template <class F>
    static bool PostAfter(int id, F&& closure, std::int64_t delay_us) {
        auto runner = GetRegistry().Find(id);
        return runner && runner->PostDelayedTask(std::forward<F>(closure), Delay(delay_us));
    }

    // Runs the closure every `period_us` microseconds, the first time one period from
    // now, `count` times or, with -1, until its owner (a weak binding, a cancel flag) is
    // gone or the thread ends.
    template <class F>
    static bool PostEvery(int id, F&& closure, std::int64_t period_us, int count) {
        auto runner = GetRegistry().Find(id);
        return runner && runner->PostRepeatingTask(std::forward<F>(closure), Delay(period_us), count);
    }

    // Test support: moves the clock forward by `step` in the steps at which tasks fall
    // due, and after each step waits until every attached thread has run what became
    // due (including what those tasks posted). So a countdown of sixty one-second ticks
    // runs sixty times, in order, in one call. False when the threads did not settle
    // within `timeout` (real time) at some step. Every attached thread must be running
    // its loop (a test's own loop is driven with TestClock::Advance and RunUntilIdle).
    static bool FastForwardBy(TestClock& clock, Delay step,
                              std::chrono::milliseconds timeout = std::chrono::seconds(5));
};

}  // namespace nbase
