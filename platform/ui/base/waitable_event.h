#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace nbase {

// An event one thread waits on and another signals. An auto-reset event lets one
// waiter through per signal and resets itself; a manual-reset event stays signalled
// until Reset().
class WaitableEvent {
public:
    enum class Reset { kManual, kAutomatic };

    explicit WaitableEvent(Reset reset = Reset::kManual, bool signaled = false)
        : automatic_(reset == Reset::kAutomatic), signaled_(signaled) {}
    WaitableEvent(const WaitableEvent&) = delete;
    WaitableEvent& operator=(const WaitableEvent&) = delete;

    void Signal();
    void Reset();
    // For an auto-reset event a true answer takes the signal, as a wait would.
    bool IsSignaled();
    // Without a bound: never on the UI thread (see base::CheckMayBlock).
    void Wait();
    // Waits at most `timeout` (real time); true when the event was signalled.
    bool TimedWait(std::chrono::microseconds timeout);

private:
    bool TakeLocked();

    const bool automatic_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signaled_;
};

}  // namespace nbase
