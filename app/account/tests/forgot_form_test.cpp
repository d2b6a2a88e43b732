#include <gtest/gtest.h>

#include "account/forgot_form.h"
#include "account/tests/account_test_env.h"

namespace {

using namespace account_test;

class ForgotFormTest : public AccountWindowTest {
protected:
    // The sign-in window on its password page, and the reset window opened from it.
    std::pair<LoginForm*, ForgotForm*> OpenFromSignIn() {
        LoginForm* login = Open(0, kDemo);
        EXPECT_NE(login, nullptr);
        if (!login) return {};
        EXPECT_TRUE(driver->Click(login, L"btn_password_type"));
        EXPECT_TRUE(driver->Click(login, L"btn_password_forgot"));
        return {login, Form<ForgotForm>(L"ForgotForm")};
    }
};

TEST_F(ForgotFormTest, ChecksItsFieldsInOrderAndSendsTheCodeForAnyNumber) {
    auto [login, forgot] = OpenFromSignIn();
    ASSERT_NE(forgot, nullptr);
    EXPECT_FALSE(login->IsWindowEnabled());
    EXPECT_EQ(driver->Text(forgot, L"btn_sms_code"), L"获取验证码");

    ASSERT_TRUE(driver->Click(forgot, L"btn_sms_code"));
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"请输入您的手机号"), std::wstring(L"系统提示")));
    EXPECT_TRUE(driver->IsEnabled(forgot, L"btn_sms_code"));

    struct Case {
        const wchar_t* number;
        const wchar_t* password;
        const wchar_t* code;
        const wchar_t* box;
    } cases[] = {
        {L"", L"", L"", L"请输入您的账号"},          {L"", L"abc123", L"246810", L"请输入您的账号"},
        {L"1", L"", L"", L"请输入您的密码"},         {L"1", L"", L"246810", L"请输入您的密码"},
        {L"1", L"abc123", L"", L"请输入手机验证码"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(std::wstring(c.number) + L"/" + c.password + L"/" + c.code));
        SetText(forgot, L"rich_account", c.number);
        SetText(forgot, L"rich_new_password", c.password);
        SetText(forgot, L"rich_sms_code", c.code);
        ASSERT_TRUE(driver->Click(forgot, L"btn_save_password"));
        EXPECT_EQ(TakeBox().first, c.box);
    }
    DrainNet();
    EXPECT_EQ(Sent("/app/sendCode") + Sent("/app/reset/password"), 0u);

    // A one-digit number goes out; the service's refusal shows over the sign-in window.
    SetText(forgot, L"rich_account", L"1");
    ASSERT_TRUE(driver->Click(forgot, L"btn_sms_code"));
    EXPECT_EQ(driver->Text(forgot, L"btn_sms_code"), L"重新发送(60s)");
    EXPECT_FALSE(driver->IsEnabled(forgot, L"btn_sms_code"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/sendCode"), std::vector<std::string>{R"({"businessType":"passwordLogin","mobile":"1"})"});
    EXPECT_EQ(TakeBox().first, L"手机号格式错误");
    EXPECT_FALSE(login->IsWindowEnabled());  // the box over it closed; the reset window still holds it
    driver->Advance(std::chrono::seconds(1));
    ASSERT_TRUE(driver->RunUntil([&] { return driver->Text(forgot, L"btn_sms_code") == L"重新发送(59s)"; }));

    // Closing during the countdown stops it; a new window starts afresh.
    ASSERT_TRUE(driver->Click(forgot, L"closebtn"));
    EXPECT_EQ(Form<ForgotForm>(L"ForgotForm"), nullptr);
    EXPECT_TRUE(login->IsWindowEnabled());
    driver->Advance(std::chrono::seconds(2));
    ASSERT_TRUE(driver->Click(login, L"btn_password_forgot"));
    forgot = Form<ForgotForm>(L"ForgotForm");
    ASSERT_NE(forgot, nullptr);
    driver->Advance(std::chrono::seconds(2));
    driver->RunUntilIdle();
    EXPECT_EQ(driver->Text(forgot, L"btn_sms_code"), L"获取验证码");
    EXPECT_TRUE(driver->IsEnabled(forgot, L"btn_sms_code"));
    ASSERT_TRUE(driver->Click(forgot, L"btn_cancel"));
    EXPECT_EQ(Form<ForgotForm>(L"ForgotForm"), nullptr);
}

TEST_F(ForgotFormTest, AFailureKeepsTheWindowAndASuccessClosesItSilently) {
    auto [login, forgot] = OpenFromSignIn();
    ASSERT_NE(forgot, nullptr);
    SetText(forgot, L"rich_account", L"13800138000");
    SetText(forgot, L"rich_new_password", L"NewPass99");
    SetText(forgot, L"rich_sms_code", L"246810");
    ASSERT_TRUE(driver->Click(forgot, L"btn_save_password"));  // no code was asked for
    DrainNet();
    EXPECT_EQ(TakeBox().first, L"验证码错误或已过期");
    ASSERT_EQ(Form<ForgotForm>(L"ForgotForm"), forgot);
    EXPECT_FALSE(login->IsWindowEnabled());
    EXPECT_EQ(driver->Text(forgot, L"rich_new_password"), L"NewPass99");

    ASSERT_TRUE(driver->Click(forgot, L"btn_sms_code"));
    DrainNet();
    ASSERT_TRUE(driver->Click(forgot, L"btn_save_password"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/reset/password").back(),
              R"({"code":"246810","password":"NewPass99","phoneNumber":"13800138000"})");
    EXPECT_EQ(Form<ForgotForm>(L"ForgotForm"), nullptr);
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_TRUE(login->IsWindowEnabled());
    EXPECT_EQ(driver->Text(login, L"edit_account"), L"13800138000");
    EXPECT_EQ(driver->Text(login, L"edit_password"), L"");
    EXPECT_EQ(Main(), nullptr);
    EXPECT_EQ(service.accounts()
                  .Handle("/app/account/login", "POST", "", R"({"phoneNumber":"13800138000","password":"NewPass99"})")
                  ->code,
              200);
}

}  // namespace
