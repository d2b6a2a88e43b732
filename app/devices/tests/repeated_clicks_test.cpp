#include <functional>

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "devices/auth_form.h"
#include "devices/group_form.h"
#include "devices/rename_form.h"
#include "devices/tests/devices_test_env.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"
#include "ui_ext/tests/click_burst.h"

namespace {

using devices_test::DevicesTest;

// Three quick clicks on a button that sends a request send it once: the button is inactive
// until the answer, and a click on a dialog that is closing goes nowhere.
class RepeatedClicksTest : public DevicesTest {
protected:
    template <class Form>
    static Form* Registered(const wchar_t* name) {
        return dynamic_cast<Form*>(nim_comp::WindowsManager::GetInstance()->GetWindow(name, name));
    }
    void Type(ui::Window* form, const wchar_t* name, const std::wstring& text) {
        if (auto* edit = dynamic_cast<ui::RichEdit*>(driver->Find(form, name))) edit->SetText(text);
    }
    // The window and control a case's clicks land on, once its dialog is ready.
    struct Target {
        ui::Window* window = nullptr;
        ui::Control* control = nullptr;
    };
};

TEST_F(RepeatedClicksTest, ATripleClickSendsOneRequest) {
    Tick({"CPH-DEV-0001"});
    const struct Case {
        const char* name;
        const char* path;
        std::function<Target()> open;
    } cases[] = {
        {"新建分组", "/app/group/add",
         [this] {
             ShowGroupCreateForm(nullptr);
             driver->RunUntilIdle();
             auto* form = Registered<GroupForm>(window_class::GroupForm);
             Type(form, L"edit_rename", L"三击");
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
        {"修改分组名称", "/app/group/update",
         [this] {
             ShowGroupRenameForm(nullptr, UserData::GetInstance().groups.at(102));
             driver->RunUntilIdle();
             auto* form = Registered<GroupForm>(window_class::GroupForm);
             Type(form, L"edit_rename", L"三击改名");
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
        {"重命名", "/app/instance/update",
         [this] {
             ShowRenameForm(Pad("CPH-DEV-0001"));
             driver->RunUntilIdle();
             auto* form = Registered<RenameForm>(window_class::RenameForm);
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
        {"批量重命名", "/app/instance/rename",
         [this] {
             ShowBatchRenameForm(nullptr);
             driver->RunUntilIdle();
             auto* form = Registered<RenameForm>(window_class::RenameForm);
             Type(form, L"edit_rename", L"批量");
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
        {"授权 (the question's 确定)", "/app/authorize",
         [this] {
             ShowAuthForm(nullptr, 0);
             driver->RunUntilIdle();
             auto* form = Registered<AuthForm>(window_class::AuthForm);
             if (!driver->IsSelected(form, L"chk_auth_agreement")) driver->Click(form, L"chk_auth_agreement");
             Type(form, L"rich_auth_account", L"13900139000");
             Type(form, L"rich_auth_time", L"5");
             Type(form, L"rich_auth_code", L"000000");
             driver->Click(form, L"btn_auth_save");
             std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
             if (boxes.size() != 1) return Target{};
             return Target{boxes[0], boxes[0]->GetYesButton()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Target target = c.open();
        ASSERT_NE(target.control, nullptr);
        const std::size_t before = Sent(c.path);
        const std::vector<ui::Window*> hit = ui_ext_test::ClickBurst(*driver, target.window, target.control, 3);
        ASSERT_EQ(hit.size(), 3u);
        DrainNet();
        DrainNet();
        EXPECT_EQ(Sent(c.path), before + 1);
        // Whatever the answer, nothing is left to click twice: close what is still open.
        while (!OpenBoxes().empty()) TakeBox();
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        driver->RunUntilIdle();
    }
}

}  // namespace
