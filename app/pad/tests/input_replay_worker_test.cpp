#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "pad/input_replay_worker.h"
#include "pad/pad_control.h"
#include "pad_recorders.h"
#include "streaming/sw_test_controller.h"
#include "testsupport/process_threads.h"

namespace {

using Clock = std::chrono::steady_clock;

InputRecord Key(int code, int delay = 0) {
    InputRecord r;
    r.type = kInputKey;
    r.delay = delay;
    r.keyAction = 3;
    r.keyCode = code;
    return r;
}

// What the worker delivered, with when, and a wait for a number of deliveries.
struct Deliveries {
    void Add(const InputRecord& r) {
        std::lock_guard lock(mutex);
        codes.push_back(r.keyCode);
        times.push_back(Clock::now());
        added.notify_all();
    }
    bool WaitFor(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex);
        return added.wait_for(lock, timeout, [&] { return codes.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable added;
    std::vector<int> codes;
    std::vector<Clock::time_point> times;
};

// Records each sleep and returns at once.
struct RecordingSleeper : ReplaySleeper {
    void Sleep(int ms) override {
        std::lock_guard lock(mutex);
        steps.push_back(ms);
    }
    void Interrupt() override {}
    void Resume() override {}
    std::mutex mutex;
    std::vector<int> steps;
};

TEST(InputReplayWorker, SleepsInStepsOfAtMost200Ms) {
    auto sleeper = std::make_shared<RecordingSleeper>();
    InputReplayWorker worker([](const InputRecord&) {}, sleeper);
    worker.SleepWhileRunning(450);  // not running: no sleep at all
    EXPECT_TRUE(sleeper->steps.empty());
    worker.Start();
    worker.SleepWhileRunning(450);
    worker.SleepWhileRunning(200);
    worker.SleepWhileRunning(0);
    worker.Stop();
    EXPECT_EQ(sleeper->steps, (std::vector<int>{200, 200, 50, 200}));
}

TEST(InputReplayWorker, BatchQueuedDuringTheStartDelayPlaysNextAfterItsOwnDelay) {
    Deliveries got;
    InputReplayWorker worker([&](const InputRecord& r) { got.Add(r); });
    worker.Start();
    const auto t0 = Clock::now();
    worker.Queue({Key(1), Key(2, 30)});
    worker.Signal(150);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    worker.Queue({Key(3)});
    worker.Signal(150);
    ASSERT_TRUE(got.WaitFor(3));
    EXPECT_EQ(got.codes, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(got.times[0] - t0, std::chrono::milliseconds(150));
    EXPECT_GE(got.times[1] - got.times[0], std::chrono::milliseconds(30));
    EXPECT_GE(got.times[2] - got.times[1], std::chrono::milliseconds(150));  // its own start delay
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (worker.HasQueued() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(worker.HasQueued());
    worker.Stop();
}

TEST(InputReplayWorker, StopDuringALongStartDelayReturnsAtOnceAndKeepsTheRecords) {
    Deliveries got;
    InputReplayWorker worker([&](const InputRecord& r) { got.Add(r); });
    worker.Start();
    worker.Queue({Key(1)});
    worker.Signal(5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t0 = Clock::now();
    worker.Stop();
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
    EXPECT_TRUE(got.codes.empty());
    EXPECT_TRUE(worker.HasQueued());  // plays after the next start and signal
    worker.Start();
    worker.Signal(0);
    ASSERT_TRUE(got.WaitFor(1));
    worker.Stop();
}

TEST(InputReplayWorker, StartingTwiceMakesOneThread) {
    InputReplayWorker worker([](const InputRecord&) {});
    const int before = testsupport::ThreadCount();
    worker.Start();
    worker.Start();
    EXPECT_EQ(testsupport::ThreadCount(), before + 1);
    worker.Stop();
    EXPECT_EQ(testsupport::ThreadCount(), before);
}

TEST(InputReplayWorker, RecordsSignalledAsABatchEndsAreNotLost) {
    Deliveries got;
    InputReplayWorker* self = nullptr;
    InputReplayWorker worker([&](const InputRecord& r) {
        got.Add(r);
        if (r.keyCode == 1) {
            // The batch's last record is out; the next input arrives before the reset.
            self->Queue({Key(2)});
            self->Signal(0);
        }
    });
    self = &worker;
    worker.Start();
    worker.Queue({Key(1)});
    worker.Signal(0);
    ASSERT_TRUE(got.WaitFor(2));
    EXPECT_EQ(got.codes, (std::vector<int>{1, 2}));
    worker.Stop();
}

TEST(InputReplayWorker, StopOnItsOwnThreadDoesNotWaitForItself) {
    Deliveries got;
    InputReplayWorker* self = nullptr;
    InputReplayWorker worker([&](const InputRecord& r) {
        self->Stop();  // as when a replayed input makes the session stop
        got.Add(r);
    });
    self = &worker;
    worker.Start();
    worker.Queue({Key(1), Key(2)});
    worker.Signal(0);
    ASSERT_TRUE(got.WaitFor(1));
    EXPECT_FALSE(worker.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(got.codes, std::vector<int>{1});
    worker.Start();  // the ended thread is collected; the rest plays on the next signal
    worker.Signal(0);
    ASSERT_TRUE(got.WaitFor(2));
    EXPECT_EQ(got.codes, (std::vector<int>{1, 2}));
}

TEST(InputReplayWorker, SessionReplaysOrientedPointsExceptOnKindTwo) {
    UnpacedStarts unpaced;
    SWTestController::Get().SetScripted(true);
    SessionThreads threads;
    VideoFrameRender view;
    view.SetRemoteSize(100, 200);
    RecordingTile tile;
    tile.display = &view;
    for (const int kind : {kSupplierBaidu, kSupplierHuoshan}) {
        auto pad = std::make_shared<PadInfo>();
        pad->sessionId = "s";
        pad->instanceCode = "K" + std::to_string(kind);
        pad->supplierKind = kind;
        auto session = std::make_shared<PadControl>(pad);
        session->SetPreviewItem(&tile);
        session->Start(false);
        InputRecord touch;
        touch.type = kInputTouch;
        touch.action = 0;
        touch.count = 1;
        touch.x[0] = 0.5f;
        touch.y[0] = 0.5f;
        touch.rawX[0] = 0.1f;
        touch.rawY[0] = 0.1f;
        session->StartInputWorker();
        session->QueueInput({touch, Key(30)});
        session->SignalInput(0);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (session->HasQueuedInput() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        session->StopInputWorker();
        const auto log = SWTestController::Get().CallLog(pad->instanceCode);
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2],
                  kind == kSupplierHuoshan ? "sendTouchEvent(0,1,10,20,0)" : "sendTouchEvent(0,1,50,100,0)");
        EXPECT_EQ(log.back(), "sendKeyEvent(3,30)");
    }
    SWTestController::Get().SetScripted(false);
}

}  // namespace
