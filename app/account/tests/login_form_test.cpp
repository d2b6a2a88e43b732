#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "account/tests/signin_test_env.h"
#include "core/model/event_bus.h"
#include "ui_ext/menu_box.h"

namespace {

using namespace signin_test;

class LoginFormTest : public SignInTest {};

TEST_F(LoginFormTest, ShowsTheSkinAndTheRememberedNumber) {
    Settings(kDemo, {{"phone_number", kDemo}});
    LoginForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetWindowText(), L"Skylet云手机");
    EXPECT_EQ(form->GetIcon(), LoginForm::kIconResource);
    EXPECT_EQ(driver->Text(form, L"label_title"), L"Skylet云手机");
    EXPECT_EQ(driver->Text(form, L"edit_phone"), L"13800138000");
    EXPECT_EQ(driver->Text(form, L"edit_account"), L"13800138000");
    EXPECT_EQ(driver->Text(form, L"btn_code"), L"获取验证码");
    EXPECT_TRUE(driver->IsVisible(form, L"edit_code"));  // login_type 0: the code page
    EXPECT_FALSE(driver->IsVisible(form, L"checkbox_password"));

    ASSERT_TRUE(driver->Click(form, L"btn_password_type"));
    EXPECT_TRUE(driver->IsVisible(form, L"edit_password"));
    EXPECT_TRUE(driver->IsVisible(form, L"checkbox_password"));
    EXPECT_EQ(StorageManager::GetInstance().GetInt("login_type", -1), 1);
    ASSERT_TRUE(driver->Click(form, L"checkbox_password"));
    EXPECT_TRUE(StorageManager::GetInstance().GetBool("check_password", false));
    ASSERT_TRUE(driver->Click(form, L"checkbox_auto"));
    EXPECT_TRUE(StorageManager::GetInstance().GetBool("check_auto", false));
    ASSERT_TRUE(driver->Click(form, L"btn_code_type"));
    EXPECT_FALSE(driver->IsVisible(form, L"checkbox_password"));
    EXPECT_EQ(StorageManager::GetInstance().GetInt("login_type", -1), 0);
}

// The seven-day rule: the remembered password and the automatic sign-in.
TEST_F(LoginFormTest, RememberedSignInCountsSevenDaysInclusive) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> age;  // none: no row
        bool badDate;
        bool within;
    } cases[] = {
        {"exactly seven days", 604800, false, true},
        {"one second more", 604801, false, false},
        {"no row", std::nullopt, false, false},
        {"unreadable date", 0, true, false},
    };
    const std::string token = service.accounts().IssueToken(kDemo);
    for (const Case& c : cases) {
        for (bool remember : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (remember ? ", remembered" : ", not remembered"));
            UserDB::GetInstance().DeleteUser(kDemo);
            if (c.age) Remember(kDemo, *c.age, kDemoPassword);
            if (c.badDate) {
                UserRecord row;
                ASSERT_TRUE(UserDB::GetInstance().GetUser(kDemo, row));
                row.loginDate = "yesterday";
                ASSERT_TRUE(UserDB::GetInstance().SaveUser(row));
            }
            Settings(kDemo, {{"token", token}}, {{"check_auto", false}, {"check_password", remember}});
            StorageManager::GetInstance().SetInt("login_type", 0);
            LoginForm* form = Open(0, kDemo);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(driver->Text(form, L"edit_password"), c.within && remember ? L"Skylet2024" : L"");
            form->DestroyWindow();
            // The code page signs in with the token alone, so the outcome shows at once.
            StorageManager::GetInstance().SetBool("check_auto", true);
            ASSERT_NE(Open(0, kDemo), nullptr);
            EXPECT_EQ(Main() != nullptr, c.within);
            EXPECT_EQ(Login() == nullptr, c.within);
            if (MainForm* main = Main()) main->DestroyWindow();
            if (LoginForm* login = Login()) login->DestroyWindow();
            DrainNet();
        }
    }
}

TEST_F(LoginFormTest, AutomaticSignInNeedsModeZeroTheTickAndAToken) {
    const std::string token = service.accounts().IssueToken(kDemo);
    for (int mode : {0, 1, 2}) {
        for (bool check_auto : {true, false}) {
            for (bool with_token : {true, false}) {
                for (int login_type : {0, 1}) {
                    SCOPED_TRACE("mode " + std::to_string(mode) + " auto " + std::to_string(check_auto) + " token " +
                                 std::to_string(with_token) + " type " + std::to_string(login_type));
                    Remember(kDemo, 3600, kDemoPassword, login_type == 0 ? "" : "d124b4c41490d2e6124291d6864792f0");
                    Settings(kDemo, {{"token", with_token ? token : ""}},
                             {{"check_auto", check_auto}, {"check_password", true}});
                    StorageManager::GetInstance().SetInt("login_type", login_type);
                    const std::size_t before = Sent("/app/account/login");
                    ASSERT_NE(Open(mode, kDemo), nullptr);
                    const bool signs_in = mode == 0 && check_auto && with_token;
                    DrainNet();
                    driver->RunUntil([&] { return !signs_in || Main() != nullptr; });
                    EXPECT_EQ(Sent("/app/account/login") - before, signs_in && login_type == 1 ? 1u : 0u);
                    // Mode 2 hands over to a main window whatever the settings say.
                    const bool main_opens = signs_in || mode == 2;
                    ASSERT_EQ(Main() != nullptr, main_opens);
                    EXPECT_EQ(Login() == nullptr, main_opens);
                    if (MainForm* main = Main()) {
                        // The code page's sign-in takes no lock (the welfare answer at set-up
                        // takes it later); its flag says the account has no password (the
                        // remembered md5pwd is empty).
                        EXPECT_EQ(main->no_password_flag(), signs_in && login_type == 0);
                        if (signs_in && login_type == 0) {
                            EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().token, token);
                        }
                        main->DestroyWindow();
                    }
                    if (LoginForm* login = Login()) login->DestroyWindow();
                    DrainNet();
                    ConfigManager::GetInstance().SetUserRecord(UserRecord{});
                }
            }
        }
    }
}

TEST_F(LoginFormTest, ResendCountdownRunsSixtySecondsWhateverTheReply) {
    LoginForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Type(form, L"edit_phone", L"1380013800"));
    ASSERT_TRUE(driver->Click(form, L"btn_code"));
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"请输入正确的手机号"), std::wstring(L"提示")));
    EXPECT_EQ(driver->Text(form, L"btn_code"), L"获取验证码");
    EXPECT_TRUE(driver->IsEnabled(form, L"btn_code"));

    service.InjectFailure("/app/sendCode", devservice::Failure::HttpStatus(500));
    ASSERT_TRUE(driver->Type(form, L"edit_phone", L"0"));
    ASSERT_TRUE(driver->Click(form, L"btn_code"));
    EXPECT_EQ(driver->Text(form, L"btn_code"), L"重新发送(60s)");
    EXPECT_FALSE(driver->IsEnabled(form, L"btn_code"));
    DrainNet();
    ASSERT_EQ(service.requests_to("/api/app/sendCode").size(), 1u);
    EXPECT_EQ(service.requests_to("/api/app/sendCode")[0].body, R"({"businessType":"login","mobile":"13800138000"})");
    EXPECT_EQ(TakeBox().first, L"网络错误，请检查网络重试");

    for (int second = 1; second < 60; ++second) {
        driver->Advance(std::chrono::seconds(1));
        const std::wstring want = L"重新发送(" + std::to_wstring(60 - second) + L"s)";
        ASSERT_TRUE(driver->RunUntil([&] { return driver->Text(form, L"btn_code") == want; }, std::chrono::seconds(10)))
            << second << " " << WideToUtf8(driver->Text(form, L"btn_code"));
        EXPECT_FALSE(driver->IsEnabled(form, L"btn_code"));
    }
    driver->Advance(std::chrono::seconds(1));
    ASSERT_TRUE(driver->RunUntil([&] { return driver->IsEnabled(form, L"btn_code"); }));
    EXPECT_EQ(driver->Text(form, L"btn_code"), L"发送验证码");
    driver->Advance(std::chrono::seconds(3));
    driver->RunUntilIdle();
    EXPECT_EQ(driver->Text(form, L"btn_code"), L"发送验证码");
}

MenuBox* OpenMenu() {
    return dynamic_cast<MenuBox*>(ui::WindowFromHandle(ui::FindWindow(MenuBox::kClassName, MenuBox::kWindowName)));
}

TEST_F(LoginFormTest, AccountMenuListsUpToTenRecentAccounts) {
    LoginForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"btn_list"));
    EXPECT_EQ(OpenMenu(), nullptr);  // no account yet

    for (int rows : {3, 12}) {
        SCOPED_TRACE(rows);
        for (int i = 0; i < rows; ++i) {
            UserRecord row;
            row.id = 1 + i;
            row.phoneNumber = "1370000" + std::to_string(1000 + i);
            row.loginDate = FormatLoginDate(std::time(nullptr) - 60 * (i + 1));
            row.password = "secret" + std::to_string(i);
            ASSERT_TRUE(UserDB::GetInstance().SaveUser(row));
        }
        ASSERT_TRUE(driver->Click(form, L"btn_list"));
        MenuBox* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < 10; ++i) {
            const std::wstring name = L"menu_" + std::to_wstring(i);
            EXPECT_EQ(menu->FindControl(name)->IsVisible(), i < rows) << i;
        }
        EXPECT_EQ(dynamic_cast<ui::Label*>(menu->FindControl(L"menu_0")->FindSubControl(L"label_phone"))->GetText(),
                  L"13700001000");
        // It drops from the number's box: as wide as the box, right under it, as tall as the
        // accounts it lists (each entry's height, the list's border around them).
        menu->LayoutIfNeeded();
        const ui::UiRect box = form->FindControl(L"btn_list")->GetParent()->GetPos();
        const ui::UiPoint below = form->ClientToScreen(ui::UiPoint{box.left, box.bottom});
        ui::UiRect list = menu->GetWindowRect();
        list.Deflate(menu->GetShadowCorner());
        const ui::UiRect border = menu->GetRoot()->GetBorderSize();
        const double entry = menu->FindControl(L"menu_0")->GetPos().GetHeight();
        EXPECT_GT(entry, 0);
        EXPECT_EQ(list.left, below.x);
        EXPECT_EQ(list.top, below.y);
        EXPECT_EQ(list.GetWidth(), box.GetWidth());
        EXPECT_EQ(list.GetHeight(), std::min(rows, 10) * entry + border.top + border.bottom);
        EXPECT_EQ(menu->FindControl(L"menu_0")->GetPos().GetWidth(), box.GetWidth() - border.left - border.right);
        if (rows == 3) {
            ui::UiRect window = form->GetWindowRect();
            window.Deflate(form->GetShadowCorner());
            EXPECT_LE(list.bottom, window.bottom) << "three accounts stay inside the sign-in window";
        }
        // A second click while it is open changes nothing.
        form->FindControl(L"btn_list")->Activate();
        driver->RunUntilIdle();
        EXPECT_EQ(OpenMenu(), menu);
        menu->DestroyWindow();
        driver->RunUntilIdle();
    }

    // Page 1: choosing a row fills the number and its remembered password.
    ASSERT_TRUE(driver->Click(form, L"btn_password_type"));
    ASSERT_TRUE(driver->Click(form, L"btn_account_list"));
    ASSERT_NE(OpenMenu(), nullptr);
    ASSERT_TRUE(driver->SelectItem(OpenMenu(), L"menu_0", 1) || driver->Click(OpenMenu(), L"menu_1"));
    driver->RunUntilIdle();
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_EQ(driver->Text(form, L"edit_account"), L"13700001001");
    EXPECT_EQ(driver->Text(form, L"edit_password"), L"secret1");

    // Its delete button forgets the account.
    ASSERT_TRUE(driver->Click(form, L"btn_account_list"));
    ui::Control* remove = OpenMenu()->FindControl(L"menu_0")->FindSubControl(L"btn_delete");
    ASSERT_NE(remove, nullptr);
    remove->Activate();
    driver->RunUntilIdle();
    EXPECT_EQ(OpenMenu(), nullptr);
    UserRecord gone;
    EXPECT_FALSE(UserDB::GetInstance().GetUser("13700001000", gone));
}

TEST_F(LoginFormTest, ErrorTextsFromTwoThreadsShowOneBox) {
    LoginForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    auto notify = [](const std::wstring& text) {
        EventBus::GetInstance().Notify(AppEvent::ErrorMessage, EventBus::PointerParam(&text));
    };
    std::thread first([&] { notify(L"第一条"); });
    std::thread second([&] { notify(L"第二条"); });
    first.join();
    second.join();
    driver->RunUntilIdle();
    ASSERT_EQ(OpenBoxes().size(), 1u);
    const auto [text, title] = TakeBox();
    EXPECT_TRUE(text == L"第一条" || text == L"第二条");
    EXPECT_EQ(title, L"提示");
    notify(L"第三条");
    driver->RunUntilIdle();
    EXPECT_EQ(TakeBox().first, L"第三条");

    form->DestroyWindow();
    driver->RunUntilIdle();
    notify(L"nobody listens");
    driver->RunUntilIdle();
    EXPECT_TRUE(OpenBoxes().empty());
}

TEST_F(LoginFormTest, OnlyTheFirstWindowsCloseRequestEndsTheProgram) {
    LoginForm* added = Open(1);
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(driver->Click(added, L"closebtn"));
    EXPECT_EQ(Login(), nullptr);
    EXPECT_TRUE(nbase::TaskThreads::Post(kThreadUI, [] {}));  // the loop goes on

    LoginForm* first = Open(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(driver->Click(first, L"closebtn"));
    EXPECT_EQ(Login(), nullptr);
    EXPECT_FALSE(nbase::TaskThreads::Post(kThreadUI, [] {}));  // told to end
}

}  // namespace
