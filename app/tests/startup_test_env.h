#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "core/net/http_client.h"
#include "core/startup/main_thread.h"
#include "core/tests/config_test_env.h"
#include "devservice/service.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/core/ui_thread.h"

namespace startup_test {

inline constexpr const char* kDbKey = "0123456789abcdef0123456789abcdef";

// Runs the closure on thread 0 and returns its result; fails the test when thread 0 does
// not run it within five seconds.
template <class F>
auto OnUi(F f) -> decltype(f()) {
    using R = decltype(f());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
    std::future<R> result = task->get_future();
    if (!nbase::TaskThreads::Post(kThreadUI, [task] { (*task)(); })) {
        ADD_FAILURE() << "thread 0 takes no work";
        return R();
    }
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "thread 0 did not answer";
        return R();
    }
    return result.get();
}

// Polls on thread 0 until `done` answers true; false after `timeout`.
inline bool WaitOnUi(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (OnUi(done)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline nim_comp::WindowEx* Registered(const wchar_t* class_name) {
    return nim_comp::WindowsManager::GetInstance()->GetWindow(class_name, class_name);
}

// What the program's shut-down leaves closed for good, as the process ends, set back after a
// run in a test so that later tests of the same process start as in a new one: the window
// registry; the UI thread's queue, which a toolkit used headlessly later (laying a skin out
// on the test's thread) needs, or the work it posts is dropped and nothing is laid out; and
// the expired sign-in prompt of a box left open, which would keep every later one from showing.
inline void AfterProgramRun() {
    nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
    ui::OpenUiThreadQueue();
    HttpClient::GetInstance().ForgetReloginPromptForTesting();
}

// A program folder, data folder and lock folder of the test's own, the service stand-in
// on loopback with config.ini pointing at it, and the UI thread object on a thread of its
// own (started by Start, ended by Stop).
class StartupTest : public core_test::ConfigTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.Start());
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service.base_url() + "\nDB_KEY=" + kDbKey + "\n");
    }
    void TearDown() override {
        Stop();
        service.Stop();
    }

    void Start(MainThread::Options options) {
        main = std::make_unique<MainThread>(std::move(options));
        ASSERT_TRUE(main->Start(nbase::MessageLoop::Type::kUI));
    }
    // Quits the loop and joins the thread, which shuts down (AfterProgramRun).
    void Stop() {
        main.reset();
        AfterProgramRun();
    }

    devservice::Service service;
    std::unique_ptr<MainThread> main;
};

}  // namespace startup_test
