#include <functional>

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "devices/auth_form.h"
#include "devices/group_form.h"
#include "devices/one_key_new_pad_form.h"
#include "devices/rename_form.h"
#include "devices/tests/devices_test_env.h"
#include "devices/tests/window_double.h"
#include "ui/control/list_box.h"
#include "ui/control/richedit.h"
#include "ui_ext/tests/click_burst.h"
#include "ui_ext/tests/open_boxes.h"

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
    using Target = ui_ext_test::ClickTarget;
    void AnswerBoxes() { ui_ext_test::AnswerOpenMsgBoxes(*driver); }
    // The authorization dialog filled in, its question asked.
    AuthForm* AskAuthorization() {
        ShowAuthForm(nullptr, 0);
        driver->RunUntilIdle();
        auto* form = Registered<AuthForm>(window_class::AuthForm);
        if (!form) return nullptr;
        if (!driver->IsSelected(form, L"chk_auth_agreement")) driver->Click(form, L"chk_auth_agreement");
        Type(form, L"rich_auth_account", L"13900139000");
        Type(form, L"rich_auth_time", L"5");
        Type(form, L"rich_auth_code", L"000000");
        driver->Click(form, L"btn_auth_save");
        return form;
    }
    std::function<std::size_t()> SentTo(const char* path) {
        return [this, path] { return Sent(path); };
    }
};

TEST_F(RepeatedClicksTest, ATripleClickSendsOneRequest) {
    Tick({"CPH-DEV-0001"});
    devices_test::WindowDouble* main = nullptr;  // the new-phone dialog's main window
    const struct Case {
        const char* name;
        std::function<std::size_t()> sent;  // the requests the button makes so far
        std::function<Target()> open;
        std::size_t more = 1;  // the requests the clicks are to make: none where one is out
    } cases[] = {
        {"新建分组", SentTo("/app/group/add"),
         [this] {
             ShowGroupCreateForm(nullptr);
             driver->RunUntilIdle();
             auto* form = Registered<GroupForm>(window_class::GroupForm);
             Type(form, L"edit_rename", L"三击");
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
        {"修改分组名称", SentTo("/app/group/update"),
         [this] {
             ShowGroupRenameForm(nullptr, UserData::GetInstance().groups.at(102));
             driver->RunUntilIdle();
             auto* form = Registered<GroupForm>(window_class::GroupForm);
             Type(form, L"edit_rename", L"三击改名");
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
        {"重命名", SentTo("/app/instance/update"),
         [this] {
             ShowRenameForm(Pad("CPH-DEV-0001"));
             driver->RunUntilIdle();
             auto* form = Registered<RenameForm>(window_class::RenameForm);
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
        {"批量重命名", SentTo("/app/instance/rename"),
         [this] {
             ShowBatchRenameForm(nullptr);
             driver->RunUntilIdle();
             auto* form = Registered<RenameForm>(window_class::RenameForm);
             Type(form, L"edit_rename", L"批量");
             return Target{form, driver->Find(form, L"btn_ok")};
         }},
        {"授权 (the question's 确定)", SentTo("/app/authorize"),
         [this] {
             if (!AskAuthorization()) return Target{};
             std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
             if (boxes.size() != 1) return Target{};
             return Target{boxes[0], boxes[0]->GetYesButton()};
         }},
        {"授权 (btn_auth_save while the authorization is out)", SentTo("/app/authorize"),
         [this] {
             AuthForm* form = AskAuthorization();
             if (!form || OpenBoxes().size() != 1) return Target{};
             // The answer comes after the clicks, however quick the machine.
             service.InjectFailure("/app/authorize", devservice::Failure::Delay(500));
             const std::size_t sent = Sent("/app/authorize");
             TakeBox();
             driver->RunUntil([&] { return Sent("/app/authorize") > sent; }, std::chrono::seconds(5));
             return Target{form, driver->Find(form, L"btn_auth_save")};
         },
         0},
        {"取消授权 (a row's btn_auth_cancel)", SentTo("/app/authorize/v2/manage"),
         [this] {
             // A grant to cancel, made as the other client would.
             HttpClient::GetInstance().Request(
                 service.api_base_url() + "/app/sendCode", {}, "POST",
                 std::string(R"({"mobile":")") + devices_test::kDemo + R"(","businessType":"authorize"})", kThreadNet);
             DrainNet();
             HttpClient::GetInstance().Request(
                 service.api_base_url() + "/app/authorize", {}, "POST",
                 std::string(R"({"ids":[50009],"accountNumber":")") + devices_test::kSecond + R"(","code":")" +
                     service.accounts().SentCode(devices_test::kDemo, "authorize").value_or("") + R"(","time":24})",
                 kThreadNet);
             DrainNet();
             ShowAuthForm(nullptr, 1);
             driver->RunUntilIdle();
             DrainNet();
             auto* form = Registered<AuthForm>(window_class::AuthForm);
             auto* list = form ? dynamic_cast<ui::ListBox*>(driver->Find(form, L"listbox_auth_list1")) : nullptr;
             if (!list || list->GetCount() == 0) return Target{};
             return Target{form, list->GetItemAt(0)->FindSubControl(L"btn_auth_cancel")};
         }},
        {"更换品牌型号 (the question's 确定)", [&main] { return main ? main->newPads.size() : 0; },
         [this, &main] {
             main = devices_test::WindowDouble::Open(L"MainDouble");
             if (!main) return Target{};
             ShowOneKeyNewPadForm(main->GetHWND());
             driver->RunUntilIdle();
             DrainNet();
             auto* form = Registered<oneKeyNewPadForm>(L"oneKeyNewPadForm");
             if (!form) return Target{};
             driver->Click(form, L"btn_ok");
             std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
             if (boxes.size() != 1) return Target{};
             return Target{boxes[0], boxes[0]->GetYesButton()};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Target target = c.open();
        EXPECT_NE(target.control, nullptr);
        if (!target.control) continue;
        const std::size_t before = c.sent();
        const std::vector<ui::Window*> hit = ui_ext_test::ClickBurst(*driver, target.window, target.control, 3);
        ASSERT_EQ(hit.size(), 3u);
        // A question the clicks opened again is answered, as the user goes on.
        AnswerBoxes();
        DrainNet();
        DrainNet();
        EXPECT_EQ(c.sent(), before + c.more);
        // Whatever the answer, nothing is left to click twice: close what is still open.
        AnswerBoxes();
        service.ClearFailures();
        main = nullptr;
        nim_comp::WindowsManager::GetInstance()->DestroyAllWindows();
        nim_comp::WindowsManager::GetInstance()->SetStopRegister(false);
        driver->RunUntilIdle();
    }
}

}  // namespace
