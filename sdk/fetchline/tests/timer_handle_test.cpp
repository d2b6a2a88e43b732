#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>
#include <mutex>
#include <vector>

#include "fetchline/fetchline.h"
#include "fetchline_test_util.h"

namespace fetchline::test {
namespace {

using Clock = std::chrono::steady_clock;

// Records when a timer fires and when it closes.
class TimerNotic final : public ITimerHandleNotic {
public:
    void OnTimer(std::shared_ptr<ITimerHandleInterface> timer, void* userData) override {
        {
            std::lock_guard lock(m_);
            times.push_back(Clock::now());
            EXPECT_EQ(userData, expectedUser);
        }
        if (hook) hook(timer, fires.count() + 1);
        fires.Add();
    }
    void OnTimerClose(std::shared_ptr<ITimerHandleInterface>, void* userData) override {
        EXPECT_EQ(userData, expectedUser);
        closes.Add();
    }
    std::vector<Clock::time_point> Times() {
        std::lock_guard lock(m_);
        return times;
    }
    std::function<void(std::shared_ptr<ITimerHandleInterface>, int)> hook;
    Counter fires, closes;
    void* expectedUser = nullptr;

private:
    std::mutex m_;
    std::vector<Clock::time_point> times;
};

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// A one-shot timer that fires after `ms`; waiting for it bounds how long the test looks
// for timers that must not fire.
void Settle(IFetchline& frame, int ms) {
    auto sentinel = std::make_shared<TimerNotic>();
    auto timer = ITimerHandleInterface::Create(sentinel, static_cast<uint64_t>(ms), 0, nullptr);
    ASSERT_EQ(frame.AddTimer(timer, false, nullptr, nullptr), 0);
    ASSERT_TRUE(sentinel->fires.WaitFor(1));
    Counter removed;
    frame.DelTimer(timer, false, [&](auto, void*, int) { removed.Add(); }, nullptr);
    ASSERT_TRUE(removed.WaitFor(1));
}

TEST(TimerTest, StopAndAgainBeforeTheAddAreRefused) {
    int called = 0;
    auto timer = ITimerHandleInterface::Create(nullptr, nullptr, 10, 0, nullptr);
    EXPECT_EQ(timer->Stop([&](auto, void*, int) { ++called; }, nullptr), -1);
    EXPECT_EQ(timer->Again([&](auto, void*, int) { ++called; }, nullptr), -1);
    EXPECT_EQ(called, 0);
}

TEST(TimerTest, OneShotFiresOnceAndRepeatingFiresUntilStopped) {
    RunningFrame run;
    int user = 0;
    auto once = std::make_shared<TimerNotic>();
    once->expectedUser = &user;
    auto repeating = std::make_shared<TimerNotic>();
    repeating->expectedUser = &user;
    int stopRc = 1;
    bool stopDoneAtOnce = false;
    repeating->hook = [&](std::shared_ptr<ITimerHandleInterface> t, int n) {
        if (n == 4) {
            // On the loop thread Stop acts at once.
            stopRc = t->Stop([&](auto, void*, int rc) { stopDoneAtOnce = rc == 0; }, nullptr);
        }
    };
    const auto t0 = Clock::now();
    auto onceTimer = ITimerHandleInterface::Create(once, 30, 0, &user);
    auto repTimer = ITimerHandleInterface::Create(repeating, 40, 15, &user);
    Counter added;
    for (auto& t : {onceTimer, repTimer}) {
        ASSERT_EQ(run.frame->AddTimer(t, false,
                                      [&](auto, void* ud, int rc) {
                                          EXPECT_EQ(ud, &added);
                                          EXPECT_EQ(rc, 0);
                                          added.Add();
                                      },
                                      &added),
                  0);
    }
    ASSERT_TRUE(repeating->fires.WaitFor(4));
    Settle(*run.frame, 60);
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(once->fires.count(), 1);
    EXPECT_EQ(repeating->fires.count(), 4) << "no firing after Stop";
    EXPECT_EQ(stopRc, 0);
    EXPECT_TRUE(stopDoneAtOnce);
    auto times = repeating->Times();
    EXPECT_GE(Ms(once->Times()[0] - t0), 29);
    EXPECT_GE(Ms(times[0] - t0), 39);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(Ms(times[i] - times[i - 1]), 14) << i;

    // Again from another thread: queued, then the timer fires every repeat period again.
    Counter again;
    ASSERT_EQ(repTimer->Again([&](auto, void*, int rc) {
        EXPECT_EQ(rc, 0);
        again.Add();
    }, nullptr), 0);
    ASSERT_TRUE(again.WaitFor(1));
    ASSERT_TRUE(repeating->fires.WaitFor(6));

    // Removal closes both exactly once, and nothing fires afterwards.
    for (auto& t : {onceTimer, repTimer}) ASSERT_EQ(run.frame->DelTimer(t, false, nullptr, nullptr), 0);
    ASSERT_TRUE(once->closes.WaitFor(1));
    ASSERT_TRUE(repeating->closes.WaitFor(1));
    const int fired = repeating->fires.count();
    Settle(*run.frame, 40);
    EXPECT_EQ(repeating->fires.count(), fired);
    EXPECT_EQ(once->closes.count(), 1);
    EXPECT_EQ(repeating->closes.count(), 1);
}

TEST(TimerTest, AgainMovesARepeatingTimerAndLeavesAOneShot) {
    RunningFrame run;
    auto slow = std::make_shared<TimerNotic>();
    auto once = std::make_shared<TimerNotic>();
    auto slowTimer = ITimerHandleInterface::Create(slow, 60000, 20, nullptr);
    auto onceTimer = ITimerHandleInterface::Create(once, 40, 0, nullptr);
    // Stop and Again are refused until the add has run on the loop.
    const auto t0 = Clock::now();
    Counter added;
    ASSERT_EQ(run.frame->AddTimer(slowTimer, false, [&](auto, void*, int) { added.Add(); }, nullptr), 0);
    ASSERT_EQ(run.frame->AddTimer(onceTimer, false, [&](auto, void*, int) { added.Add(); }, nullptr), 0);
    ASSERT_TRUE(added.WaitFor(2));
    Counter done;
    std::vector<int> results;
    auto record = [&](auto, void*, int rc) {
        results.push_back(rc);
        done.Add();
    };
    ASSERT_EQ(slowTimer->Again(record, nullptr), 0);
    ASSERT_EQ(onceTimer->Again(record, nullptr), 0);
    ASSERT_TRUE(done.WaitFor(2));
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    ASSERT_TRUE(slow->fires.WaitFor(1, 2s)) << "next firing a repeat period from now, not after 60 s";
    ASSERT_TRUE(once->fires.WaitFor(1));
    EXPECT_GE(Ms(once->Times()[0] - t0), 39) << "the one-shot time-out is unchanged";
    for (auto& t : {slowTimer, onceTimer}) ASSERT_EQ(run.frame->DelTimer(t, false, nullptr, nullptr), 0);
    ASSERT_TRUE(slow->closes.WaitFor(1));
    ASSERT_TRUE(once->closes.WaitFor(1));
}

TEST(TimerTest, FunctionFactoryAndRemovalCases) {
    RunningFrame run;
    // An empty close function is skipped and the timer still closes.
    Counter fired;
    auto timer = ITimerHandleInterface::Create([&](auto, void*) { fired.Add(); }, nullptr, 0, 0, nullptr);
    std::weak_ptr<ITimerHandleInterface> weak = timer;
    ASSERT_EQ(run.frame->AddTimer(timer, false, nullptr, nullptr), 0);
    ASSERT_TRUE(fired.WaitFor(1));
    Counter removed;
    int removeRc = 1;
    ASSERT_EQ(run.frame->DelTimer(timer, false,
                                  [&](auto, void*, int rc) {
                                      removeRc = rc;
                                      removed.Add();
                                  },
                                  nullptr),
              0);
    ASSERT_TRUE(removed.WaitFor(1));
    EXPECT_EQ(removeRc, 0);
    timer.reset();
    Settle(*run.frame, 1);
    EXPECT_TRUE(weak.expired()) << "released once closed and dropped";

    // A timer that was never added touches no libuv handle and reports no close.
    auto neverNotic = std::make_shared<TimerNotic>();
    auto never = ITimerHandleInterface::Create(neverNotic, 10, 0, nullptr);
    int neverRc = 1;
    Counter neverRemoved;
    ASSERT_EQ(run.frame->DelTimer(never, false,
                                  [&](auto, void*, int rc) {
                                      neverRc = rc;
                                      neverRemoved.Add();
                                  },
                                  nullptr),
              0);
    ASSERT_TRUE(neverRemoved.WaitFor(1));
    EXPECT_EQ(neverRc, -1);
    EXPECT_EQ(neverNotic->closes.count(), 0);

    // Added twice: the second add is refused and the first keeps running.
    auto twiceNotic = std::make_shared<TimerNotic>();
    auto twice = ITimerHandleInterface::Create(twiceNotic, 5, 5, nullptr);
    std::vector<int> adds;
    Counter addDone;
    for (int i = 0; i < 2; ++i) {
        run.frame->AddTimer(twice, false, [&](auto, void*, int rc) {
            adds.push_back(rc);
            addDone.Add();
        }, nullptr);
    }
    ASSERT_TRUE(addDone.WaitFor(2));
    EXPECT_EQ(adds, (std::vector<int>{0, -1}));
    ASSERT_TRUE(twiceNotic->fires.WaitFor(2));
    ASSERT_EQ(run.frame->DelTimer(twice, false, nullptr, nullptr), 0);
    ASSERT_TRUE(twiceNotic->closes.WaitFor(1));
}

// The frame stops with one timer's add still queued and another still running: the add
// is refused through its completion and never fires; the running one is closed so that
// the loop can end.
TEST(TimerTest, StopSettlesQueuedAddsAndClosesRunningTimers) {
    auto notic = std::make_shared<FrameNotic>();
    auto frame = IFetchline::Create();
    ASSERT_EQ(frame->Init(notic, nullptr), 0);
    ASSERT_EQ(frame->Start(true), 0);
    auto running = std::make_shared<TimerNotic>();
    auto runningTimer = ITimerHandleInterface::Create(running, 1, 1, nullptr);
    auto late = std::make_shared<TimerNotic>();
    auto lateTimer = ITimerHandleInterface::Create(late, 0, 0, nullptr);
    Counter refused;
    running->hook = [&](std::shared_ptr<ITimerHandleInterface>, int n) {
        if (n != 3) return;
        EXPECT_EQ(frame->AddTimer(lateTimer, true, [&](auto, void*, int rc) {
            EXPECT_EQ(rc, -1);
            refused.Add();
        }, nullptr), 0);
        EXPECT_EQ(frame->Stop(false), 0);
    };
    ASSERT_EQ(frame->AddTimer(runningTimer, false, nullptr, nullptr), 0);
    ASSERT_TRUE(notic->stops.WaitFor(1));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(late->fires.count(), 0);
    EXPECT_EQ(running->closes.count(), 1);
    // The run was stopped on its own thread; wait for its release before leaving.
    int init = -1;
    for (int i = 0; i < 1000 && init != 0; ++i) {
        init = frame->Init(notic, nullptr);
        if (init != 0) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(init, 0);
}

size_t OpenFds() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// Runs with a live timer, a stop from another thread, and an initialised frame that
// never ran: each gives back its loop, its wake-ups and its descriptors.
TEST(FrameRelease, EveryRunGivesBackWhatItOpened) {
    auto runOnce = [] {
        auto notic = std::make_shared<FrameNotic>();
        auto frame = IFetchline::Create();
        ASSERT_EQ(frame->Init(notic, nullptr), 0);
        ASSERT_EQ(frame->Start(true), 0);
        auto ticks = std::make_shared<TimerNotic>();
        ASSERT_EQ(frame->AddTimer(ITimerHandleInterface::Create(ticks, 0, 1, nullptr), false, nullptr, nullptr), 0);
        ASSERT_TRUE(ticks->fires.WaitFor(2));
        ASSERT_EQ(frame->Stop(false), 0);
        EXPECT_EQ(ticks->closes.count(), 1);
        ASSERT_EQ(frame->Init(notic, nullptr), 0);  // dropped without running
    };
    runOnce();  // libuv keeps one process-wide pipe from its first loop on
    const size_t before = OpenFds();
    for (int i = 0; i < 3; ++i) runOnce();
    EXPECT_EQ(OpenFds(), before);
}

}  // namespace
}  // namespace fetchline::test
