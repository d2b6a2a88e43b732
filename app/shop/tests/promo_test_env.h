#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "browser/cef_control.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/net/json_parse.h"
#include "core/threads/misc_thread.h"
#include "core/store/storage_manager.h"
#include "core/tests/config_test_env.h"
#include "core/model/user_data.h"
#include "devservice/service.h"
#include "main/instance_list.h"
#include "os/url_opener.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"
#include "ui_ext/http_image.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/tests/open_boxes.h"

namespace promo_test {

inline constexpr const char* kDemo = "13800138000";
inline constexpr const char* kDbKey = "0123456789abcdef0123456789abcdef";

// The main window as the promotion windows see it: a window that answers the messages they
// send it (3060 from the per-user settings, as the main window does) and records every one
// of them, on whatever thread it was sent from.
class OwnerDouble : public ui::Window {
public:
    struct Message {
        ui::UINT msg;
        ui::WPARAM wparam;
        ui::LPARAM lparam;
        std::string key;  // 3060: the settings key
    };

    std::wstring GetWindowClassName() const override { return L"OwnerDouble"; }

    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override {
        if (msg < 3049 || msg > 3086) return ui::Window::HandleMessage(msg, wparam, lparam);
        Message m{msg, wparam, lparam, {}};
        ui::LRESULT result = 0;
        if (msg == 3060) {
            m.key = reinterpret_cast<const char*>(wparam);
            result = StorageManager::GetInstance().GetInt(m.key, static_cast<int>(lparam));
        }
        if (on_message) on_message(m);
        std::lock_guard lock(mutex_);
        messages_.push_back(m);
        return result;
    }

    // The messages of one number so far, in order.
    std::vector<Message> Of(ui::UINT msg) const {
        std::lock_guard lock(mutex_);
        std::vector<Message> out;
        for (const Message& m : messages_) {
            if (m.msg == msg) out.push_back(m);
        }
        return out;
    }

    std::function<void(const Message&)> on_message;  // UI thread

private:
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
};

// The service stand-in on loopback with config.ini pointing at it, the demo account signed
// in with its phones in the user data, the program's own skin, a driver on this thread
// (thread 0, test clock), the net and timer threads, the owner double, pages going to a
// recording opener, and counters of the events the windows raise.
class PromoTest : public core_test::ConfigTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.Start());
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service.base_url() + "\nSTATIC_URL=" + service.base_url() +
                       "\nDB_KEY=" + kDbKey + "\n" + extra_ini);
        ConfigManager::GetInstance();
        StorageManager::GetInstance().SetFilePath(temp_.path() / "data" / "user_settings.xml");
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(L"" SKYLET_RES_DIR, {}, L"themes\\default", L"lang\\zh_CN"));
        driver = std::make_unique<ui::TestDriver>();
        ui::RegisterHttpImageControl();  // as the program's control factory does
        for (ThreadId id : {kThreadNet, kThreadTimer}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers.push_back(std::move(worker));
        }
        SignIn(kDemo);
        nim_comp::CefControl::SetUrlOpener(opener);
        for (AppEvent id : {AppEvent::InstancesChanged, AppEvent::ErrorMessage, AppEvent::OpenStore}) {
            raised[static_cast<int>(id)] = 0;
            auto event = std::make_shared<Event>();
            event->owner = this;
            event->callback = [this, id](void* param) {
                ++raised.at(static_cast<int>(id));
                if (id == AppEvent::OpenStore) last_open_store = *static_cast<std::int64_t*>(param);
            };
            EventBus::GetInstance().Subscribe(id, event);
        }
        owner = std::make_unique<OwnerDouble>();
        ASSERT_NE(owner->Create(nullptr, L"OwnerDouble", ui::WS_CAPTION, 0, false, ui::UiRect(100, 100, 1100, 800)),
                  nullptr);
        // The main window's page, over which the pop-ups lie.
        owner->AttachBox(new ui::VBox());
        owner->ShowWindow();
        driver->RunUntilIdle();
    }
    void TearDown() override {
        DrainNet();
        for (AppEvent id : {AppEvent::InstancesChanged, AppEvent::ErrorMessage, AppEvent::OpenStore}) {
            EventBus::GetInstance().Unsubscribe(id, this);
        }
        nim_comp::CefControl::SetUrlOpener(nullptr);
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
        if (ui::IsWindow(owner_hwnd())) owner->DestroyWindow();
        driver->RunUntilIdle();
        owner.reset();
        driver.reset();
        workers.clear();
        ui::GlobalManager::Instance().Shutdown();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        ConfigManager::GetInstance().SetUserRecord(UserRecord{});
        UserData::ResetInstanceForTesting();
        service.Stop();
    }

    ui::HWND owner_hwnd() const { return owner ? owner->GetHWND() : nullptr; }

    void SignIn(const std::string& mobile) {
        UserRecord user;
        user.phoneNumber = mobile;
        user.token = service.accounts().IssueToken(mobile);
        ConfigManager::GetInstance().SetUserRecord(user);
        UserData::ResetInstanceForTesting();
        Reload();
    }
    // The phone list as the service has it now, taken into the user data the way the main
    // window takes it.
    void Reload() {
        auto phones = ParseInstanceList(Call("/app/instance/list"));
        ASSERT_TRUE(phones.has_value());
        ApplyInstanceList(UserData::GetInstance(), *phones, 0);
    }
    // A signed-in call through the client's own service client; null on failure.
    Json::Value Call(const std::string& path, const std::string& method = "GET", const std::string& body = "") {
        auto result = std::make_shared<std::promise<Json::Value>>();
        std::future<Json::Value> reply = result->get_future();
        HttpClient::GetInstance().Request(
            service.api_base_url() + path, [result](const Json::Value& r) { result->set_value(r); }, method, body,
            kThreadNet,
            [result](bool ok) {
                if (!ok) result->set_value(Json::Value());
            });
        EXPECT_TRUE(
            driver->RunUntil([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             std::chrono::seconds(10)));
        return reply.get();
    }
    std::int64_t AccountId() { return Call("/app/instance/list")["data"][0]["userId"].asInt64(); }

    // Runs the UI until `thread` has run what was posted to it so far and the UI work that
    // came of it has run too.
    void Drain(ThreadId thread) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ready = done->get_future();
        if (!nbase::TaskThreads::Post(thread, [done] { done->set_value(); })) return;
        EXPECT_TRUE(
            driver->RunUntil([&] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             std::chrono::seconds(10)));
        driver->RunUntilIdle();
    }
    void DrainNet() { Drain(kThreadNet); }
    // One second of the test clock: the timer thread runs its due ticks, the UI their steps.
    void Second() {
        Drain(kThreadTimer);
        driver->Advance(std::chrono::milliseconds(1000));
        Drain(kThreadTimer);
    }

    static std::vector<nim_comp::MsgBox*> OpenBoxes() { return ui_ext_test::OpenMsgBoxes(); }
    // The one open box's content and title, answered with yes (or no); empty when none.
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
    int Raised(AppEvent id) { return raised.at(static_cast<int>(id)).load(); }

    static Json::Value J(const std::string& text) {
        Json::Value v;
        EXPECT_TRUE(ParseJson(text, v)) << text;
        return v;
    }

    std::string extra_ini;  // more config.ini lines, set before SetUp
    devservice::Service service;
    std::unique_ptr<ui::TestDriver> driver;
    std::vector<std::unique_ptr<MiscThread>> workers;
    std::shared_ptr<os::RecordingUrlOpener> opener = std::make_shared<os::RecordingUrlOpener>();
    std::map<int, std::atomic<int>> raised;
    std::atomic<std::int64_t> last_open_store{-1};
    std::unique_ptr<OwnerDouble> owner;
};

}  // namespace promo_test
