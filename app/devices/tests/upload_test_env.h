#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/util/apk_badging.h"
#include "core/net/curl_request.h"
#include "devices/tests/devices_test_env.h"
#include "devices/upload_form.h"
#include "devices/upload_task_manager.h"
#include "objstore/oss_client.h"
#include "os/file_dialog.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/test_pki.h"

namespace devices_test {

inline devservice::Options TlsService() {
    devservice::Options options;
    options.cert_file = testsupport::TestPki::Get().cert_file;
    options.key_file = testsupport::TestPki::Get().key_file;
    return options;
}

// The device tests' service over TLS, which also serves object storage with credentials
// in hand, the transfer and misc threads, an empty upload queue, the signed-in user with
// an id, a recording file dialog and every task change (event 5) as the UI thread saw it.
// A task's change as event 5 showed it.
struct Change {
    int taskId;
    int state;
    int progress;
    bool operator==(const Change&) const = default;
};

class UploadTest : public DevicesTest {
protected:
    UploadTest() : DevicesTest(TlsService()) {}

    void SetUp() override {
        CurlRequest::Settings curl = CurlRequest::GetSettings();
        curl.ca_file = testsupport::TestPki::Get().ca_file;
        CurlRequest::SetSettings(curl);
        DevicesTest::SetUp();
        objstore::ClientConfiguration config;
        config.caFile = testsupport::TestPki::Get().ca_file.string();
        config.connectTo = "127.0.0.1:" + std::to_string(service.port());
        HttpClient::GetInstance().SetStorageConfiguration(config);
        for (ThreadId id : {kThreadHttp, kThreadMisc}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers.push_back(std::move(worker));
        }
        Credentials();
        SetUserId(10001);
        UploadTaskManager::GetInstance().ResetForTesting();
        UploadForm::SetFileDialog(dialog);
        auto event = std::make_shared<Event>();
        event->owner = &changes;
        event->callback = [this](void* param) {
            const auto& task = *EventBus::ParamPointer<std::shared_ptr<UploadInfo>>(param);
            changes.push_back(Change{task->taskId, task->state, task->progress});
        };
        EventBus::GetInstance().Subscribe(AppEvent::UploadProgress, event);
    }
    void TearDown() override {
        EventBus::GetInstance().Unsubscribe(AppEvent::UploadProgress, &changes);
        UploadTaskManager::GetInstance().ResetForTesting();
        UploadForm::SetFileDialog(nullptr);
        SetPackagingToolPath("/usr/bin/aapt");
        DevicesTest::TearDown();
        HttpClient::GetInstance().SetStorageConfiguration({});
        HttpClient::GetInstance().ParseStsToken(Json::Value());
        CurlRequest::SetSettings(CurlRequest::Settings{});
    }

    void Credentials() {
        const devservice::StorageCredentials c = service.IssueCredentials();
        Json::Value reply(Json::objectValue);
        reply["code"] = 200;
        reply["data"]["accessKeyId"] = c.access_key_id;
        reply["data"]["accessKeySecret"] = c.access_key_secret;
        reply["data"]["securityToken"] = c.security_token;
        reply["data"]["host"] = c.host;
        reply["data"]["bucket"] = c.bucket;
        HttpClient::GetInstance().ParseStsToken(reply);
    }
    static void SetUserId(std::int64_t id) {
        UserRecord user = ConfigManager::GetInstance().GetUserRecord();
        user.id = id;
        ConfigManager::GetInstance().SetUserRecord(user);
    }

    // A task for one phone (or the ticked ones) from a real file, named as the window names it.
    std::shared_ptr<UploadInfo> Task(const std::filesystem::path& file, const std::string& instanceCode) {
        auto task = UploadForm::MakeRecord(UploadForm::ReadFileFacts(Utf8ToWide(file.string())));
        task->instanceCode = instanceCode;
        return task;
    }
    // Runs the UI until the queue is idle again.
    void WaitIdle(std::chrono::seconds limit = std::chrono::seconds(20)) {
        EXPECT_TRUE(driver->RunUntil([] { return !UploadTaskManager::GetInstance().IsBusy(); }, limit));
        DrainNet();
    }
    std::vector<Change> ChangesOf(int taskId) const {
        std::vector<Change> out;
        for (const Change& c : changes) {
            if (c.taskId == taskId) out.push_back(c);
        }
        return out;
    }
    std::size_t Puts() {
        std::size_t n = 0;
        for (const auto& r : service.requests()) n += r.method == "PUT";
        return n;
    }
    static std::string Today() {
        const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        char text[16];
        std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        return text;
    }

    testsupport::ScratchDir scratch;
    std::shared_ptr<os::RecordingFileDialog> dialog = std::make_shared<os::RecordingFileDialog>();
    std::vector<Change> changes;
};

}  // namespace devices_test
