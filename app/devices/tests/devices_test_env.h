#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browser/cef_control.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/threads/misc_thread.h"
#include "core/tests/config_test_env.h"
#include "core/model/user_data.h"
#include "devservice/service.h"
#include "main/instance_list.h"
#include "os/url_opener.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/tests/open_boxes.h"

namespace devices_test {

inline constexpr const char* kDemo = "13800138000";
inline constexpr const char* kSecond = "13900139000";
inline constexpr const char* kDbKey = "0123456789abcdef0123456789abcdef";

// The service stand-in on loopback with config.ini pointing at it, the demo account signed
// in, its phones and groups in the user data as the main window would hold them, the
// program's own skin, a driver on this thread (thread 0, test clock), the net and timer
// threads, and counters of the events the windows raise.
class DevicesTest : public core_test::ConfigTest {
protected:
    DevicesTest() = default;
    // A service with these options (one over TLS, say).
    explicit DevicesTest(devservice::Options options) : service(std::move(options)) {}

    void SetUp() override {
        ASSERT_TRUE(service.Start());
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service.base_url() + "\nSTATIC_URL=" + service.base_url() +
                       "\nDB_KEY=" + kDbKey + "\n");
        ConfigManager::GetInstance();
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(L"" SKYLET_RES_DIR, {}, L"themes\\default", L"lang\\zh_CN"));
        driver = std::make_unique<ui::TestDriver>();
        for (ThreadId id : {kThreadNet, kThreadTimer}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers.push_back(std::move(worker));
        }
        SignIn(kDemo);
        nim_comp::CefControl::SetUrlOpener(opener);
        for (AppEvent id : {AppEvent::InstancesChanged, AppEvent::GroupsChanged, AppEvent::ErrorMessage}) {
            raised[static_cast<int>(id)] = 0;  // the net thread only counts
            auto event = std::make_shared<Event>();
            event->owner = this;
            event->callback = [this, id](void*) { ++raised.at(static_cast<int>(id)); };
            EventBus::GetInstance().Subscribe(id, event);
        }
    }
    void TearDown() override {
        DrainNet();
        for (AppEvent id : {AppEvent::InstancesChanged, AppEvent::GroupsChanged, AppEvent::ErrorMessage}) {
            EventBus::GetInstance().Unsubscribe(id, this);
        }
        nim_comp::CefControl::SetUrlOpener(nullptr);
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
        driver->RunUntilIdle();
        driver.reset();
        workers.clear();
        ui::GlobalManager::Instance().Shutdown();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        ConfigManager::GetInstance().SetUserRecord(UserRecord{});
        UserData::ResetInstanceForTesting();
        service.Stop();
    }

    // Signs `mobile` in and loads its phone and group lists into a fresh user data.
    void SignIn(const std::string& mobile) {
        UserRecord user;
        user.phoneNumber = mobile;
        user.token = service.accounts().IssueToken(mobile);
        ConfigManager::GetInstance().SetUserRecord(user);
        UserData::ResetInstanceForTesting();
        Reload();
    }

    // The phone and group lists as the service has them now, taken into the user data
    // the way the main window takes them (records reused).
    void Reload() {
        UserData& data = UserData::GetInstance();
        auto phones = ParseInstanceList(Call("/app/instance/list"));
        ASSERT_TRUE(phones.has_value());
        ApplyInstanceList(data, *phones, 0);
        auto groups = ParseGroupList(Call("/app/group/list"));
        ASSERT_TRUE(groups.has_value());
        data.groupOrder.clear();
        for (const auto& [id, name] : *groups) {
            auto& group = data.groups[id];
            if (!group) group = std::make_shared<GroupInfo>();
            group->id = id;
            group->groupName = name;
            data.groupOrder.push_back(id);
        }
    }

    // A signed-in GET through the client's own service client; null on failure.
    Json::Value Call(const std::string& path) {
        auto result = std::make_shared<std::promise<Json::Value>>();
        std::future<Json::Value> reply = result->get_future();
        HttpClient::GetInstance().Request(
            service.api_base_url() + path, [result](const Json::Value& r) { result->set_value(r); }, "GET", "",
            kThreadNet,
            [result](bool ok) {
                if (!ok) result->set_value(Json::Value());
            });
        EXPECT_TRUE(
            driver->RunUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             std::chrono::seconds(10)));
        return reply.get();
    }

    static std::shared_ptr<PadInfo> Pad(const std::string& code) {
        auto it = UserData::GetInstance().padInfos.find(code);
        return it == UserData::GetInstance().padInfos.end() ? nullptr : it->second;
    }
    static void Tick(std::initializer_list<const char*> codes) {
        for (const char* code : codes) Pad(code)->ticked = true;
    }

    // Runs the UI until every request posted to the net thread so far has been answered
    // and its UI work has run.
    void DrainNet() { Drain(kThreadNet); }
    // Runs the UI until `thread` has run what was posted to it so far (the timer thread
    // has then scheduled a repeating task's next run, before the test clock moves on).
    void Drain(ThreadId thread) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ready = done->get_future();
        if (!nbase::TaskThreads::Post(thread, [done] { done->set_value(); })) return;
        EXPECT_TRUE(
            driver->RunUntil([&] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             std::chrono::seconds(10)));
        driver->RunUntilIdle();
    }

    static std::vector<nim_comp::MsgBox*> OpenBoxes() { return ui_ext_test::OpenMsgBoxes(); }
    // The one open box's content and title, answered with `button` (yes by default);
    // empty when none is open.
    std::pair<std::wstring, std::wstring> TakeBox(bool yes = true) {
        std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
        EXPECT_LE(boxes.size(), 1u);
        if (boxes.empty()) return {};
        std::pair<std::wstring, std::wstring> seen{boxes[0]->GetContent()->GetText(),
                                                   boxes[0]->GetTitleLabel()->GetText()};
        (yes ? boxes[0]->GetYesButton() : boxes[0]->GetNoButton())->Activate();
        driver->RunUntilIdle();
        return seen;
    }

    // The bodies the service received on an API path, parsed.
    std::vector<Json::Value> Bodies(const std::string& path) {
        std::vector<Json::Value> out;
        for (const devservice::RecordedRequest& r : service.requests_to("/api" + path)) {
            Json::Value body;
            EXPECT_TRUE(ParseJson(r.body, body)) << r.body;
            out.push_back(body);
        }
        return out;
    }
    std::size_t Sent(const std::string& path) { return service.requests_to("/api" + path).size(); }

    // Reads a JSON text a test expects.
    static Json::Value J(const std::string& text) {
        Json::Value v;
        EXPECT_TRUE(ParseJson(text, v)) << text;
        return v;
    }

    devservice::Service service;
    std::unique_ptr<ui::TestDriver> driver;
    std::vector<std::unique_ptr<MiscThread>> workers;
    std::shared_ptr<os::RecordingUrlOpener> opener = std::make_shared<os::RecordingUrlOpener>();
    std::map<int, std::atomic<int>> raised;
};

}  // namespace devices_test
