#include <gtest/gtest.h>

#include <future>

#include "account/account_switch_form.h"
#include "account/info_form.h"
#include "account/tests/account_test_env.h"
#include "core/model/event_bus.h"
#include "core/store/user_settings.h"
#include "os/named_lock.h"
#include "ui/base/task_threads.h"
#include "ui/control/list_box.h"
#include "ui/core/window_impl_base.h"

namespace {

using namespace account_test;

// A stand-in phone window: only its class name matters to the account windows.
class PadWindow : public ui::Window {
public:
    std::wstring GetWindowClassName() const override { return L"PadForm"; }
    void OnFinalMessage(ui::HWND) override { closed = true; }
    bool closed = false;
};

class AccountSwitchFormTest : public AccountWindowTest {
protected:
    void SetUp() override {
        AccountWindowTest::SetUp();
        second = SignIn(kSecond, kSecondPassword);
        demo = SignIn(kDemo, kDemoPassword);
        ASSERT_NE(OpenMain(), nullptr);
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this](void*) { ++switched; };
        EventBus::GetInstance().Subscribe(AppEvent::AccountSwitched, event);
    }
    void TearDown() override {
        EventBus::GetInstance().Unsubscribe(AppEvent::AccountSwitched, this);
        AccountWindowTest::TearDown();
    }

    AccountSwitchForm* OpenSwitch() {
        EXPECT_TRUE(driver->Click(Main(), L"box_avatar"));
        InfoForm* info = Form<InfoForm>(L"InfoForm");
        EXPECT_NE(info, nullptr);
        if (!info) return nullptr;
        EXPECT_TRUE(driver->Click(info, L"btn_switch"));
        return Form<AccountSwitchForm>(L"AccountSwitchForm");
    }
    static ui::Control* Row(AccountSwitchForm* form, int index) {
        auto* list = dynamic_cast<ui::ListBox*>(form->FindControl(L"listbox_account_list"));
        return list->GetItemAt(static_cast<std::size_t>(index));
    }

    UserRecord second;
    UserRecord demo;
    std::atomic<int> switched{0};
};

TEST_F(AccountSwitchFormTest, ListsRecentAccountsWithTheCurrentOnePreselected) {
    AccountSwitchForm* form = OpenSwitch();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(Form<InfoForm>(L"InfoForm")->IsWindowEnabled());
    EXPECT_EQ(form->selected().id, 10001);
    struct Want {
        const wchar_t* nickname;
        const wchar_t* id;
        bool current;
        std::wstring avatar;
    } rows[] = {
        {L"演示账号", L"ID: 10001", true, Utf8ToWide(service.base_url() + "/static/avatar-demo.png")},
        {L"备用账号", L"ID: 10002", false, L"common/avatar.png"},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ui::Control* row = Row(form, i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(dynamic_cast<ui::Label*>(row->FindSubControl(L"label_nickname"))->GetText(), rows[i].nickname);
        EXPECT_EQ(dynamic_cast<ui::Label*>(row->FindSubControl(L"label_id"))->GetText(), rows[i].id);
        EXPECT_EQ(row->FindSubControl(L"control_flag")->IsVisible(), rows[i].current);
        EXPECT_EQ(row->FindSubControl(L"btn_account_delete")->IsVisible(), !rows[i].current);
        EXPECT_EQ(row->IsSelected(), rows[i].current);
        EXPECT_EQ(dynamic_cast<ui::HttpImage*>(row->FindSubControl(L"control_avatar"))->GetImageUrl(), rows[i].avatar);
    }
    EXPECT_EQ(Row(form, 2), nullptr);

    // The guards send nothing.
    ASSERT_TRUE(driver->Click(form, L"btn_switch"));
    EXPECT_EQ(TakeBox(), std::make_pair(std::wstring(L"当前已是该账号"), std::wstring(L"系统提示")));
    ASSERT_TRUE(driver->SelectItem(form, L"listbox_account_list", 1));
    EXPECT_EQ(form->selected().id, 10002);
    {
        os::NamedLock elsewhere;
        ASSERT_TRUE(elsewhere.Acquire(std::string(ConfigManager::kAccountLockPrefix) + "-" + kSecond));
        ASSERT_TRUE(driver->Click(form, L"btn_switch"));
        EXPECT_EQ(TakeBox().first, L"该账号已经在本机登录！");
    }
    DrainNet();
    EXPECT_EQ(Sent("/app/third/quick/login"), 0u);
}

TEST_F(AccountSwitchFormTest, DeletingAsksAndRefillsTheList) {
    AccountSwitchForm* form = OpenSwitch();
    ASSERT_NE(form, nullptr);
    // The current account's row (the first) has no delete button.
    auto remove = [&] {
        ui::Control* button = Row(form, 1)->FindSubControl(L"btn_account_delete");
        ASSERT_TRUE(button->IsVisible());
        button->Activate();
        driver->RunUntilIdle();
    };
    for (bool close : {false, true}) {
        remove();
        std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->GetContent()->GetText(), L"是否确认删除此账号？");
        EXPECT_EQ(boxes[0]->GetYesButton()->GetText(), L"确定");
        EXPECT_EQ(boxes[0]->GetNoButton()->GetText(), L"取消");
        DeclineBox(close);
        EXPECT_NE(Row(form, 1), nullptr);
    }
    remove();
    TakeBox();
    EXPECT_EQ(Row(form, 1), nullptr);
    UserRecord row;
    EXPECT_FALSE(UserDB::GetInstance().GetUser(kSecond, row));
    EXPECT_EQ(form->selected().id, 10001);
}

TEST_F(AccountSwitchFormTest, QuickSignInSwitchesToAFreshMainWindow) {
    // A setting changed in this account's main window is kept in its own file, and the
    // next account starts from its own.
    ASSERT_TRUE(driver->SelectComboItem(Main(), L"combo_screen_view", 2));
    const std::filesystem::path demo_settings = StorageManager::GetInstance().GetFilePath();
    ASSERT_FALSE(demo_settings.empty());
    const OldMain old_main(Main());
    AccountSwitchForm* form = OpenSwitch();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->SelectItem(form, L"listbox_account_list", 1));

    // A refusal hides the overlay and keeps the selection.
    ASSERT_EQ(form->selected().id, 10002);
    service.InjectFailure("/app/third/quick/login",
                          devservice::Failure::ServiceCode(500, "登录信息已失效，请重新登录"));
    // The net thread is held until the overlay has been looked at: on a busy machine the
    // answer may otherwise be back before the click's own work is done.
    {
        struct Hold {
            std::promise<void> release;
            ~Hold() { release.set_value(); }  // also when a check below ends the test
        } hold;
        ASSERT_TRUE(nbase::TaskThreads::Post(kThreadNet, [held = hold.release.get_future().share()] { held.wait(); }));
        ASSERT_TRUE(driver->Click(form, L"btn_switch"));
        EXPECT_TRUE(OpenBoxes().empty());
        ASSERT_NE(form->GetLoadingBox(), nullptr);
        EXPECT_TRUE(form->GetLoadingBox()->IsVisible());
    }
    DrainNet();
    EXPECT_FALSE(form->GetLoadingBox()->IsVisible());
    EXPECT_EQ(TakeBox().first, L"登录信息已失效，请重新登录");
    EXPECT_EQ(form->selected().id, 10002);
    EXPECT_EQ(Form<AccountSwitchForm>(L"AccountSwitchForm"), form);

    ASSERT_TRUE(driver->Click(form, L"btn_switch"));
    DrainNet();
    EXPECT_EQ(Bodies("/app/third/quick/login").back(),
              R"({"password":")" + second.md5pwd + R"(","userId":10002,"uuid":")" + second.uuid + "\"}");
    ASSERT_TRUE(driver->RunUntil([&] { return old_main.ReplacedBy(Main()); }));
    driver->RunUntilIdle();
    EXPECT_EQ(switched.load(), 1);
    EXPECT_EQ(Form<InfoForm>(L"InfoForm"), nullptr);
    EXPECT_EQ(Form<AccountSwitchForm>(L"AccountSwitchForm"), nullptr);
    EXPECT_EQ(Login(), nullptr);
    EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().id, 10002);
    EXPECT_EQ(driver->Text(Main(), L"label_nickname"), L"备用账号");
    EXPECT_EQ(UserSettings::GetInstance().viewScale, 0);
    StorageManager demo_file;
    demo_file.SetFilePath(demo_settings);
    EXPECT_EQ(demo_file.Read().GetInt("view_scale", -1), 2);
}

TEST_F(AccountSwitchFormTest, AddingSignsInThroughTheSignInWindow) {
    // The current account's password is remembered and offered on its own sign-in window.
    UserRecord row;
    ASSERT_TRUE(UserDB::GetInstance().GetUser(kDemo, row));
    row.password = kDemoPassword;
    row.loginDate = FormatLoginDate(static_cast<std::time_t>(kNow - 60));
    ASSERT_TRUE(UserDB::GetInstance().SaveUser(row));
    StorageManager::GetInstance().SetBool("check_password", true);

    const OldMain old_main(Main());
    AccountSwitchForm* form = OpenSwitch();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver->Click(form, L"btn_add"));
    LoginForm* login = Login();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->mode(), 1);
    EXPECT_FALSE(form->IsWindowEnabled());
    // Another account is added here: nothing of the current one is filled in.
    for (const wchar_t* field : {L"edit_phone", L"edit_account", L"edit_password"}) {
        EXPECT_EQ(driver->Text(login, field), L"") << WideToUtf8(field);
    }

    // A refusal is shown once, over the sign-in window, and leaves every window below held.
    ASSERT_TRUE(driver->Click(login, L"btn_password_type"));
    SetText(login, L"edit_account", Utf8ToWide(kSecond));
    SetText(login, L"edit_password", L"Wrong2024");
    ASSERT_TRUE(driver->Click(login, L"btn_login_password"));
    DrainNet();
    std::vector<nim_comp::MsgBox*> boxes = OpenBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetParentHWND(), login->GetHWND());
    EXPECT_EQ(TakeBox().first, L"账号或密码错误");
    EXPECT_EQ(Login(), login);
    EXPECT_FALSE(form->IsWindowEnabled());
    EXPECT_FALSE(Form<InfoForm>(L"InfoForm")->IsWindowEnabled());
    EXPECT_FALSE(Main()->IsWindowEnabled());

    SetText(login, L"edit_password", Utf8ToWide(kSecondPassword));
    ASSERT_TRUE(driver->Click(login, L"btn_login_password"));
    DrainNet();
    ASSERT_TRUE(driver->RunUntil([&] { return old_main.ReplacedBy(Main()) && Login() == nullptr; }));
    driver->RunUntilIdle();
    EXPECT_EQ(switched.load(), 1);
    int mains = 0;
    for (ui::Window* w : ui::GetAllWindows()) mains += dynamic_cast<MainForm*>(w) && !w->IsDestroyed() ? 1 : 0;
    EXPECT_EQ(mains, 1);
    EXPECT_EQ(ConfigManager::GetInstance().GetUserRecord().id, 10002);
}

TEST_F(AccountSwitchFormTest, SwitchingClosesThePhoneWindowsEvenWhenCancelled) {
    auto pad = std::make_unique<PadWindow>();
    ASSERT_NE(pad->Create(nullptr, L"云手机1", ui::WS_CAPTION, 0, false), nullptr);
    pad->ShowWindow(true, false);
    AccountSwitchForm* form = OpenSwitch();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(pad->closed);
    ASSERT_TRUE(driver->Click(form, L"btn_cancel"));
    EXPECT_EQ(Form<AccountSwitchForm>(L"AccountSwitchForm"), nullptr);
    EXPECT_TRUE(Form<InfoForm>(L"InfoForm")->IsWindowEnabled());
}

}  // namespace
