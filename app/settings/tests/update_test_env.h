#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <chrono>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "core/net/curl_request.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/threads/misc_thread.h"
#include "core/tests/config_test_env.h"
#include "devservice/service.h"
#include "devservice/update_offer.h"
#include "os/tests/signing_keys.h"
#include "settings/update_form.h"
#include "testsupport/test_pki.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"
#include "ui/ui.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/tests/res_form_test_env.h"

namespace settings_test {

// The toolkit on the client's skin with a driver on this thread, the configuration in a
// temporary folder, the local service over verified TLS (API and object storage) with
// credentials in place, the transfer thread (4) and the net thread (2) running, a publisher
// key made for the test and pinned in config.ini, a recording installer launcher, a
// sign-in window opener that counts, and the AppEvent 4 notifications collected.
class UpdateTest : public core_test::ConfigTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartService());
        key = os_test::MakeSigningKey(temp_.path(), "publisher", "EC", "ec_paramgen_curve:P-256");
        ASSERT_TRUE(key);
        PinKey(key->publicBase64);

        savedCurl_ = CurlRequest::GetSettings();
        CurlRequest::Settings curl = savedCurl_;
        curl.ca_file = testsupport::TestPki::Get().ca_file;
        CurlRequest::SetSettings(curl);

        ui::BindUiThread();
        ui::RunPendingUiTasks();
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(std::filesystem::path(SKYLET_RES_DIR).wstring(), {},
                                                          L"themes\\default", L"lang\\zh_CN"));
        driver = std::make_unique<ui::TestDriver>();
        for (ThreadId id : {kThreadNet, kThreadHttp}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers_.push_back(std::move(worker));
        }

        launcher = std::make_shared<os::RecordingInstallerLauncher>();
        UseDesktop(launcher);
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this](void* param) { closeForUpdate.push_back(EventBus::ParamValue(param)); };
        EventBus::GetInstance().Subscribe(AppEvent::CloseForUpdate, event);
    }

    void TearDown() override {
        EventBus::GetInstance().Unsubscribe(AppEvent::CloseForUpdate, this);
        workers_.clear();
        SetUpdateDesktop({});
        driver.reset();
        ui::RunPendingUiTasks();
        ui::GlobalManager::Instance().Shutdown();
        CurlRequest::SetSettings(savedCurl_);
        service.reset();
    }

    // A fresh service (and object store) that the client's storage transfers reach, with
    // its credentials in place.
    void StartService() {
        devservice::Options options;
        options.cert_file = testsupport::TestPki::Get().cert_file;
        options.key_file = testsupport::TestPki::Get().key_file;
        service = std::make_unique<devservice::Service>(options);
        ASSERT_TRUE(service->Start());
        objstore::ClientConfiguration storage;
        storage.caFile = testsupport::TestPki::Get().ca_file;
        storage.connectTo = "127.0.0.1:" + std::to_string(service->port());
        HttpClient::GetInstance().SetStorageConfiguration(storage);
        const devservice::StorageCredentials c = service->IssueCredentials();
        Json::Value reply;
        reply["data"]["accessKeyId"] = c.access_key_id;
        reply["data"]["accessKeySecret"] = c.access_key_secret;
        reply["data"]["securityToken"] = c.security_token;
        reply["data"]["host"] = c.host;
        reply["data"]["bucket"] = c.bucket;
        HttpClient::GetInstance().ParseStsToken(reply);
    }

    void PinKey(const std::string& base64) {
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service->base_url() + "\nUPDATE_SIGNER_KEY=" + base64 + "\n");
    }

    void UseDesktop(std::shared_ptr<os::InstallerLauncher> with) {
        UpdateDesktop desktop;
        desktop.launcher = std::move(with);
        desktop.showSignIn = [this] {
            ++signInRequests;
            auto* manager = nim_comp::WindowsManager::GetInstance();
            if (manager->GetWindow(L"ResForm", L"LoginForm") == nullptr) ui_ext_test::ResForm::Open(L"LoginForm");
        };
        SetUpdateDesktop(std::move(desktop));
    }

    // Offers a newer version signed with the test's key (or another PEM key).
    std::shared_ptr<VersionInfo> Offer(devservice::UpdateOffer::Fault fault = devservice::UpdateOffer::Fault::kNone,
                                       int forceUpdate = 0) {
        devservice::UpdateOffer offer;
        offer.signerKey = key->privatePem;
        offer.marker = temp_.path() / "installed";
        offer.fault = fault;
        offer.forceUpdate = forceUpdate;
        EXPECT_TRUE(devservice::OfferUpdate(*service, offer));
        auto info = std::make_shared<VersionInfo>();
        info->version = offer.version;
        info->versionCode = offer.versionCode;
        info->fileUrl = offer.FileUrl();
        info->content = offer.notes;
        info->forceUpdate = forceUpdate;
        return info;
    }

    UpdateForm* Open(std::shared_ptr<VersionInfo> info, int mode) {
        auto* form = dynamic_cast<UpdateForm*>(ShowUpdateForm(std::move(info), mode));
        driver->RunUntilIdle();
        return form;
    }

    ui::Window* Find() const { return driver->FindWindow(L"UpdateForm"); }
    ui::Window* Box() const { return driver->FindWindow(nim_comp::MsgBox::kClassName); }
    std::wstring BoxText() const { return Box() ? driver->Text(Box(), L"content") : L""; }
    int LoginWindows() const {
        return static_cast<int>(nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(L"ResForm").size());
    }
    // The UI loop of the driver has been asked to end (thread 0 takes no more work).
    static bool LoopEnded() {
        return !nbase::TaskThreads::Post(kThreadUI, [] {});
    }
    // A fresh driver (and UI loop) after one has ended.
    void RestartDriver() {
        driver.reset();
        ui::RunPendingUiTasks();
        driver = std::make_unique<ui::TestDriver>();
    }

    // Clicks "立即更新" and waits until the transfers and the check have come back.
    void Update(ui::Window* form) {
        ASSERT_TRUE(driver->Click(form, L"btn_update"));
        ASSERT_TRUE(
            driver->RunUntil([&] { return Box() != nullptr || Find() == nullptr || launcher->launched().size() > 0; },
                             std::chrono::seconds(20)));
        driver->RunUntilIdle();
    }

    std::unique_ptr<devservice::Service> service;
    std::optional<os_test::SigningKey> key;
    std::shared_ptr<os::RecordingInstallerLauncher> launcher;
    std::unique_ptr<ui::TestDriver> driver;
    std::vector<std::int64_t> closeForUpdate;
    int signInRequests = 0;

private:
    CurlRequest::Settings savedCurl_;
    std::vector<std::unique_ptr<MiscThread>> workers_;
};

}  // namespace settings_test
