#include "ui/base/waitable_event.h"

#include "base/blocking_check.h"

namespace nbase {

void WaitableEvent::Signal() {
    // Notified under the lock: a waiter commonly destroys the event as soon as its wait
    // returns, which it cannot do before the lock is released.
    std::lock_guard lock(mutex_);
    signaled_ = true;
    if (automatic_)
        changed_.notify_one();
    else
        changed_.notify_all();
}

void WaitableEvent::Reset() {
    std::lock_guard lock(mutex_);
    signaled_ = false;
}

bool WaitableEvent::IsSignaled() {
    std::lock_guard lock(mutex_);
    return TakeLocked();
}

bool WaitableEvent::TakeLocked() {
    if (!signaled_) return false;
    if (automatic_) signaled_ = false;
    return true;
}

void WaitableEvent::Wait() {
    base::CheckMayBlock("WaitableEvent::Wait");
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return signaled_; });
    TakeLocked();
}

bool WaitableEvent::TimedWait(std::chrono::microseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return signaled_; })) return false;
    return TakeLocked();
}

}  // namespace nbase
