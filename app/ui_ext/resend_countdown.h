#pragma once

#include <cstdint>
#include <functional>

#include "ui/base/weak_callback.h"

// The "send the code again" countdown of the windows that ask for an SMS code: once a
// second, on the timer thread (thread 1), a tick is posted to the UI thread, which lowers
// the seconds left and reports them; at 0 the countdown stops by itself. The owner (a
// window) keeps it as a member: ticks still queued when it is gone are dropped. Start,
// Cancel and the ticks run on the UI thread.
class ResendCountdown {
public:
    // Seconds left after a tick; 0 the last time.
    using TickHandler = std::function<void(std::int64_t left)>;

    static constexpr std::int64_t kTickMicroseconds = 1000000;

    ResendCountdown() = default;
    ResendCountdown(const ResendCountdown&) = delete;
    ResendCountdown& operator=(const ResendCountdown&) = delete;

    // Starts counting down from `seconds`, replacing a countdown that runs. False when the
    // timer thread takes no work (nothing then runs).
    bool Start(std::int64_t seconds, TickHandler onTick);
    void Cancel();

    std::int64_t left() const { return left_; }
    bool running() const { return left_ > 0; }

private:
    void Tick();

    std::int64_t left_ = 0;
    TickHandler onTick_;
    nbase::WeakCallbackFlag repeat_;  // the repeating task on the timer thread
    nbase::WeakCallbackFlag alive_;   // the ticks posted to the UI thread
};
