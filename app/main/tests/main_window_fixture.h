#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "account/tests/signin_test_env.h"
#include "core/threads/misc_thread.h"
#include "core/model/user_data.h"
#include "main/main_form.h"
#include "pad/video_view.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/http_image.h"

namespace main_test {

// The demo account signed in against the stand-in, ready for its main window: the misc
// thread the page's sessions start, resume and pause on, the client's controls (with the
// video views and downloaded pictures when `views` is set), and a short hand-off wait.
class MainWindowFixture : public signin_test::SignInTest {
protected:
    explicit MainWindowFixture(bool views = true) : views_(views) {}
    MainWindowFixture(bool views, devservice::Options options) : SignInTest(std::move(options)), views_(views) {}

    void SetUp() override {
        SignInTest::SetUp();
        if (HasFatalFailure()) return;
        auto misc = std::make_unique<MiscThread>(kThreadMisc, std::string(ThreadName(kThreadMisc)));
        ASSERT_TRUE(misc->Start());
        workers.push_back(std::move(misc));
        ui::RegisterClientControls();
        if (views_) {
            ui::GlobalManager::Instance().SetControlFactory([](const std::wstring& name) -> ui::Control* {
                if (name == L"DuiVideoView") return new ui::DuiVideoView();
                if (name == L"HttpImage") return new ui::HttpImage();
                return nullptr;
            });
        }
        MainForm::SetHandOffTimeoutForTesting(std::chrono::milliseconds(200));
        SignInDemoAccount();
        UserData::ResetInstanceForTesting();
    }
    void TearDown() override {
        SignInTest::TearDown();
        MainForm::SetHandOffTimeoutForTesting(MainForm::kHandOffTimeout);
    }

private:
    bool views_;
};

}  // namespace main_test
