#pragma once

#include <json/json.h>

#include <string>

#include "account/tests/signin_test_env.h"
#include "core/model/user_record.h"
#include "ui/control/richedit.h"
#include "ui/core/box.h"
#include "ui_ext/http_image.h"

namespace account_test {

using namespace signin_test;

inline constexpr const char* kSecond = "13900139000";
inline constexpr const char* kSecondPassword = "Switch2024";

// The sign-in fixture with an account signed in as a completed sign-in leaves it, and
// the helpers the account windows' tests share.
class AccountWindowTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        ui::RegisterHttpImageControl();
    }

    // Signs `mobile` in with its password through the service's own answer: the current
    // user, its settings, its lock and its account row.
    UserRecord SignIn(const std::string& mobile, const std::string& password) {
        auto answer =
            service.accounts().Handle("/app/account/login", "POST", "",
                                      R"({"phoneNumber":")" + mobile + R"(","password":")" + password + R"("})");
        EXPECT_TRUE(answer && answer->code == 200);
        Json::Value reply(Json::objectValue);
        reply["code"] = 200;
        reply["data"] = answer ? answer->data : Json::Value();
        UserRecord record;
        ParseLoginData(record, reply);
        ConfigManager::GetInstance().SetCurrentUser(record);
        return record;
    }

    // Opens the main window for the current user and waits until its lists are in and its
    // loading overlay is gone.
    MainForm* OpenMain() {
        MainForm* main = ShowMainForm(false);
        EXPECT_NE(main, nullptr);
        if (!main) return nullptr;
        EXPECT_TRUE(driver->RunUntil([&] {
            DrainNet();
            ui::Box* loading = main->GetLoadingBox();
            return !loading || !loading->IsVisible();
        }));
        return main;
    }

    template <class T>
    T* Form(const wchar_t* class_name) const {
        return dynamic_cast<T*>(driver->FindWindow(class_name));
    }

    void SetText(ui::Window* window, const wchar_t* name, const std::wstring& text) {
        auto* edit = dynamic_cast<ui::RichEdit*>(driver->Find(window, name));
        ASSERT_NE(edit, nullptr) << WideToUtf8(name);
        edit->SetText(text);
    }

    // The bodies the service received on that API path, oldest first.
    std::vector<std::string> Bodies(const std::string& path) const {
        std::vector<std::string> bodies;
        for (const devservice::RecordedRequest& r : service.requests_to("/api" + path)) bodies.push_back(r.body);
        return bodies;
    }

    // Answers the one open box with its no button (or closes it when `close`).
    void DeclineBox(bool close = false) {
        std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        (close ? boxes[0]->GetCloseButton() : boxes[0]->GetNoButton())->Activate();
        driver->RunUntilIdle();
    }
};

}  // namespace account_test
