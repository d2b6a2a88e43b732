#include "devices/group_form.h"

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/model/startup_tables.h"
#include "core/threads/thread_id.h"
#include "devices/device_request.h"
#include "devices/dialog_form.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"
#include "ui/base/task_threads.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/request_hold.h"

namespace {

std::shared_ptr<GroupInfo> NewGroup() {
    auto group = std::make_shared<GroupInfo>();
    group->id = -1;
    return group;
}

// The service's acceptance is announced whether the dialog is still there or not; the
// dialog hears of the answer only while it lives.
void SendGroupRequest(const nbase::SupportWeakCallback& dialog, const char* path, const Json::Value& body,
                      std::function<void()> accepted, std::function<void()> refused) {
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + path,
        [accepted = dialog.ToWeakCallback(std::move(accepted))](const Json::Value&) {
            EventBus::GetInstance().Notify(AppEvent::GroupsChanged, 0);
            nbase::TaskThreads::Post(kThreadUI, accepted);
        },
        "POST", CompactJson(body), kThreadNet,
        [refused = dialog.ToWeakCallback(std::move(refused))](bool success) {
            if (!success) nbase::TaskThreads::Post(kThreadUI, refused);
        });
}

}  // namespace

GroupForm::GroupForm() : group_(NewGroup()) {}

GroupForm::GroupForm(std::shared_ptr<GroupInfo> group) : group_(group ? std::move(group) : NewGroup()) {}

GroupForm::~GroupForm() = default;

std::wstring GroupForm::GetWindowClassName() const { return window_class::GroupForm; }

std::wstring GroupForm::RegistryId() const { return window_class::GroupForm; }

void GroupForm::SetUpControls() {
    AttachCaptionButtons();
    edit_rename_ = dynamic_cast<ui::RichEdit*>(FindControl(L"edit_rename"));
    auto* title = dynamic_cast<ui::Label*>(FindControl(L"label_window_title"));
    auto* ok = dynamic_cast<ui::Button*>(FindControl(L"btn_ok"));
    if (!edit_rename_ || !title || !ok) return;
    title->SetText(group_->id < 0 ? L"新建分组" : L"修改分组名称");
    SetWindowText(title->GetText());
    ok_ = ok;
    ok->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnOk();
        return true;
    }));
}

void GroupForm::OnOk() {
    const std::string name = WideToUtf8(edit_rename_->GetText());
    if (name.empty()) {
        OpenMsgBox(GetHWND(), nullptr, L"请输入分组名称", L"提示", L"STRING_OK", true, L"", false);
        return;
    }
    if (group_->id < 0) {
        RequestAdd(name);
    } else {
        RequestUpdate(name);
    }
}

void GroupForm::Send(const char* path, const Json::Value& body) {
    // Inactive until the answer: a second click creates no second group. The dialog closes
    // once the service took the name and stays, with the name, when it refused it.
    auto release = HoldUntilAnswer(ok_);
    SendGroupRequest(
        *this, path, body, [this] { Close(); }, std::move(release));
}

void GroupForm::RequestAdd(const std::string& name) {
    Json::Value body(Json::objectValue);
    body["groupName"] = name;
    Send("/app/group/add", body);
}

void GroupForm::RequestUpdate(const std::string& name) {
    Json::Value body(Json::objectValue);
    body["id"] = Json::Int64(group_->id);
    body["groupName"] = name;
    Send("/app/group/update", body);
}

void ShowGroupCreateForm(ui::HWND owner) { ShowDialogForm(new GroupForm(), owner); }

void ShowGroupRenameForm(ui::HWND owner, std::shared_ptr<GroupInfo> group) {
    ShowDialogForm(new GroupForm(std::move(group)), owner);
}
