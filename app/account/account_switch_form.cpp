#include "account/account_switch_form.h"

#include <json/json.h>

#include "core/model/avatar_image.h"
#include "account/account_requests.h"
#include "account/login_form.h"
#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "core/store/user_db.h"
#include "ui/base/task_threads.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/core/window_builder.h"
#include "ui_ext/http_image.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr std::uint32_t kFormStyle = 0xCE0000;  // caption, system menu, sizing frame, minimise box
constexpr const wchar_t* kRowLayout = L"formDeck/account_switch_item.xml";

}  // namespace

AccountSwitchForm::~AccountSwitchForm() { InvalidateCrossThreadCallbacks(); }

std::wstring AccountSwitchForm::GetWindowClassName() const { return window_class::AccountSwitchForm; }

std::wstring AccountSwitchForm::RegistryId() const { return window_class::AccountSwitchForm; }

void AccountSwitchForm::SetUpControls() {
    list_ = dynamic_cast<ui::ListBox*>(FindControl(L"listbox_account_list"));
    if (!list_) return;  // not our skin
    AttachCaptionButtons();
    current_ = ConfigManager::GetInstance().GetUserRecord();
    auto click = [this](const wchar_t* name, std::function<void()> action) {
        if (ui::Control* control = FindControl(name)) {
            control->AttachClick(ToWeakCallback([action = std::move(action)](ui::EventArgs*) {
                action();
                return true;
            }));
        }
    };
    click(L"btn_add", [this] { OnAddAccount(); });
    click(L"btn_cancel", [this] { Close(); });
    click(L"btn_switch", [this] { OnSwitch(); });
    FillAccountList();
}

void AccountSwitchForm::FillAccountList() {
    const UserRecord current = ConfigManager::GetInstance().GetUserRecord();
    std::vector<UserRecord> rows;
    UserDB::GetInstance().GetRecentUsers(rows);
    list_->RemoveAll();
    for (const UserRecord& row : rows) {
        ui::WindowBuilder builder;
        auto* item = dynamic_cast<ui::OptionBox*>(builder.Create(kRowLayout));
        if (!item) continue;
        list_->Add(item);
        if (auto* avatar = dynamic_cast<ui::HttpImage*>(item->FindSubControl(L"control_avatar"))) {
            avatar->SetImageUrl(GetAvatarImage(row));
        }
        if (auto* nickname = dynamic_cast<ui::Label*>(item->FindSubControl(L"label_nickname"))) {
            nickname->SetText(Utf8ToWide(row.nickName));
        }
        if (auto* id = dynamic_cast<ui::Label*>(item->FindSubControl(L"label_id"))) {
            id->SetText(L"ID: " + std::to_wstring(row.id));
        }
        const bool is_current = row.id == current.id;
        if (ui::Control* flag = item->FindSubControl(L"control_flag")) flag->SetVisible(is_current);
        if (ui::Control* remove = item->FindSubControl(L"btn_account_delete")) {
            remove->SetVisible(!is_current);
            remove->AttachClick(ToWeakCallback([this, row](ui::EventArgs*) {
                ConfirmDelete(row);
                return true;
            }));
        }
        if (is_current) {
            selected_ = row;
            item->Selected(true, false);
        }
        item->AttachSelect(ToWeakCallback([this, row](ui::EventArgs*) {
            selected_ = row;
            return true;
        }));
    }
}

void AccountSwitchForm::ConfirmDelete(const UserRecord& row) {
    auto answered = ToWeakCallback([this, row](MsgBoxResult result) {
        if (result != MB_YES) return;
        UserDB::GetInstance().DeleteUser(row.phoneNumber);
        if (selected_.id == row.id) selected_ = UserRecord{};
        FillAccountList();
    });
    OpenMsgBox(GetHWND(), answered, L"是否确认删除此账号？", L"系统提示", L"确定", false, L"取消", false);
}

void AccountSwitchForm::OnAddAccount() {
    auto* login = new LoginForm(1, "");
    if (!login->RegisterAndCreate(GetHWND(), window_class::LoginForm, kFormStyle, 0, true)) {
        delete login;
        return;
    }
    login->CenterWindow();
    login->ShowModalFake(GetHWND());
}

void AccountSwitchForm::OnSwitch() {
    const UserRecord target = selected_;
    if (target.id <= 0) return;
    if (target.id == current_.id) return ShowBox(L"当前已是该账号");
    if (!ConfigManager::GetInstance().IsAccountFree(Utf8ToWide(target.phoneNumber))) {
        return ShowBox(L"该账号已经在本机登录！");
    }
    Json::Value body(Json::objectValue);
    body["userId"] = Json::Int64(target.id);
    body["uuid"] = target.uuid;
    body["password"] = target.md5pwd;
    ShowLoading(true);
    PostAccountRequest("/app/third/quick/login", CompactJson(body),
                       ToCrossThreadCallback([this](const Json::Value& reply) { OnQuickLoginResponse(reply); }), "POST",
                       ToCrossThreadCallback([this](bool ok) { OnSwitchDone(ok); }), target.phoneNumber);
}

void AccountSwitchForm::OnSwitchDone(bool ok) {
    // On success the window goes with the old main window.
    if (!ok) nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this] { ShowLoading(false); }));
}

void AccountSwitchForm::OnQuickLoginResponse(const Json::Value& reply) {
    // Touches no member: the account table, the settings and the current user have locks
    // of their own, and the main window's handler posts its work to the UI thread.
    UserRecord record;
    UserDB::GetInstance().GetUser(ReplyPhoneNumber(reply), record);
    ParseLoginData(record, reply);
    ConfigManager::GetInstance().SetCurrentUser(record);
    EventBus::GetInstance().Notify(AppEvent::AccountSwitched, 0);
}

void AccountSwitchForm::ShowBox(const std::wstring& text) {
    OpenMsgBox(GetHWND(), nullptr, text, L"系统提示", L"STRING_OK", true, L"", false);
}

AccountSwitchForm* ShowAccountSwitchForm(ui::HWND owner) {
    auto* form = new AccountSwitchForm;
    if (!form->RegisterAndCreate(owner, window_class::AccountSwitchForm, kFormStyle, 0, true)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowModalFake(owner);
    return form;
}
