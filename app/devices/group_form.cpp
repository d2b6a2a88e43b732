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
#include "ui_ext/msgbox.h"

namespace {

std::shared_ptr<GroupInfo> NewGroup() {
    auto group = std::make_shared<GroupInfo>();
    group->id = -1;
    return group;
}

// The dialog is gone by the time the service answers: the reply holds nothing of it.
void SendGroupRequest(const char* path, const Json::Value& body) {
    HttpClient::GetInstance().Request(
        ConfigManager::GetInstance().GetServiceBaseUrl() + path,
        [](const Json::Value&) { EventBus::GetInstance().Notify(AppEvent::GroupsChanged, 0); }, "POST",
        CompactJson(body), kThreadNet);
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
    Close();
}

void GroupForm::RequestAdd(const std::string& name) {
    Json::Value body(Json::objectValue);
    body["groupName"] = name;
    SendGroupRequest("/app/group/add", body);
}

void GroupForm::RequestUpdate(const std::string& name) {
    Json::Value body(Json::objectValue);
    body["id"] = Json::Int64(group_->id);
    body["groupName"] = name;
    SendGroupRequest("/app/group/update", body);
}

void ShowGroupCreateForm(ui::HWND owner) { ShowDialogForm(new GroupForm(), owner); }

void ShowGroupRenameForm(ui::HWND owner, std::shared_ptr<GroupInfo> group) {
    ShowDialogForm(new GroupForm(std::move(group)), owner);
}
