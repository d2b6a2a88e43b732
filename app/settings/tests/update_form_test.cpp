#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>

#include "update_test_env.h"
#include "ui/base/task_threads.h"

namespace {

using devservice::UpdateOffer;
using settings_test::UpdateTest;
using testsupport::ReadAll;

class UpdateFormTest : public UpdateTest {};

TEST_F(UpdateFormTest, ShowsTheOfferAndOnlyAnOptionalOneCanWait) {
    for (int force : {0, 1, 2}) {
        auto info = std::make_shared<VersionInfo>();
        info->version = "2.0.57";
        info->content = "1. 修复已知问题\n2. 提升稳定性";
        info->forceUpdate = force;
        UpdateForm* form = Open(info, 0);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(driver->Text(form, L"label_version"), L"v2.0.57");
        EXPECT_EQ(driver->Text(form, L"rich_content"), L"1. 修复已知问题\n2. 提升稳定性");
        EXPECT_EQ(driver->IsVisible(form, L"btn_next_time"), force == 0) << force;
        EXPECT_TRUE(driver->IsVisible(form, L"btn_update"));
        EXPECT_FALSE(driver->IsVisible(form, L"progress"));
        EXPECT_FALSE(driver->IsVisible(form, L"label_progress"));

        // A second request only brings the open window forward.
        EXPECT_EQ(ShowUpdateForm(std::make_shared<VersionInfo>(), 1), form);
        EXPECT_EQ(form->info(), info);
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
}

// How each way out of the window ends, by mode and forceUpdate.
TEST_F(UpdateFormTest, ClosingFollowsTheModeAndForceTable) {
    enum Way { kNextTime, kCloseButton, kEscape, kSystemClose };
    struct Case {
        int mode;
        int force;
        Way way;
        int loginWindows;  // sign-in windows open afterwards
        bool programEnds;
    };
    const std::vector<Case> cases = {
        {1, 0, kNextTime, 1, false},    {1, 0, kCloseButton, 1, false}, {1, 0, kEscape, 1, false},
        {1, 0, kSystemClose, 1, false}, {1, 1, kCloseButton, 0, true},  {1, 1, kEscape, 0, true},
        {1, 1, kSystemClose, 0, true},  {0, 0, kNextTime, 0, false},    {0, 0, kCloseButton, 0, false},
        {0, 0, kEscape, 0, false},      {0, 1, kCloseButton, 0, true},  {0, 1, kSystemClose, 0, true},
        {1, 2, kCloseButton, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " force " << c.force << " way " << c.way);
        auto info = std::make_shared<VersionInfo>();
        info->forceUpdate = c.force;
        // Another window stands for the rest of the program: a forced close takes it too.
        ui_ext_test::ResForm* other = ui_ext_test::ResForm::Open(L"Other");
        ASSERT_NE(other, nullptr);
        UpdateForm* form = Open(info, c.mode);
        ASSERT_NE(form, nullptr);
        switch (c.way) {
            case kNextTime:
                ASSERT_TRUE(driver->Click(form, L"btn_next_time"));
                break;
            case kCloseButton:
                ASSERT_TRUE(driver->Click(form, L"btn_wnd_close"));
                break;
            case kEscape:
                driver->PressKey(form, ui::VK_ESCAPE);
                break;
            case kSystemClose:
                form->SendMessage(ui::WM_SYSCOMMAND, ui::SC_CLOSE);
                break;
        }
        if (!LoopEnded()) driver->RunUntilIdle();
        EXPECT_EQ(Find(), nullptr);
        EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindow(L"ResForm", L"LoginForm") != nullptr ? 1 : 0,
                  c.loginWindows);
        EXPECT_EQ(LoopEnded(), c.programEnds);
        EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindow(L"ResForm", L"Other") == nullptr, c.programEnds);
        // Only one sign-in window ever, however many routes asked for it.
        EXPECT_LE(LoginWindows() - (c.programEnds ? 0 : 1), c.loginWindows);
        RestartDriver();
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        driver->RunUntilIdle();
    }
}

TEST_F(UpdateFormTest, AVerifiedInstallerStartsOnceThenTheClientCloses) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        auto info = Offer();
        UpdateForm* form = Open(info, mode);
        ASSERT_NE(form, nullptr);
        // Pressed without running the UI after it: a small download may report all of its
        // progress while a driven click waits for the UI to fall idle.
        ui::Control* update = form->FindControl(L"btn_update");
        ASSERT_TRUE(update != nullptr && update->IsVisible() && update->IsEnabled());
        update->Activate();
        // Whole percentages, from "0%" before the first report.
        std::vector<std::wstring> labels{driver->Text(form, L"label_progress")};
        EXPECT_FALSE(driver->IsVisible(form, L"btn_update"));
        EXPECT_FALSE(driver->IsVisible(form, L"btn_next_time"));
        EXPECT_TRUE(driver->IsVisible(form, L"progress"));
        ASSERT_TRUE(driver->RunUntil(
            [&] {
                if (Find() != nullptr) {
                    const std::wstring text = driver->Text(form, L"label_progress");
                    if (text != labels.back()) labels.push_back(text);
                }
                return !launcher->launched().empty();
            },
            std::chrono::seconds(20)));
        if (!LoopEnded()) driver->RunUntilIdle();
        EXPECT_EQ(labels.front(), L"0%");
        for (const auto& text : labels) EXPECT_TRUE(text.size() >= 2 && text.back() == L'%') << text;

        EXPECT_EQ(launcher->launched(), std::vector<std::filesystem::path>{UpdateForm::InstallerPath()});
        EXPECT_EQ(ReadAll(UpdateForm::InstallerPath()), *service->GetObject(info->fileUrl));
        EXPECT_EQ(closeForUpdate, std::vector<std::int64_t>{0});
        EXPECT_EQ(Find(), nullptr);
        EXPECT_EQ(Box(), nullptr);
        // At start-up the started installer makes the update forced: the program ends, and
        // no sign-in window comes.
        EXPECT_EQ(info->forceUpdate, mode == 1 ? 1 : 0);
        EXPECT_EQ(LoopEnded(), mode == 1);
        EXPECT_EQ(signInRequests, 0);
        RestartDriver();
        launcher = std::make_shared<os::RecordingInstallerLauncher>();
        UseDesktop(launcher);
        closeForUpdate.clear();
    }
}

// Nothing is started unless the very bytes downloaded now carry the pinned key's signature.
TEST_F(UpdateFormTest, AnInstallerThatFailsTheCheckIsNeverStarted) {
    const auto other = os_test::MakeSigningKey(temp_.path(), "other", "EC", "ec_paramgen_curve:P-256");
    ASSERT_TRUE(other);
    struct Case {
        const char* name;
        UpdateOffer::Fault fault;
        std::string pinned;  // "" keeps the test's key
        bool staleInCache;
    };
    const std::vector<Case> cases = {
        {"tampered", UpdateOffer::Fault::kTampered, "", false},
        {"wrong key", UpdateOffer::Fault::kNone, other->publicBase64, false},
        {"no key pinned", UpdateOffer::Fault::kNone, " ", false},
        {"missing signature", UpdateOffer::Fault::kMissingSignature, "", false},
        {"wrong signature", UpdateOffer::Fault::kWrongSignature, "", false},
        {"cut off", UpdateOffer::Fault::kCutTransfer, "", false},
        // A valid installer and signature of an earlier download lie in the cache; this
        // download is cut off.
        {"stale installer", UpdateOffer::Fault::kCutTransfer, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StartService());
        PinKey(c.pinned.empty() ? key->publicBase64 : c.pinned);
        ConfigManager::ResetInstanceForTesting();
        if (c.staleInCache) {
            const auto old = Offer();
            std::filesystem::create_directories(UpdateForm::InstallerPath().parent_path());
            std::filesystem::copy_file(temp_.Write("old", *service->GetObject(old->fileUrl)),
                                       UpdateForm::InstallerPath(), std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(temp_.Write("old.sig", *service->GetObject(old->fileUrl + ".sig")),
                                       UpdateForm::SignaturePath(), std::filesystem::copy_options::overwrite_existing);
        }
        auto info = Offer(c.fault);
        UpdateForm* form = Open(info, 1);
        ASSERT_NE(form, nullptr);
        Update(form);
        EXPECT_TRUE(launcher->launched().empty());
        EXPECT_TRUE(closeForUpdate.empty());
        EXPECT_EQ(info->forceUpdate, 0);
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(BoxText(), L"安装包校验失败，请稍后重试");
        EXPECT_EQ(Find(), form);
        // Nothing unverified stays in the cache, and the offer is back for another try.
        EXPECT_FALSE(std::filesystem::exists(UpdateForm::InstallerPath()));
        EXPECT_FALSE(std::filesystem::exists(UpdateForm::SignaturePath()));
        EXPECT_TRUE(driver->IsVisible(form, L"btn_update"));
        EXPECT_TRUE(driver->IsVisible(form, L"btn_next_time"));
        EXPECT_FALSE(driver->IsVisible(form, L"progress"));
        EXPECT_FALSE(driver->IsVisible(form, L"label_progress"));
        ASSERT_TRUE(driver->Click(Box(), L"btn_yes"));
        // A start-up close after a failure still leads to the sign-in window.
        ASSERT_TRUE(driver->Click(form, L"btn_wnd_close"));
        EXPECT_EQ(Find(), nullptr);
        EXPECT_EQ(LoginWindows(), 1);
    }
    EXPECT_EQ(signInRequests, 2 * static_cast<int>(cases.size()));
}

TEST_F(UpdateFormTest, AFailedStartKeepsTheClientWithABox) {
    launcher = std::make_shared<os::RecordingInstallerLauncher>(false);
    UseDesktop(launcher);
    auto info = Offer();
    UpdateForm* form = Open(info, 1);
    ASSERT_NE(form, nullptr);
    Update(form);
    EXPECT_EQ(launcher->launched().size(), 1u);
    EXPECT_EQ(BoxText(), L"安装程序启动失败，请稍后重试");
    EXPECT_TRUE(closeForUpdate.empty());
    EXPECT_EQ(info->forceUpdate, 0);
    EXPECT_EQ(Find(), form);
    EXPECT_TRUE(driver->IsVisible(form, L"btn_update")) << "the user may try again";
    EXPECT_TRUE(driver->IsVisible(form, L"btn_next_time"));
}

TEST_F(UpdateFormTest, AWindowClosedDuringTheTransferStartsNothing) {
    auto info = Offer();
    UpdateForm* form = Open(info, 0);
    ASSERT_NE(form, nullptr);
    // The transfer thread is held until the window is gone.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(nbase::TaskThreads::Post(kThreadHttp, [released] { released.wait(); }));
    ASSERT_TRUE(driver->Click(form, L"btn_update"));
    ASSERT_TRUE(driver->Click(form, L"btn_wnd_close"));
    EXPECT_EQ(Find(), nullptr);
    release.set_value();
    // Both transfers end on thread 4, the check with the second: once a task queued after
    // them has run, whatever they posted to the window is waiting on this thread.
    ASSERT_TRUE(driver->RunUntil([] { return std::filesystem::exists(UpdateForm::SignaturePath()); },
                                 std::chrono::seconds(20)));
    std::promise<void> drained;
    ASSERT_TRUE(nbase::TaskThreads::Post(kThreadHttp, [&drained] { drained.set_value(); }));
    ASSERT_EQ(drained.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    driver->RunUntilIdle();
    EXPECT_TRUE(launcher->launched().empty());
    EXPECT_TRUE(closeForUpdate.empty());
    EXPECT_EQ(Box(), nullptr);
    // The transfer itself went on.
    EXPECT_EQ(ReadAll(UpdateForm::InstallerPath()), *service->GetObject(info->fileUrl));
}

TEST_F(UpdateFormTest, TheRealLauncherRunsTheVerifiedDemoInstaller) {
    UseDesktop(std::make_shared<os::DetachedInstallerLauncher>());
    auto info = Offer();
    UpdateForm* form = Open(info, 0);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"btn_update"));
    const auto marker = temp_.path() / "installed";
    ASSERT_TRUE(driver->RunUntil([&] { return std::filesystem::exists(marker) && !ReadAll(marker).empty(); },
                                 std::chrono::seconds(20)));
    EXPECT_EQ(ReadAll(marker), "installed " + info->version + "\n");
    EXPECT_EQ(closeForUpdate, std::vector<std::int64_t>{0});
}

}  // namespace
