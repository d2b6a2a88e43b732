#include "settings/update_form.h"

#include "base/text_convert.h"
#include "core/startup_tables.h"
#include "ui/base/message_loop.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"

UpdateForm::UpdateForm(std::shared_ptr<VersionInfo> info, int mode)
    : info_(info ? std::move(info) : std::make_shared<VersionInfo>()), mode_(mode) {}

UpdateForm::~UpdateForm() = default;

std::wstring UpdateForm::GetWindowClassName() const { return window_class::UpdateForm; }

std::wstring UpdateForm::RegistryId() const { return window_class::UpdateForm; }

void UpdateForm::InitWindow() {
    if (auto* title = dynamic_cast<ui::Label*>(FindControl(L"title"))) SetWindowText(title->GetText());
    if (auto* version = dynamic_cast<ui::Label*>(FindControl(L"version"))) {
        version->SetText(L"新版本：" + Utf8ToWide(info_->version));
    }
    if (auto* content = dynamic_cast<ui::RichEdit*>(FindControl(L"content"))) content->SetText(Utf8ToWide(info_->content));
    AttachCaptionButtons();
}

void UpdateForm::OnFinalMessage(ui::HWND hwnd) {
    // Opened at start-up, the update window is the program's only window: closing it ends
    // the program.
    if (nbase::MessageLoop* loop = nbase::MessageLoop::Current()) loop->Quit();
    nim_comp::WindowEx::OnFinalMessage(hwnd);
}
