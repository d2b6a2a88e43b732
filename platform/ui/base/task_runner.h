#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ui/base/task_clock.h"
#include "ui/base/weak_callback.h"

namespace nbase {

class MessagePump;

using Closure = std::function<void()>;

// A closure ready to queue, with the owner it is weakly bound to, if any: a bound
// task whose owner is gone is dropped without running, and a repeating one ends.
struct BoundTask {
    Closure run;
    std::weak_ptr<WeakFlag> owner;
    bool bound = false;

    bool Expired() const { return bound && owner.expired(); }

    template <class F>
    static BoundTask From(F&& f) {
        BoundTask task;
        if constexpr (kIsWeakCallback<F>) {
            task.owner = f.flag();
            task.bound = true;
        }
        task.run = Closure(std::forward<F>(f));
        return task;
    }
};

// The queue of one message loop, shared by everything that posts to it; it outlives the
// loop, so a post that comes after the loop is gone is refused instead of lost in a dead
// queue. Every operation may be called from any thread.
//
// Tasks run in the order of their due time, and tasks due at the same time in the order
// they were posted; a task posted now is due now, so tasks posted without a delay run
// first in, first out, and after every delayed task that fell due before they were posted.
class TaskRunner {
public:
    using Delay = TaskClock::duration;
    // About a hundred years: far beyond any real use, far from overflowing the clock.
    static constexpr Delay kMaxDelay = std::chrono::hours(24 * 365 * 100);

    // Posting refuses (returns false, and the closure is destroyed on the caller's thread)
    // once the loop has been told to quit or is gone, and for invalid arguments: an empty
    // closure, a negative delay, a period that is not positive, a delay or period beyond
    // kMaxDelay, a count that is 0 or below -1.
    template <class F>
    bool PostTask(F&& f) {
        return Enqueue(BoundTask::From(std::forward<F>(f)), Delay{}, Delay{}, 1);
    }

    template <class F>
    bool PostDelayedTask(F&& f, Delay delay) {
        return Enqueue(BoundTask::From(std::forward<F>(f)), delay, Delay{}, 1);
    }

    // Runs the closure every `period`, the first time one period from now, `count` times
    // (-1: until the loop ends or the closure's owner is gone). The schedule keeps its
    // phase; runs missed while the thread was busy are skipped, not made up in a burst.
    template <class F>
    bool PostRepeatingTask(F&& f, Delay period, int count) {
        if (period <= Delay{}) return false;
        return Enqueue(BoundTask::From(std::forward<F>(f)), period, period, count);
    }

    bool RunsTasksOnCurrentThread() const { return std::this_thread::get_id() == thread_; }

    // False once the loop was told to quit or is gone.
    bool IsAccepting();

    // Test support. True when no task is due or running. Waits at most `timeout`
    // (real time) for that, and says whether it happened.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);
    // When the next queued task is due (nothing when the queue is empty).
    std::optional<TaskClock::time_point> NextDueTime();
    // How many tasks have been started so far: changes whenever the loop ran something.
    std::uint64_t StartedCount();

private:
    friend class MessageLoop;
    friend class FrameworkThread;
    using TimePoint = TaskClock::time_point;

    struct Entry {
        TimePoint due;
        std::uint64_t sequence = 0;
        BoundTask task;
        Delay period{};   // zero for a one-off task
        int runs_left = 1;  // -1: forever
        bool quit = false;  // the marker that ends the loop
    };
    // Min-heap order on (due, sequence).
    static bool Later(const Entry& a, const Entry& b) {
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }

    enum class Next { kRun, kQuit, kWait };
    struct Popped {
        Next what = Next::kWait;
        Entry entry;
        std::optional<TimePoint> next_due;
    };

    explicit TaskRunner(std::thread::id thread) : thread_(thread) {}

    bool Enqueue(BoundTask task, Delay delay, Delay period, int count);
    // The helpers ending in Locked expect mutex_ held.
    void PushLocked(Entry entry);
    const Entry* FrontLocked() const;
    Entry PopFrontLocked();
    void SetPump(MessagePump* pump);
    // Loop side: takes the next task that is due, if any.
    Popped PopDue();
    // Loop side: the task taken by PopDue() has run (or was dropped); a repeating one is
    // queued again. Returns when the next task is due.
    std::optional<TimePoint> FinishTask(Entry entry);
    // Loop side: stops accepting work and hands back what is queued, so that it is
    // destroyed on the loop's thread.
    std::vector<Entry> Close();
    // Stops accepting work and queues the quit marker behind what is due already.
    void PostQuit();
    bool IdleLocked(TimePoint now) const;

    const std::thread::id thread_;
    std::mutex mutex_;
    std::condition_variable idle_changed_;
    // Tasks due when posted, in posting order (and so in due order), and the rest as a
    // min-heap; the next task is the earlier of the two fronts. Keeping the common case
    // out of the heap makes it cost O(1).
    std::deque<Entry> immediate_;
    std::vector<Entry> delayed_;
    std::uint64_t next_sequence_ = 0;
    std::uint64_t started_ = 0;
    bool running_task_ = false;
    bool accepting_ = true;
    MessagePump* pump_ = nullptr;
};

}  // namespace nbase
