#pragma once

// The phone window of an in-house phone through the real phone library, against the local
// service stand-in in-process (its SDK service and emulated phone over wss), with the
// program's skin on this thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/startup/main_thread.h"
#include "core/threads/misc_thread.h"
#include "devservice/service.h"
#include "pad/pad_control_ic.h"
#include "pad_form_test_env.h"
#include "pad_recorders.h"
#include "testsupport/test_pki.h"

namespace pad_test {

// The tile's view: counts the pictures it is handed.
struct CountingView : VideoFrameRender {
    void onFrame(int, int, const uint32_t*, int, int) override { ++pictures; }
    std::atomic<int> pictures{0};
};

class InHouseFormTest : public ::testing::Test, public core_test::ConfigSandbox {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const auto& pki = testsupport::TestPki::Get();
        devservice::PhoneOptions phoneOptions;
        phoneOptions.cert_file = pki.cert_file;
        phoneOptions.key_file = pki.key_file;
        options_.phone = phoneOptions;
        service_ = std::make_unique<devservice::Service>(options_);
        ASSERT_TRUE(service_->Start());
        misc_ = std::make_unique<MiscThread>(kThreadMisc, std::string(ThreadName(kThreadMisc)));
        ASSERT_TRUE(misc_->Start());
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service_->base_url() + "\nCA_FILE=" + pki.ca_file.string() + "\n");
        TrustConfiguredAuthorities(ConfigManager::GetInstance());
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(L"" SKYLET_RES_DIR, {}, L"themes\\default", L"lang\\zh_CN"));
        driver_ = std::make_unique<ui::TestDriver>();
        ui::ResetKeyStates();
        owner_ = std::make_unique<pad_test::OwnerDouble>();
        ASSERT_NE(owner_->Create(nullptr, L"owner", ui::WS_CAPTION, 0, false, ui::UiRect(0, 0, 100, 100)), nullptr);

        const auto account = service_->sdk().account_keys().at(0);
        pad_ = std::make_shared<PadInfo>();
        pad_->instanceCode = service_->sdk().instances_of(account.access_key).at(0);
        pad_->instanceName = "云手机1";
        pad_->uuid = "u-10001";
        pad_->ak = account.access_key;
        pad_->sk = account.secret;
        pad_->supplierKind = kSupplierIntelligent;
        UserData::GetInstance().padInfos[pad_->instanceCode] = pad_;
        session_ = std::make_shared<PadControlIC>(pad_, [] { return handset::IHandset::CreateQVPhone(); });
        tile_.display = &view_;
        session_->SetPreviewItem(&tile_);
        UserData::GetInstance().sessions[pad_->instanceCode] = session_;
    }

    void TearDown() override {
        if (driver_) {
            nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
            if (owner_ && ui::IsWindow(owner_->GetHWND())) owner_->DestroyWindow();
            driver_->RunUntilIdle();
        }
        if (session_) {
            session_->Stop(kPadStopped | kPadClosing);
            session_->SetPreviewItem(nullptr);
        }
        UserData::GetInstance().sessions.clear();
        UserData::GetInstance().padInfos.clear();
        session_.reset();
        misc_.reset();
        owner_.reset();
        driver_.reset();
        ui::GlobalManager::Instance().Shutdown();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        service_.reset();
        ConfigManager::ResetInstanceForTesting();
        TrustConfiguredAuthorities(ConfigManager::GetInstance());
        unsetenv("SDL_AUDIODRIVER");
    }

    // Opens the phone's window and waits until its session plays.
    PadForm* OpenPlaying() {
        PadForm* form = OpenPadWindow(owner_->GetHWND(), pad_->instanceCode);
        EXPECT_NE(form, nullptr);
        if (form == nullptr) return nullptr;
        EXPECT_TRUE(
            driver_->RunUntil([&] { return (session_->GetState() & kPadPlaying) != 0; }, std::chrono::seconds(30)))
            << "the window never played";
        return form;
    }

    devservice::PhoneServer& phone() { return *service_->phone(); }

    UnpacedStarts unpaced_;
    devservice::Options options_;
    std::unique_ptr<devservice::Service> service_;
    std::unique_ptr<MiscThread> misc_;
    std::unique_ptr<ui::TestDriver> driver_;
    std::unique_ptr<pad_test::OwnerDouble> owner_;
    std::shared_ptr<PadInfo> pad_;
    CountingView view_;
    RecordingTile tile_;
    std::shared_ptr<PadControlIC> session_;
};

}  // namespace pad_test
