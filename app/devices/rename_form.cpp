#include "devices/rename_form.h"

#include "base/text_convert.h"
#include "core/model/event_bus.h"
#include "core/model/startup_tables.h"
#include "devices/device_request.h"
#include "devices/dialog_form.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/request_hold.h"

RenameForm::RenameForm() = default;

RenameForm::RenameForm(std::shared_ptr<PadInfo> pad) : pad_(std::move(pad)) {}

RenameForm::~RenameForm() = default;

std::wstring RenameForm::GetWindowClassName() const { return window_class::RenameForm; }

std::wstring RenameForm::RegistryId() const { return window_class::RenameForm; }

void RenameForm::SetUpControls() {
    AttachCaptionButtons();
    edit_rename_ = dynamic_cast<ui::RichEdit*>(FindControl(L"edit_rename"));
    auto* title = dynamic_cast<ui::Label*>(FindControl(L"lable_title"));
    auto* ok = dynamic_cast<ui::Button*>(FindControl(L"btn_ok"));
    if (!edit_rename_ || !title || !ok) return;
    title->SetText(pad_ ? L"重命名" : L"批量重命名");
    SetWindowText(title->GetText());
    if (pad_) edit_rename_->SetText(Utf8ToWide(pad_->instanceName));
    ok_ = ok;
    ok->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
        OnOk();
        return true;
    }));
}

void RenameForm::OnOk() {
    const std::string name = WideToUtf8(edit_rename_->GetText());
    const wchar_t* refusal = name.empty()                  ? L"请输入设备名称"
                             : name.size() > kMaxNameBytes ? L"设备名长度不能超过20字节！"
                                                           : nullptr;
    if (refusal) {
        OpenMsgBox(GetHWND(), nullptr, refusal, L"提示", L"STRING_OK", true, L"", false);
        return;
    }
    if (pad_) {
        RequestUpdate(name);
    } else {
        RequestRename(name);
    }
}

void RenameForm::RequestUpdate(const std::string& name) {
    Json::Value body(Json::objectValue);
    body["id"] = Json::Int64(pad_->id);
    body["instanceName"] = name;
    Send("/app/instance/update", body);
}

void RenameForm::RequestRename(const std::string& name) {
    Json::Value body(Json::objectValue);
    body["instanceIds"] = IdArray(TickedPhoneIds(false), true);
    body["newName"] = name;
    Send("/app/instance/rename", body);
}

void RenameForm::Send(const char* path, const Json::Value& body) {
    // Inactive until the answer: a second click renames nothing twice.
    auto release = HoldUntilAnswer(ok_);
    RequestFor(
        *this, path, "POST", CompactJson(body),
        [this, release](const Json::Value&) {
            release();
            OnRenamed();
        },
        release);
}

void RenameForm::OnRenamed() {
    EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0);
    Close();
}

void ShowRenameForm(std::shared_ptr<PadInfo> pad) {
    auto* manager = nim_comp::WindowsManager::GetInstance();
    if (auto* open = manager->GetWindow(window_class::RenameForm, window_class::RenameForm)) {
        open->ActivateWindow();
        return;
    }
    ShowDialogForm(new RenameForm(std::move(pad)), nullptr);
}

void ShowBatchRenameForm(ui::HWND owner) { ShowDialogForm(new RenameForm(), owner); }
