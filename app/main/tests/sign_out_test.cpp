#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/tests/signin_test_env.h"
#include "main/tests/main_window_fixture.h"
#include "core/store/storage_manager.h"
#include "core/model/user_data.h"
#include "pad/pad_control.h"
#include "pad/pad_form.h"
#include "pad/pad_window_opener.h"
#include "pad/video_view.h"
#include "ui_ext/client_controls.h"
#include "ui_ext/http_image.h"

namespace {

using namespace signin_test;

// The main window of the demo account against the stand-in, with its phones listed.
class SignOutTest : public main_test::MainWindowFixture {
protected:
    static std::vector<PadForm*> PadForms() {
        std::vector<PadForm*> forms;
        for (nim_comp::WindowEx* window :
             nim_comp::WindowsManager::GetInstance()->GetWindowsByClassName(PadForm::kClassName)) {
            if (auto* form = dynamic_cast<PadForm*>(window); form && !form->IsDestroyed()) forms.push_back(form);
        }
        return forms;
    }
};

// Every sign-out (the account window's, the expired sign-in's, the welfare box's) goes
// through Logout: the account's phone windows close with it, a window with a box open
// included, and their sessions end instead of playing on behind the sign-in window.
TEST_F(SignOutTest, SignOutClosesThePhoneWindowsAndEndsTheirSessions) {
    const struct {
        const char* what;
        bool clearToken;
        bool boxOpen;
    } cases[] = {{"account window", true, false}, {"welfare box", false, false}, {"box over the phone", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainForm* main = ShowMainForm(false);
        DrainNet();
        DrainNet();
        ASSERT_NE(main, nullptr);
        PadForm* form = OpenPadWindow(main->GetHWND(), "HW-DEV-0007");
        ASSERT_NE(form, nullptr);
        driver->RunUntilIdle();
        std::weak_ptr<PadControl> session = form->GetSession();
        ASSERT_FALSE(session.expired());
        if (c.boxOpen) {
            OpenMsgBox(form->GetHWND(), nullptr, L"问题", L"提示", L"STRING_OK", true, L"", false);
            driver->RunUntilIdle();
            ASSERT_FALSE(form->IsWindowEnabled());
        }

        auto* login = dynamic_cast<LoginForm*>(main->Logout(c.clearToken, kDemo));
        driver->RunUntilIdle();
        ASSERT_NE(login, nullptr);
        EXPECT_TRUE(PadForms().empty()) << "a phone window outlived the sign-out";
        EXPECT_TRUE(OpenBoxes().empty());
        EXPECT_EQ(Main(), nullptr);
        EXPECT_TRUE(UserData::GetInstance().sessions.empty());
        EXPECT_TRUE(driver->RunUntil([&] { return session.expired(); }, std::chrono::seconds(10)))
            << "the phone's session is still alive";
        EXPECT_FALSE(StorageManager::GetInstance().GetBool("check_auto", true));

        login->DestroyWindow();
        driver->RunUntilIdle();
        SignInDemoAccount();
        UserData::ResetInstanceForTesting();
    }
}

}  // namespace
