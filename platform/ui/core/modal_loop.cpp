#include "ui/core/modal_loop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ui/base/message_loop.h"
#include "ui/base/task_threads.h"
#include "ui/core/ui_thread.h"

namespace ui {

namespace {

struct Waker {
    std::mutex mutex;
    std::condition_variable cv;
    unsigned long generation = 0;
};

Waker& GetWaker() {
    static Waker waker;
    return waker;
}

std::function<bool()>& NativeEventSource() {
    static std::function<bool()> source;
    return source;
}

std::function<bool(std::chrono::microseconds)>& NativeWorkWait() {
    static std::function<bool(std::chrono::microseconds)> wait;
    return wait;
}

// Without a window system's wait: short, as posts do not end it.
constexpr auto kPollingSleep = std::chrono::microseconds(200);

// The longest a nested loop sleeps in the window system's wait with no timer due: every post
// and window event ends it sooner; this only bounds what might ring nothing.
constexpr auto kNestedWaitMost = std::chrono::milliseconds(500);

// Until the UI thread's next timer, at most kNestedWaitMost. A frozen clock moves only by a
// test's hand, which wakes the wait.
std::chrono::microseconds UntilNextTimer() {
    auto* loop = nbase::MessageLoop::Current();
    if (!loop || nbase::TaskClock::IsFrozen()) return kNestedWaitMost;
    const auto next = loop->task_runner()->NextDueTime();
    if (!next) return kNestedWaitMost;
    const auto until = std::chrono::ceil<std::chrono::microseconds>(*next - nbase::TaskClock::now());
    return std::clamp<std::chrono::microseconds>(until, std::chrono::microseconds(0), kNestedWaitMost);
}

}  // namespace

void SetNativeWorkWait(std::function<bool(std::chrono::microseconds)> wait) { NativeWorkWait() = std::move(wait); }

void WaitForUiWork(std::chrono::microseconds most) {
    if (auto wait = NativeWorkWait(); wait && wait(most)) return;
    std::this_thread::sleep_for(std::min(most, kPollingSleep));
}

void SetNativeEventSource(std::function<bool()> drain) { NativeEventSource() = std::move(drain); }

bool RunUiWorkOnce() {
    bool ran = false;
    // A copy: handling an event may replace the source (the display going away).
    if (auto source = NativeEventSource()) ran |= source();
    if (auto* loop = nbase::MessageLoop::Current()) ran |= loop->RunUntilIdle();
    ran |= RunPendingUiTasks() > 0;
    return ran;
}

void RunNestedLoop(const std::function<bool()>& done) {
    auto& w = GetWaker();
    while (!done()) {
        unsigned long seen;
        {
            std::lock_guard lock(w.mutex);
            seen = w.generation;
        }
        if (RunUiWorkOnce() || done()) continue;
        // Where every post reaches this thread's loop (it is the registry's UI thread), the
        // window system's wait ends at once for a post or a window event, so it lasts until
        // the next timer: a box left open does not wake the thread hundreds of times a second.
        if (nbase::TaskThreads::IsOnThread(kUiThreadId)) {
            if (auto wait = NativeWorkWait(); wait && wait(UntilNextTimer())) continue;
        }
        // Otherwise timers and posts made through the task registry do not ring this bell,
        // so the wait is short; messages from other threads ring it and are answered at once.
        std::unique_lock lock(w.mutex);
        w.cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return w.generation != seen; });
    }
}

void WakeNestedLoops() {
    auto& w = GetWaker();
    {
        std::lock_guard lock(w.mutex);
        ++w.generation;
    }
    w.cv.notify_all();
}

}  // namespace ui
