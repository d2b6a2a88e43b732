#include "shop/notice_form.h"

#include "base/text_convert.h"
#include "core/model/startup_tables.h"
#include "shop/promo_window.h"
#include "ui/comp/windows_manager.h"

NoticeForm::NoticeForm(std::string title, std::string content)
    : title_(std::move(title)), content_(std::move(content)) {}

std::wstring NoticeForm::GetWindowClassName() const { return window_class::NoticeForm; }

std::wstring NoticeForm::RegistryId() const { return window_class::NoticeForm; }

void NoticeForm::InitWindow() {
    AttachCaptionButtons();
    label_title_ = dynamic_cast<ui::Label*>(FindControl(L"label_title"));
    rich_content_ = dynamic_cast<ui::RichEdit*>(FindControl(L"rich_content"));
    SetNotice(title_, content_);
}

void NoticeForm::SetNotice(const std::string& title, const std::string& content) {
    title_ = title;
    content_ = content;
    if (label_title_) label_title_->SetText(Utf8ToWide(title));
    if (rich_content_) rich_content_->SetText(Utf8ToWide(content));
}

NoticeForm* ShowNoticeForm(ui::HWND owner, const std::string& title, const std::string& content) {
    if (auto* open = dynamic_cast<NoticeForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::NoticeForm, window_class::NoticeForm))) {
        open->SetNotice(title, content);
        open->ActivateWindow();
        return open;
    }
    auto* form = new NoticeForm(title, content);
    if (!form->RegisterAndCreate(owner, window_class::NoticeForm, kPromoWindowStyle, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow(true, true);
    return form;
}
