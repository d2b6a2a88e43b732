#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.h"
#include "fetchline/fetchline.h"

namespace fetchline::test {

using namespace std::chrono_literals;

// Counts events raised on the frame thread; the test thread waits for them (bounded).
class Counter {
public:
    void Add(int n = 1) {
        // Notified under the lock: a waiter that sees the count may destroy the counter
        // as soon as it has the lock back.
        std::lock_guard lock(m_);
        count_ += n;
        cv_.notify_all();
    }
    int count() const {
        std::lock_guard lock(m_);
        return count_;
    }
    bool WaitFor(int n, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, timeout, [&] { return count_ >= n; });
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    int count_ = 0;
};

struct LogLine {
    int level;
    int tid;
    std::string text;
};

// Captures every log line of the process logger, trace lines included, while it lives.
class LogCapture {
public:
    LogCapture() {
        auto log = base::IBaseLogInterface::GetLogInstance();
        log->SetLogLevel(0);
        log->SetSink([this](int level, int tid, const std::string& text) {
            std::lock_guard lock(m_);
            lines_.push_back({level, tid, text});
        });
    }
    ~LogCapture() {
        auto log = base::IBaseLogInterface::GetLogInstance();
        log->SetSink(nullptr);
        log->SetLogLevel(20);
    }
    std::vector<LogLine> lines() const {
        std::lock_guard lock(m_);
        return lines_;
    }
    // Lines whose text starts with `prefix`.
    std::vector<LogLine> Find(const std::string& prefix) const {
        std::vector<LogLine> found;
        for (auto& l : lines())
            if (l.text.rfind(prefix, 0) == 0) found.push_back(l);
        return found;
    }

private:
    mutable std::mutex m_;
    std::vector<LogLine> lines_;
};

// The frame's callback object: counts the stops and runs an optional hook inside them.
class FrameNotic final : public IHttpNotic {
public:
    void OnFrameStop(std::shared_ptr<IFetchline> frame, void* userData) override {
        tid = base::GetTid();
        this->userData = userData;
        if (hook) hook(frame);
        stops.Add();
    }
    std::function<void(std::shared_ptr<IFetchline>)> hook;
    Counter stops;
    int tid = 0;
    void* userData = nullptr;
};

// A transfer's callback object that records what the frame reports.
class ResultNotic : public IHttpHandleNotic {
public:
    void OnHttpResult(std::shared_ptr<IHttpHandleInterface> handle, int result, void*) override {
        {
            std::lock_guard lock(m_);
            this->result = result;
            status = handle->GetResponseCode();
            body = handle->GetResponseBody();
            tid = base::GetTid();
        }
        if (hook) hook(handle, result);
        results.Add();
    }
    std::function<void(std::shared_ptr<IHttpHandleInterface>, int)> hook;
    Counter results;
    std::mutex m_;
    int result = 1;
    int status = 0;
    std::string body;
    int tid = 0;
};

// A started frame that is stopped (and so joined) when the fixture ends.
struct RunningFrame {
    RunningFrame() : notic(std::make_shared<FrameNotic>()), frame(IFetchline::Create()) {
        EXPECT_EQ(frame->Init(notic, nullptr), 0);
        EXPECT_EQ(frame->Start(true), 0);
    }
    ~RunningFrame() { frame->Stop(false); }
    std::shared_ptr<FrameNotic> notic;
    std::shared_ptr<IFetchline> frame;
};

}  // namespace fetchline::test
