#include "ui/base/task_runner.h"

#include <algorithm>

#include "ui/base/message_pump.h"

namespace nbase {

bool TaskRunner::Enqueue(BoundTask task, Delay delay, Delay period, int count) {
    if (!task.run || delay < Delay{} || delay > kMaxDelay || period > kMaxDelay || count == 0 ||
        count < -1)
        return false;
    Entry entry;
    entry.task = std::move(task);
    entry.period = period;
    entry.runs_left = count;

    std::lock_guard lock(mutex_);
    if (!accepting_) return false;
    entry.due = TaskClock::now() + delay;
    entry.sequence = next_sequence_++;
    PushLocked(std::move(entry));
    return true;
}

void TaskRunner::PushLocked(Entry entry) {
    const std::uint64_t sequence = entry.sequence;
    const bool in_order = immediate_.empty() || entry.due >= immediate_.back().due;
    if (in_order && entry.due <= TaskClock::now()) {
        immediate_.push_back(std::move(entry));
    } else {
        delayed_.push_back(std::move(entry));
        std::push_heap(delayed_.begin(), delayed_.end(), Later);
    }
    // Only a new earliest task changes when the loop must wake; otherwise the loop
    // already wakes for an earlier one and looks at the rest then.
    if (pump_ && FrontLocked()->sequence == sequence) pump_->ScheduleWork();
}

const TaskRunner::Entry* TaskRunner::FrontLocked() const {
    if (immediate_.empty()) return delayed_.empty() ? nullptr : &delayed_.front();
    if (delayed_.empty() || Later(delayed_.front(), immediate_.front())) return &immediate_.front();
    return &delayed_.front();
}

TaskRunner::Entry TaskRunner::PopFrontLocked() {
    Entry entry;
    if (!immediate_.empty() && FrontLocked() == &immediate_.front()) {
        entry = std::move(immediate_.front());
        immediate_.pop_front();
    } else {
        std::pop_heap(delayed_.begin(), delayed_.end(), Later);
        entry = std::move(delayed_.back());
        delayed_.pop_back();
    }
    return entry;
}

void TaskRunner::SetPump(MessagePump* pump) {
    std::lock_guard lock(mutex_);
    pump_ = pump;
}

TaskRunner::Popped TaskRunner::PopDue() {
    Popped popped;
    std::lock_guard lock(mutex_);
    const Entry* front = FrontLocked();
    if (!front || front->due > TaskClock::now()) {
        if (front) popped.next_due = front->due;
        idle_changed_.notify_all();
        return popped;
    }
    popped.entry = PopFrontLocked();
    if (popped.entry.quit) {
        popped.what = Next::kQuit;
        return popped;
    }
    popped.what = Next::kRun;
    running_task_ = true;
    ++started_;
    return popped;
}

std::optional<TaskClock::time_point> TaskRunner::FinishTask(Entry entry) {
    std::lock_guard lock(mutex_);
    running_task_ = false;
    if (entry.runs_left > 0) --entry.runs_left;
    if (entry.period > Delay{} && entry.runs_left != 0 && accepting_ && !entry.task.Expired()) {
        // Keep the phase of the schedule, skipping the runs that are already late: a run
        // that falls due just now is not late, and still runs.
        const TimePoint now = TaskClock::now();
        const auto behind = now > entry.due ? now - entry.due : TimePoint::duration{};
        const auto periods = std::max<std::int64_t>(1, (behind + entry.period - TimePoint::duration{1}) / entry.period);
        entry.due += entry.period * periods;
        entry.sequence = next_sequence_++;
        delayed_.push_back(std::move(entry));
        std::push_heap(delayed_.begin(), delayed_.end(), Later);
    }
    idle_changed_.notify_all();
    const Entry* front = FrontLocked();
    if (!front) return std::nullopt;
    return front->due;
    // A finished one-off task is destroyed by the caller's frame, after the unlock.
}

std::vector<TaskRunner::Entry> TaskRunner::Close() {
    std::vector<Entry> left;
    std::lock_guard lock(mutex_);
    accepting_ = false;
    pump_ = nullptr;
    running_task_ = false;
    left.swap(delayed_);
    for (Entry& entry : immediate_) left.push_back(std::move(entry));
    immediate_.clear();
    idle_changed_.notify_all();
    return left;
}

void TaskRunner::PostQuit() {
    std::lock_guard lock(mutex_);
    if (!accepting_) return;
    accepting_ = false;
    Entry marker;
    marker.quit = true;
    marker.due = TaskClock::now();
    marker.sequence = next_sequence_++;
    PushLocked(std::move(marker));
}

bool TaskRunner::IsAccepting() {
    std::lock_guard lock(mutex_);
    return accepting_;
}

bool TaskRunner::IdleLocked(TimePoint now) const {
    const Entry* front = FrontLocked();
    return !running_task_ && (!front || front->due > now);
}

bool TaskRunner::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_changed_.wait_for(lock, timeout, [this] { return IdleLocked(TaskClock::now()); });
}

std::optional<TaskClock::time_point> TaskRunner::NextDueTime() {
    std::lock_guard lock(mutex_);
    const Entry* front = FrontLocked();
    if (!front) return std::nullopt;
    return front->due;
}

std::uint64_t TaskRunner::StartedCount() {
    std::lock_guard lock(mutex_);
    return started_;
}

}  // namespace nbase
