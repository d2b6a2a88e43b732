#include "ui/base/task_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/base/framework_thread.h"
#include "ui/base/message_loop.h"
#include "ui/base/task_clock.h"
#include "ui/base/waitable_event.h"
#include "ui/base/weak_callback.h"

using namespace std::chrono_literals;
using nbase::MessageLoop;
using nbase::TaskThreads;
using nbase::TestClock;

namespace {

// The test's own thread, attached under an id, with a frozen clock: the test decides
// when time passes and when the loop runs.
class OwnLoop : public ::testing::Test {
protected:
    static constexpr int kId = 40;
    void SetUp() override { ASSERT_TRUE(TaskThreads::Attach(kId)); }
    void TearDown() override { TaskThreads::Detach(); }

    std::string Run() {
        loop_.RunUntilIdle();
        std::string out;
        out.swap(log_);
        return out;
    }
    auto Log(std::string text) {
        return [this, text] { log_ += text; };
    }

    TestClock clock_;
    MessageLoop loop_;
    std::string log_;
};

// A worker thread attached under an id for the time of a test.
class Worker : public nbase::FrameworkThread {
public:
    Worker(int id, std::string name) : FrameworkThread(std::move(name)), id_(id) {}
    ~Worker() override { Stop(); }

protected:
    void StartUp() override { TaskThreads::Attach(id_); }
    void ShutDown() override { TaskThreads::Detach(); }

private:
    int id_;
};

}  // namespace

TEST_F(OwnLoop, TasksRunFirstInFirstOutAndDelayedOnesWhenDue) {
    EXPECT_TRUE(TaskThreads::Post(kId, Log("a")));
    EXPECT_TRUE(TaskThreads::PostAfter(kId, Log("late"), 20));
    EXPECT_TRUE(TaskThreads::PostAfter(kId, Log("soon"), 10));
    EXPECT_TRUE(TaskThreads::PostAfter(kId, Log("b"), 0));
    EXPECT_TRUE(TaskThreads::Post(kId, Log("c")));
    EXPECT_EQ(Run(), "abc");

    clock_.Advance(9us);
    EXPECT_EQ(Run(), "");
    clock_.Advance(1us);
    EXPECT_EQ(Run(), "soon");

    // A delayed task that fell due runs before work posted after it fell due.
    clock_.Advance(10us);
    TaskThreads::Post(kId, Log("+now"));
    EXPECT_EQ(Run(), "late+now");

    // Two delayed tasks due at the same time keep their posting order.
    TaskThreads::PostAfter(kId, Log("1"), 5);
    TaskThreads::PostAfter(kId, Log("2"), 5);
    clock_.Advance(1h);
    EXPECT_EQ(Run(), "12");

    // Work a task posts to its own thread runs in the same pass, after what was queued.
    TaskThreads::Post(kId, [this] {
        log_ += "x";
        TaskThreads::Post(kId, Log("z"));
    });
    TaskThreads::Post(kId, Log("y"));
    EXPECT_EQ(Run(), "xyz");
}

TEST_F(OwnLoop, RefusedPostsSayNoAndDropTheClosureAtOnce) {
    auto sentinel = std::make_shared<int>();
    auto holder = [sentinel] {};
    struct Case {
        const char* what;
        bool posted;
    };
    const Case cases[] = {
        {"unregistered id", TaskThreads::Post(kId + 1, holder)},
        {"unregistered id, delayed", TaskThreads::PostAfter(kId + 1, holder, 10)},
        {"unregistered id, repeated", TaskThreads::PostEvery(kId + 1, holder, 10, -1)},
        {"negative delay", TaskThreads::PostAfter(kId, holder, -1)},
        {"zero period", TaskThreads::PostEvery(kId, holder, 0, 3)},
        {"delay beyond the limit", TaskThreads::PostAfter(kId, holder, INT64_MAX)},
        {"period beyond the limit", TaskThreads::PostEvery(kId, holder, INT64_MAX / 2, 1)},
        {"zero count", TaskThreads::PostEvery(kId, holder, 10, 0)},
        {"count below -1", TaskThreads::PostEvery(kId, holder, 10, -2)},
        {"empty closure", TaskThreads::Post(kId, nbase::Closure())},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.posted) << c.what;
    EXPECT_EQ(sentinel.use_count(), 2) << "a refused closure must not be kept";
    EXPECT_EQ(Run(), "");

    // After the thread detaches, its id refuses work too.
    TaskThreads::Detach();
    EXPECT_FALSE(TaskThreads::Post(kId, holder));
    EXPECT_FALSE(TaskThreads::IsOnThread(kId));
    ASSERT_TRUE(TaskThreads::Attach(kId));
    EXPECT_TRUE(TaskThreads::IsOnThread(kId));
    EXPECT_FALSE(TaskThreads::Attach(kId + 1)) << "one thread, one id";
}

TEST_F(OwnLoop, RepeatedTasksRunTheirCountOnScheduleAndSkipMissedRuns) {
    int runs = 0;
    ASSERT_TRUE(TaskThreads::PostEvery(kId, [&] { ++runs; }, 1'000'000, 3));
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(runs, 0) << "the first run comes one period after posting";
    for (int second = 1; second <= 5; ++second) {
        clock_.Advance(1s);
        Run();
        EXPECT_EQ(runs, std::min(second, 3)) << second;
    }
    EXPECT_FALSE(TaskThreads::GetRegistry().NextDueTime()) << "done after its count";

    // A thread that was busy for three and a half periods runs the task once, then
    // goes on in the original phase.
    int late = 0;
    const auto start = clock_.Now();
    TaskThreads::PostEvery(kId, [&] { ++late; }, 10, -1);
    clock_.Advance(35us);
    Run();
    EXPECT_EQ(late, 1);
    EXPECT_EQ(TaskThreads::GetRegistry().NextDueTime(), start + 40us);

    // A run that ends just as the next one falls due keeps that next run (a countdown
    // whose clock moves on while its tick runs loses no second).
    int onTime = 0;
    TaskThreads::PostEvery(
        kId,
        [&] {
            if (++onTime == 1) clock_.Advance(10us);
        },
        10, 2);
    clock_.Advance(10us);
    Run();
    EXPECT_EQ(onTime, 2);
}

TEST_F(OwnLoop, ClosuresBoundToAGoneOwnerOrACancelledFlagAreDropped) {
    auto captured = std::make_shared<int>();
    auto owner = std::make_unique<nbase::SupportWeakCallback>();
    TaskThreads::Post(kId, owner->ToWeakCallback([this, captured] { log_ += "owner"; }));
    TaskThreads::PostAfter(kId, owner->ToWeakCallback([this, captured] { log_ += "later"; }), 10);
    EXPECT_EQ(Run(), "owner");
    owner.reset();
    clock_.Advance(10us);
    EXPECT_EQ(Run(), "");
    EXPECT_EQ(captured.use_count(), 1) << "the dropped closure is destroyed";

    // A forever-repeating task bound to a cancel flag ends with the flag; binding again
    // after Cancel gives a live closure.
    nbase::WeakCallbackFlag flag;
    int ticks = 0;
    TaskThreads::PostEvery(kId, flag.ToWeakCallback([&] { ++ticks; }), 1'000'000, -1);
    for (int i = 0; i < 3; ++i) {
        clock_.Advance(1s);
        Run();
    }
    EXPECT_EQ(ticks, 3);
    flag.Cancel();
    clock_.Advance(1s);
    Run();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(TaskThreads::GetRegistry().NextDueTime()) << "a cancelled repeat is not rescheduled";
    TaskThreads::Post(kId, flag.ToWeakCallback([&] { ++ticks; }));
    Run();
    EXPECT_EQ(ticks, 4);

    // Called directly, an expired callback does nothing and gives a default result.
    auto other = std::make_unique<nbase::SupportWeakCallback>();
    auto square = other->ToWeakCallback([](int x) { return x * x; });
    EXPECT_EQ(square(3), 9);
    nbase::SupportWeakCallback copy(*other);
    other.reset();
    EXPECT_EQ(square(3), 0);
    EXPECT_EQ(copy.ToWeakCallback([] { return 1; })(), 1) << "a copy has a flag of its own";
}

// A closure bound to an owner runs on the owner's thread: run on another one (where the
// owner may go while it runs) it ends the test build. Bound to a cancel flag it runs anywhere.
TEST(WeakCallbackThreads, AnOwnersClosureRunOffItsThreadEndsTheTestBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    nbase::WeakCallbackFlag flag;
    auto cancellable = flag.ToWeakCallback([] { return 2; });
    int got = 0;
    std::thread([&] { got = cancellable(); }).join();
    EXPECT_EQ(got, 2);

    // An owner living on another thread than the one that made it adopts that thread.
    nbase::SupportWeakCallback adopted;
    auto adoptedBound = adopted.ToWeakCallback([] { return 1; });
    std::thread([&] {
        adopted.AdoptCurrentThread();
        got = adoptedBound();
    }).join();
    EXPECT_EQ(got, 1);

#ifdef NDEBUG
    GTEST_SKIP() << "the owner's-thread check is compiled out of a build without assertions (NDEBUG)";
#endif
    nbase::SupportWeakCallback owner;
    auto bound = owner.ToWeakCallback([] { return 1; });
    EXPECT_EQ(bound(), 1);
    EXPECT_DEATH(std::thread([&] { bound(); }).join(), "ran off the owner's thread");
}

// A cross-thread closure keeps its owner for the length of the call: the owner's
// destruction waits until a running call has returned, and no call starts after it.
TEST(WeakCallbackThreads, AnOwnerGoesOnlyOnceItsRunningCrossThreadCallHasReturned) {
    struct Owner : nbase::SupportWeakCallback {
        ~Owner() override {
            InvalidateCrossThreadCallbacks();
            values.clear();
        }
        std::vector<int> values{1, 2, 3};
    };
    auto owner = std::make_unique<Owner>();
    nbase::WaitableEvent entered, release;
    std::atomic<int> sum{0};
    auto call = owner->ToCrossThreadCallback([&, o = owner.get()](int factor) {
        entered.Signal();
        release.Wait();
        int total = 0;
        for (int v : o->values) total += v * factor;
        return total;
    });
    std::thread worker([&] { sum = call(10); });
    entered.Wait();
    std::atomic<bool> gone{false};
    std::thread destroyer([&] {
        owner.reset();
        gone = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(gone) << "the owner went while its closure ran";
    release.Signal();
    worker.join();
    destroyer.join();
    EXPECT_EQ(sum, 60);
    EXPECT_TRUE(gone);
    EXPECT_EQ(call(10), 0) << "no call starts once the owner has gone";
}

TEST(TaskThreadsAcrossThreads, EveryPostFromManyThreadsArrivesInEachSendersOrder) {
    constexpr int kId = 41, kSenders = 4, kEach = 2000;
    Worker worker(kId, "fifo worker");
    ASSERT_TRUE(worker.Start());
    std::vector<int> last(kSenders, -1);
    std::atomic<int> out_of_order{0}, received{0};
    nbase::WaitableEvent done;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] {
            for (int i = 0; i < kEach; ++i) {
                ASSERT_TRUE(TaskThreads::Post(kId, [&, s, i] {
                    if (last[s] + 1 != i) ++out_of_order;
                    last[s] = i;
                    if (++received == kSenders * kEach) done.Signal();
                }));
            }
        });
    }
    for (auto& t : senders) t.join();
    ASSERT_TRUE(done.TimedWait(10s));
    EXPECT_EQ(out_of_order, 0);
}

TEST(TaskThreadsAcrossThreads, RealTimeDelaysWakeTheThread) {
    constexpr int kId = 42;
    Worker worker(kId, "delay worker");
    ASSERT_TRUE(worker.Start());
    nbase::WaitableEvent ran(nbase::WaitableEvent::Reset::kAutomatic);
    const auto posted = std::chrono::steady_clock::now();
    ASSERT_TRUE(TaskThreads::PostAfter(kId, [&] { ran.Signal(); }, 20'000));
    ASSERT_TRUE(ran.TimedWait(5s));
    EXPECT_GE(std::chrono::steady_clock::now() - posted, 20ms);

    // A task posted while the thread sleeps towards a far deadline still runs at once.
    TaskThreads::PostAfter(kId, [] {}, 3'600'000'000);
    ASSERT_TRUE(TaskThreads::Post(kId, [&] { ran.Signal(); }));
    EXPECT_TRUE(ran.TimedWait(5s));
}

TEST(TaskThreadsAcrossThreads, FastForwardRunsAMinuteOfTicksAcrossThreadsWithoutWaiting) {
    TestClock clock;
    constexpr int kTimer = 43, kUi = 44;
    Worker timer(kTimer, "test timer"), ui(kUi, "test ui");
    ASSERT_TRUE(timer.Start());
    ASSERT_TRUE(ui.Start());

    // A sign-in style countdown: the timer thread ticks every second and hands each
    // tick to the UI thread, which stops the ticking at zero.
    nbase::WeakCallbackFlag countdown_flag;
    int left = 60;
    std::vector<int> shown;
    bool refreshed = false;
    ASSERT_TRUE(TaskThreads::PostEvery(kTimer, countdown_flag.ToWeakCallback([&] {
        TaskThreads::Post(kUi, [&] {
            shown.push_back(--left);
            if (left == 0) countdown_flag.Cancel();
        });
    }), 1'000'000, -1));
    ASSERT_TRUE(TaskThreads::PostAfter(kTimer, [&] { refreshed = true; }, 600'000'000));

    const auto real_start = std::chrono::steady_clock::now();
    ASSERT_TRUE(TaskThreads::FastForwardBy(clock, 59s));
    EXPECT_EQ(left, 1);
    ASSERT_TRUE(TaskThreads::FastForwardBy(clock, 1s));
    EXPECT_EQ(left, 0);
    ASSERT_EQ(shown.size(), 60u);
    EXPECT_EQ(shown.front(), 59);
    EXPECT_EQ(shown.back(), 0);
    ASSERT_TRUE(TaskThreads::FastForwardBy(clock, 10s));
    EXPECT_EQ(shown.size(), 60u) << "the cancelled countdown stays stopped";
    EXPECT_FALSE(refreshed);
    ASSERT_TRUE(TaskThreads::FastForwardBy(clock, 530s));
    EXPECT_TRUE(refreshed) << "600 s after posting";
    EXPECT_LT(std::chrono::steady_clock::now() - real_start, 2s);
}

TEST(TaskThreadsAcrossThreads, QuitRunsWhatIsDueThenRefusesAndDropsTheRestOnTheThread) {
    constexpr int kId = 45;
    Worker worker(kId, "quit worker");
    ASSERT_TRUE(worker.Start());
    nbase::WaitableEvent release;
    std::string log;
    std::thread::id dropped_on;
    std::shared_ptr<int> drop_marker(new int, [&](int* p) {
        dropped_on = std::this_thread::get_id();
        delete p;
    });
    TaskThreads::Post(kId, [&] { release.Wait(); log += "busy "; });
    TaskThreads::Post(kId, [&] { log += "queued "; });
    TaskThreads::PostAfter(kId, [drop_marker] {}, 3'600'000'000);
    drop_marker.reset();
    worker.Quit();
    EXPECT_FALSE(TaskThreads::Post(kId, [&] { log += "after quit"; }));
    release.Signal();
    worker.Stop();
    EXPECT_EQ(log, "busy queued ");
    EXPECT_NE(dropped_on, std::thread::id());
    EXPECT_NE(dropped_on, std::this_thread::get_id()) << "queued closures die on their thread";
    EXPECT_FALSE(TaskThreads::Post(kId, [] {}));
}
