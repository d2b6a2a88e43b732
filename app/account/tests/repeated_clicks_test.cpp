#include <gtest/gtest.h>

#include <functional>

#include "account/account_switch_form.h"
#include "account/forgot_form.h"
#include "account/info_form.h"
#include "account/tests/account_test_env.h"
#include "ui/control/list_box.h"
#include "ui/control/option.h"
#include "ui/control/tab_box.h"
#include "ui_ext/tests/click_burst.h"
#include "ui_ext/tests/open_boxes.h"

namespace {

using namespace account_test;

// Three quick clicks on a button of the account windows that sends a request send it once:
// the button is inactive until the answer. The service refuses each request, so the
// windows stay as they are for the clicks that follow the first.
class RepeatedClicksTest : public AccountWindowTest {
protected:
    using Target = ui_ext_test::ClickTarget;
    struct Case {
        const char* name;
        const char* path;  // the request the button sends
        std::function<Target()> open;
        bool readyAgain = true;  // active once the refusal came (a code button counts down)
    };

    void AnswerBoxes() { ui_ext_test::AnswerOpenMsgBoxes(*driver); }
    void CloseAccountWindows() {
        for (const wchar_t* name : {L"ForgotForm", L"AccountSwitchForm", L"InfoForm"}) {
            if (ui::Window* window = driver->FindWindow(name)) window->Close();
            driver->RunUntilIdle();
        }
        // The sign-in window's close asks about leaving the program.
        if (LoginForm* login = Login()) login->DestroyWindow();
        driver->RunUntilIdle();
    }
    void Run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Target target = c.open();
            EXPECT_NE(target.control, nullptr);
            if (!target.control) continue;
            EXPECT_TRUE(target.control->IsEnabled());
            // The answer comes after the clicks, however quick the machine; a refusal keeps
            // the window where it is.
            service.InjectFailure(c.path, devservice::Failure::ServiceCode(500, "请稍后再试").Times(3));
            const std::size_t before = Sent(c.path);
            const std::vector<ui::Window*> hit = ui_ext_test::ClickBurst(*driver, target.window, target.control, 3);
            ASSERT_EQ(hit.size(), 3u);
            EXPECT_EQ(hit[0], target.window);
            DrainNet();
            DrainNet();
            EXPECT_EQ(Sent(c.path), before + 1);
            AnswerBoxes();
            // Ready again once the refusal came.
            if (c.readyAgain) {
                EXPECT_TRUE(target.control->IsEnabled());
            }
            service.ClearFailures();
            CloseAccountWindows();
        }
    }
};

TEST_F(RepeatedClicksTest, SignInWindowsSendOneRequestPerTripleClick) {
    auto sign_in = [this](bool passwordPage) {
        LoginForm* login = Open(0);
        if (login && passwordPage) driver->Click(login, L"btn_password_type");
        return login;
    };
    Run({
        {"登录 (code)", "/app/mobileLogin",
         [&] {
             LoginForm* login = sign_in(false);
             SetText(login, L"edit_phone", Utf8ToWide(kSecond));
             SetText(login, L"edit_code", L"246810");
             return Target{login, driver->Find(login, L"btn_login")};
         }},
        {"登录 (password)", "/app/account/login",
         [&] {
             LoginForm* login = sign_in(true);
             SetText(login, L"edit_account", Utf8ToWide(kSecond));
             SetText(login, L"edit_password", Utf8ToWide(kSecondPassword));
             return Target{login, driver->Find(login, L"btn_login_password")};
         }},
        {"发送验证码 (sign-in)", "/app/sendCode",
         [&] {
             LoginForm* login = sign_in(false);
             SetText(login, L"edit_phone", Utf8ToWide(kSecond));
             return Target{login, driver->Find(login, L"btn_code")};
         },
         false},
        {"忘记密码's 确定", "/app/reset/password",
         [&] {
             LoginForm* login = sign_in(true);
             driver->Click(login, L"btn_password_forgot");
             auto* forgot = Form<ForgotForm>(L"ForgotForm");
             if (!forgot) return Target{};
             SetText(forgot, L"rich_account", Utf8ToWide(kSecond));
             SetText(forgot, L"rich_new_password", L"Fresh2025");
             SetText(forgot, L"rich_sms_code", L"246810");
             return Target{forgot, driver->Find(forgot, L"btn_save_password")};
         }},
    });
}

TEST_F(RepeatedClicksTest, AccountWindowSendsOneRequestPerTripleClick) {
    SignIn(kSecond, kSecondPassword);  // a recent account to switch to
    SignIn(kDemo, kDemoPassword);
    MainForm* main = OpenMain();
    ASSERT_NE(main, nullptr);
    auto info = [&] {
        driver->Click(main, L"box_avatar");
        return Form<InfoForm>(L"InfoForm");
    };
    // The number-change page, whose option the skin ships hidden.
    auto phone_page = [&](InfoForm* form) {
        driver->Find(form, L"option_phone")->SetVisible(true);
        driver->RunUntilIdle();
        driver->Click(form, L"option_phone");
    };
    Run({
        {"保存 (nickname)", "/app/user/update",
         [&] {
             InfoForm* form = info();
             if (!form) return Target{};
             SetText(form, L"rich_nickname", L"三击");
             return Target{form, driver->Find(form, L"btn_save")};
         }},
        {"下一步 (the old number's code)", "/app/user/checkChangePhone",
         [&] {
             InfoForm* form = info();
             if (!form) return Target{};
             phone_page(form);
             SetText(form, L"rich_old_code", L"246810");
             return Target{form, driver->Find(form, L"btn_next")};
         }},
        {"绑定 (the new number)", "/app/user/changePhone",
         [&] {
             InfoForm* form = info();
             if (!form) return Target{};
             phone_page(form);
             driver->Click(form, L"btn_old_code");
             DrainNet();
             SetText(form, L"rich_old_code", L"246810");
             driver->Click(form, L"btn_next");
             DrainNet();
             if (dynamic_cast<ui::TabBox*>(driver->Find(form, L"tabbox_sub"))->GetCurSel() != 1) return Target{};
             SetText(form, L"rich_new_phone", L"13700000005");
             SetText(form, L"rich_new_code", L"246810");
             return Target{form, driver->Find(form, L"btn_bind")};
         }},
        {"切换 (account switch, under its loading overlay)", "/app/third/quick/login",
         [&] {
             InfoForm* form = info();
             if (!form) return Target{};
             driver->Click(form, L"btn_switch");
             auto* picker = Form<AccountSwitchForm>(L"AccountSwitchForm");
             auto* list = picker ? dynamic_cast<ui::ListBox*>(driver->Find(picker, L"listbox_account_list")) : nullptr;
             if (!list || list->GetCount() < 2) return Target{};
             dynamic_cast<ui::OptionBox*>(list->GetItemAt(1))->Selected(true, true);
             if (picker->selected().id != 10002) return Target{};
             return Target{picker, driver->Find(picker, L"btn_switch")};
         }},
        {"确定 (password)", "/app/modify/password",
         [&] {
             InfoForm* form = ShowInfoForm(main, true);
             if (!form) return Target{};
             driver->RunUntilIdle();
             DrainNet();
             SetText(form, L"rich_new_password", L"Fresh2025");
             SetText(form, L"rich_sms_code", L"246810");
             return Target{form, driver->Find(form, L"btn_save_password")};
         }},
    });
}

}  // namespace
