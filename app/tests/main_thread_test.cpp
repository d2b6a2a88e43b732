#include <gtest/gtest.h>
#include <json/json.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "account/login_form.h"
#include "base/text_convert.h"
#include "core/startup/data_folders.h"
#include "core/model/startup_tables.h"
#include "core/store/storage_manager.h"
#include "core/store/user_db.h"
#include "core/model/user_record.h"
#include "core/util/util_file.h"
#include "settings/update_form.h"
#include "startup_forms.h"
#include "startup_test_env.h"
#include "streaming/sw_runtime.h"
#include "testsupport/child_process.h"
#include "ui/control/richedit.h"
#include "ui/core/window.h"
#include "ui_ext/msgbox.h"

namespace {

namespace fs = std::filesystem;
using startup_test::OnUi;
using startup_test::Registered;
using startup_test::WaitOnUi;

class MainThreadTest : public startup_test::StartupTest {};

// The texts of the message boxes open now (thread 0).
std::vector<std::wstring> ErrorBoxTexts() {
    std::vector<std::wstring> texts;
    for (ui::Window* w : ui::GetAllWindows()) {
        if (auto* box = dynamic_cast<nim_comp::MsgBox*>(w); box && ui::IsWindow(box->GetHWND())) {
            texts.push_back(box->GetContent()->GetText());
        }
    }
    return texts;
}

TEST_F(MainThreadTest, VersionAnswerDecidesTheFirstWindow) {
    struct Case {
        int latest;
        const wchar_t* opens;
        const wchar_t* notOpen;
    } cases[] = {
        {89, window_class::LoginForm, window_class::UpdateForm},
        {90, window_class::LoginForm, window_class::UpdateForm},  // one above ours is not offered
        {91, window_class::UpdateForm, window_class::LoginForm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest);
        service.SetLatestVersionCode(c.latest);
        service.ClearRequests();
        Start(ProgramStartupOptions());
        ASSERT_TRUE(WaitOnUi([&] { return Registered(c.opens) != nullptr; }));
        OnUi([&] {
            nim_comp::WindowEx* form = Registered(c.opens);
            EXPECT_TRUE(form->IsWindowVisible());
            EXPECT_EQ(Registered(c.notOpen), nullptr);
            if (auto* update = dynamic_cast<UpdateForm*>(form)) {
                EXPECT_EQ(update->mode(), 1);
                EXPECT_EQ(update->info()->versionCode, 91);
            } else {
                auto* login = dynamic_cast<LoginForm*>(form);
                EXPECT_NE(login, nullptr);
                EXPECT_EQ(login ? login->mode() : -1, 0);
                EXPECT_EQ(login ? login->mobile() : "?", "");
            }
            return 0;
        });
        // The check asked with this client's version code, as compact JSON.
        auto checks = service.requests_to("/api/app/version/check");
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].method, "POST");
        EXPECT_EQ(checks[0].body, "{\"versionCode\":89}");
        Stop();
    }
}

TEST_F(MainThreadTest, FailedVersionCheckStillOpensTheSignInWindow) {
    const devservice::Failure failures[] = {
        devservice::Failure::HttpStatus(500),
        devservice::Failure::ServiceCode(1001, "服务繁忙"),
        devservice::Failure::RawBody("not json"),
    };
    for (const devservice::Failure& failure : failures) {
        SCOPED_TRACE(static_cast<int>(failure.kind));
        service.SetLatestVersionCode(95);
        service.InjectFailure("/app/version/check", failure);
        Start(ProgramStartupOptions());
        ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::LoginForm) != nullptr; }));
        EXPECT_EQ(OnUi([] { return Registered(window_class::UpdateForm); }), nullptr);
        // Over it, why: the first error text of start-up (a reply that is not the service's
        // envelope raises none).
        if (failure.kind == devservice::Failure::Kind::kRawBody) {
            // Every thread has done all it had to do: a box still on its way would be open now.
            ASSERT_TRUE(nbase::TaskThreads::GetRegistry().WaitForIdle(std::chrono::seconds(10)));
            EXPECT_TRUE(OnUi([] { return ErrorBoxTexts().empty(); }));
        } else {
            ASSERT_TRUE(WaitOnUi([] { return !ErrorBoxTexts().empty(); }));
            const std::vector<std::wstring> texts = OnUi([] { return ErrorBoxTexts(); });
            EXPECT_EQ(texts.size(), 1u);
            if (failure.kind == devservice::Failure::Kind::kServiceCode) {
                EXPECT_EQ(texts, std::vector<std::wstring>{L"服务繁忙"});
            }
        }
        Stop();
    }
    // No service at all.
    service.Stop();
    Start(ProgramStartupOptions());
    EXPECT_TRUE(WaitOnUi([] { return Registered(window_class::LoginForm) != nullptr; }));
    EXPECT_TRUE(WaitOnUi([] { return ErrorBoxTexts().size() == 1; }));
}

TEST_F(MainThreadTest, AnAnsweredVersionCheckShowsNoEarlierErrorOverTheSignInWindow) {
    // Storage credentials fail, the version check answers: the sign-in window opens alone.
    service.InjectFailure("/app/upload/getSts", devservice::Failure::ServiceCode(1001, "凭证失败"));
    service.SetLatestVersionCode(89);
    Start(ProgramStartupOptions());
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::LoginForm) != nullptr; }));
    ASSERT_TRUE(nbase::TaskThreads::GetRegistry().WaitForIdle(std::chrono::seconds(10)));
    EXPECT_TRUE(OnUi([] { return ErrorBoxTexts().empty(); }));
}

TEST_F(MainThreadTest, SecondRequestActivatesTheOpenWindow) {
    service.SetLatestVersionCode(90);
    Start(ProgramStartupOptions());
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::LoginForm) != nullptr; }));
    OnUi([&] {
        nim_comp::WindowEx* first = Registered(window_class::LoginForm);
        first->Minimize();
        EXPECT_EQ(main->ShowStartupLoginForm(), first);
        EXPECT_FALSE(first->IsIconic());
        EXPECT_TRUE(first->IsActive());
        int logins = 0;
        for (ui::Window* w : ui::GetAllWindows()) logins += w->GetWindowClassName() == window_class::LoginForm;
        EXPECT_EQ(logins, 1);

        // The same for the update window.
        auto info = std::make_shared<VersionInfo>();
        info->versionCode = 91;
        nim_comp::WindowEx* update = main->ShowUpdateForm(info, 1);
        EXPECT_NE(update, nullptr);
        EXPECT_EQ(main->ShowUpdateForm(info, 1), update);
        return 0;
    });
}

TEST_F(MainThreadTest, ClosingTheFirstWindowEndsTheLoop) {
    service.SetLatestVersionCode(90);
    Start(ProgramStartupOptions());
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::LoginForm) != nullptr; }));
    OnUi([] {
        Registered(window_class::LoginForm)->Close();
        return 0;
    });
    // The loop ends and shut-down removes thread 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (nbase::TaskThreads::GetRegistry().Find(kThreadUI) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(nbase::TaskThreads::GetRegistry().Find(kThreadUI), nullptr);
    EXPECT_FALSE(main->IsRunning());
}

// Holds the window's destruction (on thread 0, in shut-down, the window still in the
// table) until a worker has started to send to it.
class HoldDestroyUntilSending : public ui::IUIMessageFilter {
public:
    explicit HoldDestroyUntilSending(std::atomic<bool>& sending) : sending_(sending) {}
    ui::LRESULT MessageHandler(ui::UINT msg, ui::WPARAM, ui::LPARAM, bool&) override {
        if (msg != ui::WM_DESTROY) return 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!sending_ && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // into its wait
        return 0;
    }

private:
    std::atomic<bool>& sending_;
};

// A worker that sends to a window once thread 0's loop has ended (the window still open, a
// quit signal ended the loop) gets 0 instead of waiting for a loop that never runs again,
// so shut-down can join it.
TEST_F(MainThreadTest, AWorkerSendingToAWindowWhileTheProgramShutsDownLetsItEnd) {
    service.SetLatestVersionCode(90);
    Start(ProgramStartupOptions());
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::LoginForm) != nullptr; }));
    std::atomic<bool> sending{false};
    HoldDestroyUntilSending hold(sending);
    const ui::HWND login = OnUi([&hold] {
        nim_comp::WindowEx* form = Registered(window_class::LoginForm);
        form->AddMessageFilter(&hold);
        return form->GetHWND();
    });

    std::atomic<ui::LRESULT> answer{-1};
    std::shared_ptr<nbase::TaskRunner> ui_queue = nbase::TaskThreads::GetRegistry().Find(kThreadUI);
    ASSERT_TRUE(nbase::TaskThreads::Post(kThreadNet, [&, ui_queue] {
        while (ui_queue->IsAccepting()) std::this_thread::yield();
        sending = true;
        answer = ui::SendMessage(login, ui::WM_USER);
    }));
    main->Quit();
    auto ended = std::async(std::launch::async, [this] { main.reset(); });
    if (ended.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "shut-down did not end: the net thread still waits for its answer";
        std::fflush(stdout);
        std::_Exit(1);
    }
    EXPECT_TRUE(sending);
    EXPECT_EQ(answer, 0);
}

TEST_F(MainThreadTest, WorkersStartInOrderAndShutDownJoinsEveryOne) {
    Start(ProgramStartupOptions());
    for (ThreadId id : kWorkerStartOrder) {
        EXPECT_TRUE(main->IsWorkerRunning(id)) << id;
        EXPECT_NE(nbase::TaskThreads::GetRegistry().Find(id), nullptr) << id;
    }
    // Every worker is busy with a long task when shut-down begins: each is waited for.
    std::array<std::atomic<bool>, 6> finished{};
    std::atomic<int> busy{0};
    for (std::size_t i = 0; i < kWorkerStartOrder.size(); ++i) {
        ASSERT_TRUE(nbase::TaskThreads::Post(kWorkerStartOrder[i], [&finished, &busy, i] {
            ++busy;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            finished[i] = true;
        }));
    }
    while (busy < 6) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MainThread* thread = main.get();
    thread->Stop();
    for (std::size_t i = 0; i < finished.size(); ++i) EXPECT_TRUE(finished[i]) << kWorkerStartOrder[i];
    for (ThreadId id : kWorkerStartOrder) {
        EXPECT_FALSE(thread->IsWorkerRunning(id)) << id;
        EXPECT_EQ(nbase::TaskThreads::GetRegistry().Find(id), nullptr) << id;
    }
    EXPECT_EQ(nbase::TaskThreads::GetRegistry().Find(kThreadUI), nullptr);
    EXPECT_FALSE(SWRuntime::getInstance()->isInitialized());
}

TEST_F(MainThreadTest, SettingsOfTheNewestAccountNoOtherCopyHolds) {
    {
        ConfigManager::GetInstance();  // gives the account database its place, as start-up does
        UserDB& db = UserDB::GetInstance();
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(db.SaveUser(i, "1380000000" + std::to_string(i), 0, "", "", "",
                                    FormatLoginDate(1'700'000'000 + i * 60), "", ""));
        }
    }
    testsupport::ChildProcess other([this] {
        return (new ConfigManager(programDir(), dataRoot()))->LockAccount(L"13800000003");
    });
    ASSERT_TRUE(other.result());
    Start(ProgramStartupOptions());
    EXPECT_EQ(StorageManager::GetInstance().GetFilePath(),
              dataRoot() / "Skylet" / "config" / "user_13800000002.xml");
}

TEST_F(MainThreadTest, NoRememberedAccountSelectsNoSettingsFile) {
    Start(ProgramStartupOptions());
    EXPECT_EQ(StorageManager::GetInstance().GetFilePath(), fs::path());
}

TEST_F(MainThreadTest, FoldersPrunedByTheStartUpClock) {
    const fs::path cache = dataRoot() / "Skylet" / "cache";
    const fs::path head = dataRoot() / "Skylet" / "head";
    const fs::path log = dataRoot() / "Skylet" / "log";
    core_test::WriteFile(cache / "old.bin", "x");
    core_test::WriteFile(head / "avatar.png", "x");
    core_test::WriteFile(log / "old.log", "x");
    const std::int64_t created = GetFileCreationTime(cache);
    ASSERT_GT(created, 0);

    MainThread::Options options = ProgramStartupOptions();
    // Thirty days to the second after the folders came into being (and more than seven).
    options.clock = [created] { return created + data_folders::kCacheMaxAge; };
    Start(std::move(options));
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_FALSE(fs::exists(cache / "old.bin"));
    EXPECT_FALSE(fs::exists(head));
    EXPECT_FALSE(fs::exists(log / "old.log"));
    EXPECT_TRUE(fs::is_directory(programDir() / "Screenshot"));
}

TEST_F(MainThreadTest, LogFolderReachesTheStreamingBackEndsAsUtf8) {
    Start(ProgramStartupOptions());
    const fs::path log = dataRoot() / "Skylet" / "log";
    EXPECT_TRUE(SWRuntime::getInstance()->isInitialized());
    EXPECT_EQ(SWRuntime::getInstance()->logLevel(), 1);
    EXPECT_EQ(SWRuntime::getInstance()->logDir(), log.string());
    EXPECT_TRUE(fs::exists(log / "QV_PHONE.log"));
}

template <class S>
S Repeat(const S& unit, int times) {
    S text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}
std::u8string Repeat(const char8_t* unit, int times) { return Repeat(std::u8string(unit), times); }
std::string Repeat(const char* unit, int times) { return Repeat(std::string(unit), times); }

TEST(StreamingLogDir, Utf8UpToTheLimitElseEmpty) {
    const std::string longest = "/" + std::string(kStreamingLogDirMax - 1, 'a');
    struct Case {
        fs::path folder;
        std::string expected;
    } cases[] = {
        {"/home/user/.local/share/Skylet/log", "/home/user/.local/share/Skylet/log"},
        {fs::path(u8"/home/用户/Skylet/log"), "/home/用户/Skylet/log"},
        {longest, longest},
        {longest + "a", ""},
        {fs::path(u8"/" + Repeat(u8"数", 84)), "/" + Repeat("数", 84)},  // 253 bytes
        {fs::path(u8"/" + Repeat(u8"数", 85)), ""},                      // 256 bytes
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StreamingLogDir(c.folder), c.expected) << c.folder;
}

}  // namespace
