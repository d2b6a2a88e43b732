#pragma once

#include <cstdint>
#include <functional>

#include "ui/base/weak_callback.h"

// The countdowns' clock: a task on the timer thread repeated once a second without end,
// each run posting one step to the UI thread. Steps run only while the ticker runs and its
// owner (the window) lives; cancelling stops it, also the steps already posted. One
// countdown per ticker: starting again replaces the running one.
class SecondTicker {
public:
    static constexpr std::int64_t kPeriodMicroseconds = 1000000;

    bool Start(const nbase::SupportWeakCallback& owner, std::function<void()> onSecond);
    void Cancel() { flag_.Cancel(); }

private:
    nbase::WeakCallbackFlag flag_;
};
