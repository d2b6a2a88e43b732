#include <gtest/gtest.h>

#include "account/login_form.h"
#include "core/model/startup_tables.h"
#include "core/store/storage_manager.h"
#include "main/main_form.h"
#include "startup_forms.h"
#include "startup_test_env.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"

namespace {

using startup_test::OnUi;
using startup_test::Registered;
using startup_test::WaitOnUi;

// The sign-in window of the program as start-up opens it, against the service stand-in.
class SignInWindowTest : public startup_test::StartupTest {
protected:
    void StartProgram() {
        service.SetLatestVersionCode(89);  // no update: the sign-in window opens
        Start(ProgramStartupOptions());
    }
    static LoginForm* Login() { return dynamic_cast<LoginForm*>(Registered(window_class::LoginForm)); }
    // A click on the named control of the sign-in window, as the user's.
    static bool Click(const wchar_t* name) {
        return OnUi([name] {
            LoginForm* login = Login();
            ui::Control* control = login ? login->FindControl(name) : nullptr;
            return control != nullptr && control->Activate();
        });
    }
};

// The choices of the very first sign-in, made before any account's settings file exists,
// are kept: the next start signs in by itself and opens the main window.
TEST_F(SignInWindowTest, TheFirstSignInKeepsItsTicksAndTheNextStartSignsInByItself) {
    StartProgram();
    ASSERT_TRUE(WaitOnUi([] { return Login() != nullptr; }));
    ASSERT_EQ(StorageManager::GetInstance().GetFilePath(), std::filesystem::path()) << "not a first start";
    ASSERT_TRUE(Click(L"btn_password_type"));
    ASSERT_TRUE(Click(L"checkbox_auto"));
    ASSERT_TRUE(Click(L"checkbox_password"));
    OnUi([] {
        LoginForm* login = Login();
        EXPECT_EQ(dynamic_cast<ui::TabBox*>(login->FindControl(L"tabbox"))->GetCurSel(), 1);
        dynamic_cast<ui::RichEdit*>(login->FindControl(L"edit_account"))->SetText(L"13800138000");
        dynamic_cast<ui::RichEdit*>(login->FindControl(L"edit_password"))->SetText(L"Skylet2024");
        return 0;
    });
    ASSERT_TRUE(Click(L"btn_login_password"));
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::MainForm) != nullptr; }));
    ASSERT_TRUE(WaitOnUi([this] { return !service.requests_to("/api/app/group/list").empty(); }));
    Stop();

    // The program again, as a new process finds its stores.
    ResetServices();
    service.ClearRequests();
    StartProgram();
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::MainForm) != nullptr; }))
        << "the second start did not open the main window by itself";
    EXPECT_EQ(service.requests_to("/api/app/account/login").size(), 1u);
    EXPECT_TRUE(WaitOnUi([] { return Login() == nullptr; }));
}

// "客服咨询" on the sign-in window opens the customer-service chat.
TEST_F(SignInWindowTest, TheChatButtonOpensTheChatWindow) {
    StartProgram();
    ASSERT_TRUE(WaitOnUi([] { return Login() != nullptr; }));
    ASSERT_EQ(OnUi([] { return Registered(window_class::ChatForm) != nullptr; }), false);
    ASSERT_TRUE(Click(L"btn_chat"));
    ASSERT_TRUE(WaitOnUi([] { return Registered(window_class::ChatForm) != nullptr; }));
    EXPECT_TRUE(OnUi([] { return Registered(window_class::ChatForm)->IsWindowVisible(); }));
}

}  // namespace
