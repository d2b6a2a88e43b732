#include "ui_ext/resend_countdown.h"

#include "core/threads/thread_id.h"
#include "ui/base/task_threads.h"

bool ResendCountdown::Start(std::int64_t seconds, TickHandler onTick) {
    Cancel();
    left_ = seconds;
    onTick_ = std::move(onTick);
    // The timer thread only posts; the count itself lives on the UI thread.
    auto post_tick = [weak_tick = alive_.ToWeakCallback([this] { Tick(); })] {
        nbase::TaskThreads::Post(kThreadUI, weak_tick);
    };
    if (!nbase::TaskThreads::PostEvery(kThreadTimer, repeat_.ToWeakCallback(post_tick), kTickMicroseconds, -1)) {
        left_ = 0;
        return false;
    }
    return true;
}

void ResendCountdown::Cancel() {
    repeat_.Cancel();
    alive_.Cancel();
    left_ = 0;
}

void ResendCountdown::Tick() {
    if (left_ <= 0) return;
    --left_;
    if (left_ <= 0) {
        left_ = 0;
        repeat_.Cancel();
    }
    if (onTick_) onTick_(left_);
}
