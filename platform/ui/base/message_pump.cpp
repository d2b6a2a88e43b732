#include "ui/base/message_pump.h"

namespace nbase {

DefaultMessagePump::DefaultMessagePump() { TaskClock::AddSleeper(this); }

DefaultMessagePump::~DefaultMessagePump() { TaskClock::RemoveSleeper(this); }

void DefaultMessagePump::Run(Delegate* delegate) {
    quit_ = false;
    for (;;) {
        const std::optional<TaskClock::time_point> next = delegate->DoWork();
        if (quit_) return;

        std::unique_lock lock(mutex_);
        if (!work_scheduled_) {
            const auto woken = [this] { return work_scheduled_; };
            if (!next) {
                wake_.wait(lock, woken);
            } else if (const auto now = TaskClock::now(); *next > now) {
                // A frozen clock moves only by a test's hand, and that wakes us.
                if (TaskClock::IsFrozen())
                    wake_.wait(lock, woken);
                else
                    wake_.wait_until(lock, std::chrono::steady_clock::now() + (*next - now), woken);
            }
        }
        work_scheduled_ = false;
    }
}

void DefaultMessagePump::ScheduleWork() {
    {
        std::lock_guard lock(mutex_);
        work_scheduled_ = true;
    }
    wake_.notify_one();
}

}  // namespace nbase
