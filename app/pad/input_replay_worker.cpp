#include "pad/input_replay_worker.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int kSleepStepMs = 200;

class SteadySleeper : public ReplaySleeper {
public:
    void Sleep(int ms) override {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return interrupted_; });
    }
    void Interrupt() override {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
        wake_.notify_all();
    }
    void Resume() override {
        std::lock_guard lock(mutex_);
        interrupted_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool interrupted_ = false;
};

}  // namespace

std::shared_ptr<ReplaySleeper> MakeReplaySleeper() { return std::make_shared<SteadySleeper>(); }

InputReplayWorker::InputReplayWorker(Deliver deliver, std::shared_ptr<ReplaySleeper> sleeper)
    : deliver_(std::move(deliver)), sleeper_(std::move(sleeper)) {}

InputReplayWorker::~InputReplayWorker() {
    Stop();
    std::lock_guard life(lifeMutex_);
    // Stopped on its own thread earlier: that thread is on its way out and touches nothing
    // of ours after its last check of the run flag, but it must not outlive us joinable.
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
}

void InputReplayWorker::Start() {
    std::lock_guard life(lifeMutex_);
    if (running_.load()) return;
    if (thread_.joinable()) thread_.join();  // a thread stopped on itself ends at its next check
    sleeper_->Resume();
    {
        // A fresh start waits for the next signal, whatever the last stop left behind.
        std::lock_guard lock(queueMutex_);
        event_ = false;
    }
    running_.store(true);
    thread_ = std::thread([this] { Run(); });
}

void InputReplayWorker::Stop() {
    std::thread ending;
    {
        std::lock_guard life(lifeMutex_);
        if (!running_.exchange(false)) return;
        sleeper_->Interrupt();
        {
            std::lock_guard lock(queueMutex_);
            event_ = true;
            eventSet_.notify_all();
        }
        if (thread_.get_id() == std::this_thread::get_id()) return;  // joined by the next Start or the end
        ending = std::move(thread_);
    }
    ending.join();
}

void InputReplayWorker::Queue(const std::vector<InputRecord>& records) {
    std::lock_guard lock(queueMutex_);
    pending_.insert(pending_.end(), records.begin(), records.end());
}

void InputReplayWorker::Signal(int delayMs) {
    startDelay_.store(delayMs);
    std::lock_guard lock(queueMutex_);
    event_ = true;
    eventSet_.notify_all();
}

bool InputReplayWorker::HasQueued() const {
    std::lock_guard lock(queueMutex_);
    return !pending_.empty() || !working_.empty();
}

void InputReplayWorker::SleepWhileRunning(int ms) {
    while (running_.load() && ms > 0) {
        const int step = std::min(ms, kSleepStepMs);
        sleeper_->Sleep(step);
        ms -= step;
    }
}

void InputReplayWorker::Run() {
    while (running_.load()) {
        {
            std::unique_lock lock(queueMutex_);
            eventSet_.wait(lock, [&] { return event_; });
            if (!running_.load()) return;
            working_.clear();
            working_.swap(pending_);
        }
        SleepWhileRunning(startDelay_.load());
        std::size_t sent = 0;
        for (const InputRecord& record : working_) {
            if (!running_.load()) break;
            SleepWhileRunning(record.delay);
            if (!running_.load()) break;
            deliver_(record);
            ++sent;
        }
        std::lock_guard lock(queueMutex_);
        if (sent < working_.size()) {
            // Interrupted: what was not sent goes back in front of what came meanwhile.
            pending_.insert(pending_.begin(), working_.begin() + static_cast<std::ptrdiff_t>(sent), working_.end());
        }
        working_.clear();
        if (pending_.empty()) event_ = false;
    }
}
