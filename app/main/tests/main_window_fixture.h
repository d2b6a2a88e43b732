#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "core/threads/misc_thread.h"
#include "core/model/user_data.h"
#include "main/main_form.h"
#include "main/preview_item.h"
#include "pad/connect_pacer.h"
#include "pad/video_view.h"
#include "testsupport/test_pki.h"
#include "ui/control/list_box.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/http_image.h"

namespace main_test {

// The stand-in with its emulated phone over wss, cloned into `inHousePhones` in-house phones
// of the demo account when set.
inline devservice::Options WithEmulatedPhone(int inHousePhones = 0) {
    const auto& pki = testsupport::TestPki::Get();
    devservice::Options options;
    devservice::PhoneOptions phone;
    phone.cert_file = pki.cert_file;
    phone.key_file = pki.key_file;
    options.phone = phone;
    options.inhouse_phones = inHousePhones;
    return options;
}

// The tiles the main window's page shows, in the grid's order.
inline std::vector<Item*> PageTiles(MainForm* main) {
    std::vector<Item*> tiles;
    auto* grid = dynamic_cast<ui::ListBox*>(main->FindControl(L"tile_list"));
    for (std::size_t i = 0; grid && i < grid->GetCount(); ++i) {
        auto* tile = dynamic_cast<Item*>(grid->GetItemAt(i));
        if (tile && tile->IsVisible()) tiles.push_back(tile);
    }
    return tiles;
}

// Whether the phone library plays the phones' sound into SDL's dummy audio driver, so that
// the tests neither need nor touch a sound device.
enum class Audio { kDefault, kDummy };

// The demo account signed in against the stand-in, ready for its main window: the misc
// thread the page's sessions start, resume and pause on, the client's controls (with the
// video views and downloaded pictures when `views` is set), and a short hand-off wait.
class MainWindowFixture : public signin_test::SignInTest {
protected:
    explicit MainWindowFixture(bool views = true) : views_(views) {}
    MainWindowFixture(bool views, devservice::Options options, Audio audio = Audio::kDefault)
        : SignInTest(std::move(options)), views_(views), audio_(audio) {}

    void SetUp() override {
        if (audio_ == Audio::kDummy) setenv("SDL_AUDIODRIVER", "dummy", 1);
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
        // The sessions of an earlier test go (and give back their places), and the pace of
        // connections starts as in a program that just began: the timer that would hand out
        // the next turns went with that test's misc thread.
        UserData::ResetInstanceForTesting();
        ConnectPacer::Get().ForgetStarts();
    }
    void TearDown() override {
        SignInTest::TearDown();
        MainForm::SetHandOffTimeoutForTesting(MainForm::kHandOffTimeout);
        if (audio_ == Audio::kDummy) unsetenv("SDL_AUDIODRIVER");
    }

private:
    bool views_;
    Audio audio_ = Audio::kDefault;
};

}  // namespace main_test
