#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "account/login_form.h"
#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/threads/misc_thread.h"
#include "core/model/startup_tables.h"
#include "core/startup/main_thread.h"
#include "core/store/storage_manager.h"
#include "core/tests/config_test_env.h"
#include "core/store/user_db.h"
#include "devservice/service.h"
#include "main/main_form.h"
#include "navigator.h"
#include "testsupport/test_pki.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/tests/open_boxes.h"
#include "ui_ext/tests/res_form_test_env.h"

namespace signin_test {

inline constexpr const char* kDemo = "13800138000";
inline constexpr const char* kDemoPassword = "Skylet2024";
inline constexpr const char* kDbKey = "0123456789abcdef0123456789abcdef";
// The wall clock of the seven-day rule in these tests.
inline constexpr std::int64_t kNow = 1'800'000'000;

// The main window a switch replaces. The new one may be made where the old one was freed, so
// "another window" is told by the old one's end, not by its address.
class OldMain {
public:
    explicit OldMain(MainForm* form) : form_(form), alive_(form->GetWeakFlag()) {}
    bool ReplacedBy(MainForm* current) const { return current != nullptr && (current != form_ || alive_.expired()); }

private:
    MainForm* form_;
    std::weak_ptr<nbase::WeakFlag> alive_;
};

// The program's own skin with a driver on this thread (thread 0, test clock), the service
// stand-in on loopback with config.ini pointing at it in a fresh set of the user's folders,
// and the net and timer threads.
class SignInTest : public ui_ext_test::ResSkinTest, protected core_test::ConfigSandbox {
protected:
    SignInTest() = default;
    // The stand-in with options of the test's own (an emulated phone, say); a phone that
    // serves wss is trusted through CA_FILE, as start-up trusts it.
    explicit SignInTest(devservice::Options options) : service(std::move(options)) {}

    void SetUp() override {
        ResSkinTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(service.Start());
        tls_ = service.phone() != nullptr && service.phone()->tls();
        WriteConfigIni("[CONFIG]\nSERVER_URL=" + service.base_url() + "\nDB_KEY=" + kDbKey + "\n" +
                       (tls_ ? "CA_FILE=" + testsupport::TestPki::Get().ca_file.string() + "\n" : ""));
        ConfigManager::GetInstance();  // hands the stores below it their places, as start-up does
        if (tls_) TrustConfiguredAuthorities(ConfigManager::GetInstance());
        for (ThreadId id : {kThreadNet, kThreadTimer}) {
            auto worker = std::make_unique<MiscThread>(id, std::string(ThreadName(id)));
            ASSERT_TRUE(worker->Start());
            workers.push_back(std::move(worker));
        }
        LoginForm::SetWallClockForTesting([] { return kNow; });
        // The sign-in opens the main window and the main window the sign-in and account
        // windows through the program's navigator, as in the program.
        SetWindowNavigator(&navigator);
    }
    void TearDown() override {
        // Answers start further requests (the welfare page reloads the phone list, whose
        // hand-off waits for the UI thread): all are answered before the threads stop.
        for (int stable = 0; driver && stable < 2;) {
            const std::size_t sent = service.requests().size();
            DrainNet();
            stable = service.requests().size() == sent ? stable + 1 : 0;
        }
        workers.clear();
        ResSkinTest::TearDown();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        LoginForm::SetWallClockForTesting(nullptr);
        SetWindowNavigator(nullptr);
        service.Stop();
        if (tls_) {
            // Back to the trust of a configuration without an authority of its own.
            WriteConfigIni("[CONFIG]\n");
            ConfigManager::ResetInstanceForTesting();
            TrustConfiguredAuthorities(ConfigManager::GetInstance());
            ConfigManager::ResetInstanceForTesting();
        }
    }

    // The demo account signed in with a fresh token, its settings loaded, as a main window
    // finds them after a sign-in.
    void SignInDemoAccount() {
        UserRecord user;
        user.id = 10001;
        user.phoneNumber = kDemo;
        user.token = service.accounts().IssueToken(kDemo);
        ConfigManager::GetInstance().SetUserRecord(user);
        ConfigManager::GetInstance().LoadUserSettings(L"13800138000");
    }
    // Points the settings store at the account and writes the given keys.
    void Settings(const std::string& mobile, std::initializer_list<std::pair<const char*, std::string>> texts,
                  std::initializer_list<std::pair<const char*, bool>> flags = {}) {
        ConfigManager::GetInstance().LoadUserSettings(Utf8ToWide(mobile));
        for (const auto& [key, value] : texts) StorageManager::GetInstance().SetString(key, value);
        for (const auto& [key, value] : flags) StorageManager::GetInstance().SetBool(key, value);
    }
    // An account row signed in `age` seconds before the test's now.
    void Remember(const std::string& mobile, std::int64_t age, const std::string& password,
                  const std::string& md5pwd = "d124b4c41490d2e6124291d6864792f0") {
        UserRecord row;
        row.id = 10001;
        row.phoneNumber = mobile;
        row.loginDate = FormatLoginDate(static_cast<std::time_t>(kNow - age));
        row.password = password;
        row.md5pwd = md5pwd;
        ASSERT_TRUE(UserDB::GetInstance().SaveUser(row));
    }

    LoginForm* Open(int mode, const char* phone = "") {
        LoginForm* form = ui_ext_test::ShowNewForm(new LoginForm(mode, phone), window_class::LoginForm);
        driver->RunUntilIdle();
        return form;
    }

    static nim_comp::WindowEx* Registered(const wchar_t* name) {
        return nim_comp::WindowsManager::GetInstance()->GetWindow(name, name);
    }
    static LoginForm* Login() { return dynamic_cast<LoginForm*>(Registered(window_class::LoginForm)); }
    static MainForm* Main() { return dynamic_cast<MainForm*>(Registered(window_class::MainForm)); }

    // Runs the UI until every request posted to the net thread so far has been answered
    // and its UI work has run.
    void DrainNet() {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ready = done->get_future();
        if (!nbase::TaskThreads::Post(kThreadNet, [done] { done->set_value(); })) return;
        EXPECT_TRUE(driver->RunUntil(
            [&] { return ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(10)));
        driver->RunUntilIdle();
    }

    static std::vector<nim_comp::MsgBox*> OpenBoxes() { return ui_ext_test::OpenMsgBoxes(); }
    // The one open box's content and title, and closes it; empty when none is open.
    std::pair<std::wstring, std::wstring> TakeBox() {
        std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
        EXPECT_LE(boxes.size(), 1u);
        if (boxes.empty()) return {};
        std::pair<std::wstring, std::wstring> seen{boxes[0]->GetContent()->GetText(),
                                                   boxes[0]->GetTitleLabel()->GetText()};
        boxes[0]->GetYesButton()->Activate();
        driver->RunUntilIdle();
        return seen;
    }

    std::size_t Sent(const std::string& path) { return service.requests_to("/api" + path).size(); }

    ProgramNavigator navigator;
    devservice::Service service;
    std::vector<std::unique_ptr<MiscThread>> workers;

private:
    bool tls_ = false;
};

}  // namespace signin_test
