#include <gtest/gtest.h>

#include "account/tests/signin_test_env.h"
#include "core/model/event_bus.h"

namespace {

using namespace signin_test;
using devservice::Failure;

class SignInRequestsTest : public SignInTest {
protected:
    // Replaces the field's text as a user who selects it all and types would.
    void Retype(LoginForm* form, const wchar_t* name, const std::wstring& text) {
        dynamic_cast<ui::RichEdit*>(form->FindControl(name))->SetText(L"");
        ASSERT_TRUE(driver->Type(form, name, text));
    }
    void ShowPage(LoginForm* form, const wchar_t* button) {
        if (driver->IsVisible(form, button)) {
            ASSERT_TRUE(driver->Click(form, button));
        }
    }
    // Fills the page's fields and clicks its sign-in button.
    void SignIn(LoginForm* form, int page, const std::wstring& number, const std::wstring& secret) {
        if (page == 0) {
            ShowPage(form, L"btn_code_type");
            if (!number.empty()) Retype(form, L"edit_phone", number);
            Retype(form, L"edit_code", secret);
            ASSERT_TRUE(driver->Click(form, L"btn_login"));
        } else {
            ShowPage(form, L"btn_password_type");
            Retype(form, L"edit_account", number);
            Retype(form, L"edit_password", secret);
            ASSERT_TRUE(driver->Click(form, L"btn_login_password"));
        }
        DrainNet();
    }
    void WaitForMain() { ASSERT_TRUE(driver->RunUntil([] { return Main() != nullptr; }, std::chrono::seconds(10))); }
};

TEST_F(SignInRequestsTest, ChecksComeBeforeAnyRequest) {
    ConfigManager::GetInstance().LockAccount(L"13900139000");  // as another running copy would
    struct Case {
        int page;
        const wchar_t* number;
        const wchar_t* secret;
        const wchar_t* content;
        const wchar_t* title;
    } cases[] = {
        {0, L"1380013800", L"246810", L"请输入正确的手机号", L"提示"},
        {0, L"13800138000", L"24681", L"请输入正确的验证码", L"提示"},
        {0, L"13900139000", L"246810", L"该账号已经在本机登录！", L"系统提示"},
        {1, L"1380013800", L"Skylet2024", L"请输入正确的手机号", L"提示"},
        {1, L"13800138000", L"Skyle", L"请输入正确的密码", L"提示"},
        {1, L"13900139000", L"Switch2024", L"该账号已经在本机登录！", L"系统提示"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.content) + " page " + std::to_string(c.page));
        LoginForm* form = Open(0);
        ASSERT_NE(form, nullptr);
        SignIn(form, c.page, c.number, c.secret);
        EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(c.content), std::wstring(c.title)));
        EXPECT_EQ(Login(), form);
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
    EXPECT_EQ(Sent("/app/mobileLogin") + Sent("/app/account/login"), 0u);
    ConfigManager::GetInstance().ReleaseAccount();
}

TEST_F(SignInRequestsTest, PasswordSignInSendsStringsAndRemembersOnlyWhenTicked) {
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        service.ClearRequests();
        Settings(kDemo, {}, {{"check_password", remember}});
        LoginForm* form = Open(0);
        ASSERT_NE(form, nullptr);
        SignIn(form, 1, L"13800138000", L"Skylet2024");
        WaitForMain();
        ASSERT_EQ(service.requests_to("/api/app/account/login").size(), 1u);
        EXPECT_EQ(service.requests_to("/api/app/account/login")[0].body,
                  R"({"password":"Skylet2024","phoneNumber":"13800138000"})");
        EXPECT_EQ(Login(), nullptr);
        EXPECT_FALSE(Main()->no_password_flag());

        UserRecord row;
        ASSERT_TRUE(UserDB::GetInstance().GetUser(kDemo, row));
        EXPECT_EQ(row.password, remember ? kDemoPassword : "");
        EXPECT_EQ(row.md5pwd, "d124b4c41490d2e6124291d6864792f0");
        EXPECT_EQ(row.nickName, "演示账号");
        const UserRecord current = ConfigManager::GetInstance().GetUserRecord();
        EXPECT_EQ(current.id, 10001);
        EXPECT_TRUE(service.accounts().AccountOfToken(current.token));
        EXPECT_EQ(StorageManager::GetInstance().GetString("token", ""), current.token);
        EXPECT_EQ(StorageManager::GetInstance().GetString("phone_number", ""), kDemo);
        EXPECT_FALSE(ConfigManager::GetInstance().IsAccountFree(L"13800138000"));  // this copy holds it
        Main()->DestroyWindow();
        DrainNet();
        EXPECT_TRUE(ConfigManager::GetInstance().IsAccountFree(L"13800138000"));
    }
}

TEST_F(SignInRequestsTest, CodeSignInKeepsTheRememberedPasswordAndFlagsANewAccount) {
    Remember(kDemo, 3600, kDemoPassword);
    LoginForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    Retype(form, L"edit_phone", L"13800138000");
    ASSERT_TRUE(driver->Click(form, L"btn_code"));
    DrainNet();
    SignIn(form, 0, L"", L"246810");
    WaitForMain();
    EXPECT_EQ(service.requests_to("/api/app/mobileLogin")[0].body, R"({"code":"246810","mobile":"13800138000"})");
    EXPECT_FALSE(Main()->no_password_flag());
    UserRecord row;
    ASSERT_TRUE(UserDB::GetInstance().GetUser(kDemo, row));
    EXPECT_EQ(row.password, kDemoPassword);
    EXPECT_NE(row.loginDate, FormatLoginDate(static_cast<std::time_t>(kNow - 3600)));
    Main()->DestroyWindow();
    DrainNet();

    // A number the service has not seen becomes an account without a password.
    form = Open(0);
    ASSERT_NE(form, nullptr);
    Retype(form, L"edit_phone", L"13700137000");
    ASSERT_TRUE(driver->Click(form, L"btn_code"));
    DrainNet();
    ASSERT_EQ(service.accounts().SentCode("13700137000", "login"), "246810");
    SignIn(form, 0, L"", L"246810");
    WaitForMain();
    EXPECT_TRUE(Main()->no_password_flag());
}

TEST_F(SignInRequestsTest, AnAddedAccountAnnouncesTheSwitchInsteadOfOpeningAMainWindow) {
    int switched = 0;
    auto event = std::make_shared<Event>();
    event->owner = this;
    event->callback = [&](void*) { ++switched; };
    EventBus::GetInstance().Subscribe(AppEvent::AccountSwitched, event);
    MainForm* shown = ShowMainForm(false);
    ASSERT_NE(shown, nullptr);
    const OldMain before(shown);
    DrainNet();
    LoginForm* form = Open(1);
    ASSERT_NE(form, nullptr);
    SignIn(form, 1, L"13900139000", L"Switch2024");
    ASSERT_TRUE(driver->RunUntil([&] { return switched == 1; }));
    EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().id, 10002);
    // The main window rebuilds itself for the new account: never two at once.
    ASSERT_TRUE(driver->RunUntil([&] { return before.ReplacedBy(Main()); }));
    int mains = 0;
    for (ui::Window* w : ui::GetAllWindows()) mains += dynamic_cast<MainForm*>(w) && ui::IsWindow(w->GetHWND());
    EXPECT_EQ(mains, 1);
    EXPECT_EQ(Login(), nullptr);
    EventBus::GetInstance().Unsubscribe(AppEvent::AccountSwitched, this);
}

TEST_F(SignInRequestsTest, FailedRepliesCompleteNothing) {
    struct Case {
        const char* name;
        Failure failure;
        const wchar_t* box;  // empty: none
    } cases[] = {
        {"HTTP 500", Failure::HttpStatus(500), L"网络错误，请检查网络重试"},
        {"service code", Failure::ServiceCode(500, "账号已被冻结"), L"账号已被冻结"},
        {"not JSON", Failure::RawBody("<html>"), L""},
        {"expired", Failure::ServiceCode(401, "登录已过期，请重新登录"), L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.InjectFailure("/app/account/login", c.failure);
        LoginForm* form = Open(0);
        ASSERT_NE(form, nullptr);
        SignIn(form, 1, L"13800138000", L"Skylet2024");
        EXPECT_EQ(TakeBox().first, c.box);
        EXPECT_EQ(Login(), form);
        EXPECT_EQ(driver->Text(form, L"edit_account"), L"13800138000");
        EXPECT_EQ(Main(), nullptr);
        EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().id, 0);
        form->DestroyWindow();
        driver->RunUntilIdle();
    }
    UserRecord row;
    EXPECT_FALSE(UserDB::GetInstance().GetUser(kDemo, row));
}

TEST_F(SignInRequestsTest, AWindowClosedBeforeTheReplyStoresNothing) {
    service.InjectFailure("/app/account/login", Failure::Delay(500));
    LoginForm* form = Open(0);
    ASSERT_NE(form, nullptr);
    ShowPage(form, L"btn_password_type");
    Retype(form, L"edit_account", L"13800138000");
    Retype(form, L"edit_password", L"Skylet2024");
    ASSERT_TRUE(driver->Click(form, L"btn_login_password"));
    form->DestroyWindow();
    DrainNet();
    EXPECT_EQ(Sent("/app/account/login"), 1u);
    EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().id, 0);
    UserRecord row;
    EXPECT_FALSE(UserDB::GetInstance().GetUser(kDemo, row));
    EXPECT_EQ(Main(), nullptr);
}

}  // namespace
