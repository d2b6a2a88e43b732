#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace handset {

// Tasks run at their times on one thread, which ends while none is waiting. A parked phone's
// late clean-up goes here: a thread or a wait of its own would undo what parking saves.
class LaterQueue {
public:
    using Clock = std::chrono::steady_clock;

    static LaterQueue& Process();

    LaterQueue() = default;
    LaterQueue(const LaterQueue&) = delete;
    LaterQueue& operator=(const LaterQueue&) = delete;
    // Tasks not yet run are dropped; one running is waited for.
    ~LaterQueue();

    void At(Clock::time_point when, std::function<void()> task);

private:
    void Run();

    std::mutex mu_;
    std::condition_variable cv_;
    std::multimap<Clock::time_point, std::function<void()>> tasks_;
    std::thread thread_;
    bool running_ = false;
    bool ending_ = false;
};

}  // namespace handset
