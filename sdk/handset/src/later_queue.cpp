#include "later_queue.h"

#include "base/process_info.h"

namespace handset {

LaterQueue& LaterQueue::Process() {
    static LaterQueue queue;
    return queue;
}

LaterQueue::~LaterQueue() {
    {
        std::lock_guard lock(mu_);
        ending_ = true;
        tasks_.clear();
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LaterQueue::At(Clock::time_point when, std::function<void()> task) {
    std::lock_guard lock(mu_);
    if (ending_) return;
    tasks_.emplace(when, std::move(task));
    if (running_) {
        cv_.notify_all();
        return;
    }
    // The last thread ended with nothing waiting (it let go of the lock before it returned).
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void LaterQueue::Run() {
    base::NameThisThread("handset-later");
    std::unique_lock lock(mu_);
    while (!ending_ && !tasks_.empty()) {
        const auto first = tasks_.begin();
        if (const auto when = first->first; when > Clock::now()) {
            // A copy: the task may be gone (an earlier one put in front, or the queue ending)
            // by the time the wait returns.
            cv_.wait_until(lock, when);
            continue;
        }
        auto task = std::move(first->second);
        tasks_.erase(first);
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes outside the lock as well
        lock.lock();
    }
    running_ = false;
}

}  // namespace handset
