#include <gtest/gtest.h>

#include <memory>

#include "account/login_form.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"

namespace {

// The program's own skin, from the resource folder, with a driver on this thread.
class LoginFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::GlobalManager::Instance().Startup(L"" SKYLET_RES_DIR, {}, L"themes\\default", L"lang\\zh_CN"));
        driver = std::make_unique<ui::TestDriver>();
    }
    void TearDown() override {
        driver.reset();
        ui::GlobalManager::Instance().Shutdown();
    }

    LoginForm* Open(int mode, std::string mobile) {
        auto* form = new LoginForm(mode, std::move(mobile));
        if (!form->RegisterAndCreate(nullptr, L"LoginForm", ui::WS_CAPTION | ui::WS_SYSMENU, 0)) {
            delete form;
            return nullptr;
        }
        form->ShowWindow();
        driver->RunUntilIdle();
        return form;
    }

    std::unique_ptr<ui::TestDriver> driver;
};

TEST_F(LoginFormTest, ShowsItsTitleAndTheMobileNumber) {
    LoginForm* form = Open(0, "13800000000");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(driver->FindWindow(L"LoginForm"), form);
    EXPECT_EQ(form->GetWindowClassName(), L"LoginForm");
    EXPECT_EQ(driver->Text(form, L"title"), L"登录");
    EXPECT_EQ(form->GetWindowText(), L"登录");
    EXPECT_EQ(driver->Text(form, L"mobile"), L"13800000000");
    EXPECT_EQ(form->mode(), 0);
}

TEST_F(LoginFormTest, ClosingItEndsTheProgramLoop) {
    LoginForm* form = Open(0, "");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(nbase::TaskThreads::Post(0, [] {}));
    ASSERT_TRUE(driver->Click(form, L"closebtn"));
    driver->RunUntilIdle();
    EXPECT_EQ(nim_comp::WindowsManager::GetInstance()->GetWindow(L"LoginForm", L"LoginForm"), nullptr);
    // The UI loop takes no more work: it has been told to end.
    EXPECT_FALSE(nbase::TaskThreads::Post(0, [] {}));
}

}  // namespace
