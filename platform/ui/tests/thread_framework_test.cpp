#include "ui/base/framework_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/blocking_check.h"
#include "ui/base/message_loop.h"
#include "ui/base/waitable_event.h"

using namespace std::chrono_literals;
using nbase::FrameworkThread;
using nbase::MessageLoop;

namespace {

// Records on which thread and in which order its hooks and tasks run.
class Recorder : public FrameworkThread {
public:
    explicit Recorder(std::string name) : FrameworkThread(std::move(name)) {}
    ~Recorder() override { Stop(); }

    std::vector<std::string> Events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::thread::id startup_thread, shutdown_thread;
    std::string os_name;
    bool loop_in_startup = false, loop_in_shutdown = false;
    bool quit_in_startup = false;

protected:
    void Record(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    void StartUp() override {
        startup_thread = std::this_thread::get_id();
        loop_in_startup = MessageLoop::Current() != nullptr;
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        os_name = buffer;
        // Work posted here runs once the loop starts.
        task_runner()->PostTask([this] { Record("posted in start-up"); });
        if (quit_in_startup) Quit();
        Record("start-up");
    }
    void ShutDown() override {
        shutdown_thread = std::this_thread::get_id();
        loop_in_shutdown = MessageLoop::Current() != nullptr;
        Record("shut-down");
    }

private:
    std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace

TEST(FrameworkThread, StartsRunsAndStopsItsHooksOnItsOwnThread) {
    Recorder thread("httpimage thread 1");
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.task_runner(), nullptr);
    ASSERT_TRUE(thread.Start());
    // Start waited for the start event: start-up has run and the loop takes tasks.
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.Events().at(0), "start-up");
    EXPECT_FALSE(thread.Start()) << "already running";

    nbase::WaitableEvent ran;
    std::thread::id task_thread;
    ASSERT_TRUE(thread.task_runner()->PostTask([&] {
        task_thread = std::this_thread::get_id();
        ran.Signal();
    }));
    ASSERT_TRUE(ran.TimedWait(5s));

    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.Events(), (std::vector<std::string>{"start-up", "posted in start-up", "shut-down"}));
    EXPECT_NE(thread.startup_thread, std::this_thread::get_id());
    EXPECT_EQ(task_thread, thread.startup_thread);
    EXPECT_EQ(thread.shutdown_thread, thread.startup_thread);
    EXPECT_TRUE(thread.loop_in_startup);
    EXPECT_TRUE(thread.loop_in_shutdown);
    EXPECT_EQ(thread.os_name, "httpimage threa") << "the system keeps 15 bytes of the name";
    EXPECT_EQ(thread.name(), "httpimage thread 1");

    // A stopped thread can be started again.
    ASSERT_TRUE(thread.Start());
    thread.Stop();
    EXPECT_EQ(thread.Events().back(), "shut-down");
}

TEST(FrameworkThread, RunsOnTheCallingThreadUntilItsLoopQuits) {
    Recorder ui("MainThread");
    ui.quit_in_startup = true;  // the loop still runs what start-up posted before the quit
    ui.RunOnCurrentThreadWithLoop(MessageLoop::Type::kUI);
    EXPECT_EQ(ui.startup_thread, std::this_thread::get_id());
    EXPECT_EQ(ui.shutdown_thread, std::this_thread::get_id());
    EXPECT_EQ(ui.Events(), (std::vector<std::string>{"start-up", "posted in start-up", "shut-down"}));
    EXPECT_EQ(MessageLoop::Current(), nullptr);
}

// The window layer replaces the UI loop's pump; other loops keep the default one.
TEST(FrameworkThread, TheUILoopUsesTheInstalledPump) {
    class CountingPump : public nbase::MessagePump {
    public:
        explicit CountingPump(int* runs) : runs_(runs) {}
        void Run(Delegate* delegate) override {
            ++*runs_;
            inner_.Run(delegate);
        }
        void Quit() override { inner_.Quit(); }
        void ScheduleWork() override { inner_.ScheduleWork(); }

    private:
        int* runs_;
        nbase::DefaultMessagePump inner_;
    };
    int runs = 0;
    MessageLoop::SetUIPumpFactory([&runs] { return std::make_unique<CountingPump>(&runs); });

    Recorder worker("worker");
    worker.quit_in_startup = true;
    ASSERT_TRUE(worker.Start());
    worker.Stop();
    EXPECT_EQ(runs, 0);

    Recorder ui("MainThread");
    ui.quit_in_startup = true;
    ui.RunOnCurrentThreadWithLoop(MessageLoop::Type::kUI);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ui.Events().back(), "shut-down");
    MessageLoop::SetUIPumpFactory(nullptr);
}

TEST(FrameworkThread, StopFromItsOwnThreadOnlyQuits) {
    Recorder thread("self stopper");
    ASSERT_TRUE(thread.Start());
    nbase::WaitableEvent returned;
    thread.task_runner()->PostTask([&] {
        thread.Stop();
        returned.Signal();
    });
    ASSERT_TRUE(returned.TimedWait(5s));
    thread.Stop();  // joins from here
    EXPECT_EQ(thread.Events().back(), "shut-down");
}

TEST(FrameworkThread, StoppingANeverStartedThreadDoesNothing) {
    Recorder thread("idle");
    thread.Stop();
    thread.Quit();
    EXPECT_TRUE(thread.Events().empty());
}

TEST(WaitableEvent, AutomaticLetsOneWaiterThroughPerSignalManualStaysSignalled) {
    nbase::WaitableEvent automatic(nbase::WaitableEvent::Reset::kAutomatic);
    automatic.Signal();
    EXPECT_TRUE(automatic.TimedWait(0us));
    EXPECT_FALSE(automatic.TimedWait(1ms));

    nbase::WaitableEvent manual;
    EXPECT_FALSE(manual.IsSignaled());
    std::thread signaller([&] { manual.Signal(); });
    manual.Wait();
    signaller.join();
    EXPECT_TRUE(manual.TimedWait(0us));
    EXPECT_TRUE(manual.IsSignaled());
    manual.Reset();
    EXPECT_FALSE(manual.TimedWait(1ms));
}

namespace {

// On a thread that answers windows a wait without a bound ends the test build, naming the
// wait; a bounded wait there, and any wait elsewhere, is free.
TEST(BlockingCheck, AWaitWithoutABoundOnTheUiThreadEndsTheTestBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    base::SetBlockingWaitsForbidden(true);
    nbase::WaitableEvent event;
    EXPECT_FALSE(event.TimedWait(1ms));
    std::thread other([&] { event.Wait(); });
    event.Signal();
    other.join();
    base::SetBlockingWaitsForbidden(false);

#ifdef NDEBUG
    GTEST_SKIP() << "a build without assertions (NDEBUG) logs the wait and lets it go on, so it would never end";
#endif
    EXPECT_DEATH(
        {
            base::SetBlockingWaitsForbidden(true);
            nbase::WaitableEvent never;
            never.Wait();
        },
        "blocking wait on the UI thread: WaitableEvent::Wait");
}

}  // namespace
