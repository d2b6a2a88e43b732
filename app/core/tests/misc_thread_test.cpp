#include "core/threads/misc_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/base/task_threads.h"
#include "ui/base/waitable_event.h"

using namespace std::chrono_literals;
using nbase::TaskThreads;

TEST(ThreadIds, NamesAndStartOrder) {
    const std::pair<ThreadId, std::string_view> table[] = {
        {kThreadUI, "MainThread"},           {kThreadTimer, "timer thread"},
        {kThreadNet, "net thread"},          {kThreadMisc, "misc thread"},
        {kThreadHttp, "http thread"},        {kThreadHttpImage1, "httpimage thread 1"},
        {kThreadHttpImage2, "httpimage thread 2"},
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(table[i].first, i);
        EXPECT_EQ(ThreadName(table[i].first), table[i].second);
    }
    EXPECT_EQ(kWorkerStartOrder, (std::array<ThreadId, 6>{kThreadNet, kThreadMisc, kThreadTimer, kThreadHttp,
                                                          kThreadHttpImage1, kThreadHttpImage2}));
}

// The workers as start-up runs them: each started (and so attached) before the next.
TEST(MiscThread, EachWorkerRunsWhatIsPostedToItsIdWhileItRuns) {
    std::vector<std::unique_ptr<MiscThread>> workers;
    for (ThreadId id : kWorkerStartOrder) {
        auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
        ASSERT_TRUE(worker->Start());
        EXPECT_TRUE(worker->IsRunning());
        workers.push_back(std::move(worker));
    }
    for (const auto& worker : workers) {
        nbase::WaitableEvent ran;
        bool on_thread = false;
        ASSERT_TRUE(TaskThreads::Post(worker->thread_id(), [&, id = worker->thread_id()] {
            on_thread = TaskThreads::IsOnThread(id);
            ran.Signal();
        }));
        ASSERT_TRUE(ran.TimedWait(5s)) << worker->name();
        EXPECT_TRUE(on_thread) << worker->name();
    }
    for (auto& worker : workers) {
        const ThreadId id = worker->thread_id();
        worker->Stop();
        EXPECT_FALSE(TaskThreads::Post(id, [] {})) << "a stopped worker takes no work";
        worker.reset();
    }
    EXPECT_FALSE(TaskThreads::Post(kThreadUI, [] {})) << "nothing attached as the UI thread";
}
