#include <gtest/gtest.h>

#include <memory>

#include "account/login_form.h"
#include "core/event_bus.h"
#include "ui/control/button.h"
#include "ui/control/richedit.h"
#include "ui/core/window.h"
#include "ui_ext/msgbox.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/resource/global_manager.h"
#include "ui/testing/test_driver.h"
#include "ui_ext/tests/res_form_test_env.h"

namespace {

class LoginFormTest : public ui_ext_test::ResSkinTest {
protected:
    LoginForm* Open(int mode, std::string mobile) {
        LoginForm* form = ui_ext_test::ShowNewForm(new LoginForm(mode, std::move(mobile)), L"LoginForm");
        driver->RunUntilIdle();
        return form;
    }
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

// The service client's error texts, as the event bus carries them.
void NotifyError(const std::wstring& text) {
    EventBus::GetInstance().Notify(AppEvent::ErrorMessage, EventBus::PointerParam(&text));
}

std::vector<nim_comp::MsgBox*> OpenBoxes() {
    std::vector<nim_comp::MsgBox*> boxes;
    for (ui::Window* w : ui::GetAllWindows()) {
        if (auto* box = dynamic_cast<nim_comp::MsgBox*>(w); box && ui::IsWindow(box->GetHWND())) boxes.push_back(box);
    }
    return boxes;
}

TEST_F(LoginFormTest, ShowsOneErrorBoxAtATimeOverItself) {
    LoginForm* form = Open(0, "");
    ASSERT_NE(form, nullptr);
    NotifyError(L"网络连接失败");
    NotifyError(L"dropped while the first box is open");
    driver->RunUntilIdle();
    std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"网络连接失败");
    EXPECT_EQ(boxes[0]->GetTitleLabel()->GetText(), L"提示");
    EXPECT_EQ(boxes[0]->GetYesButton()->GetText(), L"确定");
    EXPECT_FALSE(form->IsWindowEnabled());

    boxes[0]->GetYesButton()->Activate();
    driver->RunUntilIdle();
    EXPECT_TRUE(OpenBoxes().empty());
    EXPECT_TRUE(form->IsWindowEnabled());
    NotifyError(L"第二条");
    driver->RunUntilIdle();
    boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"第二条");
}

TEST_F(LoginFormTest, AClosedWindowTakesNoMoreTexts) {
    LoginForm* form = Open(0, "");
    ASSERT_NE(form, nullptr);
    form->DestroyWindow();
    driver->RunUntilIdle();
    NotifyError(L"nobody listens");
    driver->RunUntilIdle();
    EXPECT_TRUE(OpenBoxes().empty());
}

}  // namespace
