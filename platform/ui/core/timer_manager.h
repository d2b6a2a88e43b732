#pragma once

#include <functional>
#include <memory>

#include "ui/base/weak_callback.h"

namespace ui {

// UI timers: a callback run on the UI thread every `elapse_ms` milliseconds, a given
// number of times or forever, for as long as its owner lives. They run on the task
// clock of the UI thread (thread 0), so a test clock drives them like delayed tasks;
// an owner that is gone cancels them, and a callback never runs after its owner died.
class TimerManager {
public:
    static constexpr int REPEAT_FOREVER = -1;
    using TimerCallback = std::function<void()>;

    static TimerManager* GetInstance();

    // False when the arguments are invalid (no callback, period 0, count 0) or no UI
    // thread takes tasks. The first run is one period after the call.
    template <class T>
    bool AddCancelableTimer(const std::weak_ptr<T>& owner, TimerCallback callback, unsigned elapse_ms,
                            int repeat_times = REPEAT_FOREVER) {
        return AddTimer(std::weak_ptr<void>(owner), std::move(callback), elapse_ms, repeat_times);
    }

private:
    bool AddTimer(std::weak_ptr<void> owner, TimerCallback callback, unsigned elapse_ms, int repeat_times);
};

}  // namespace ui
