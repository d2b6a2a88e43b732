#pragma once

#include <string>

#include "ui/comp/window_ex.h"
#include "ui/control/label.h"
#include "ui/control/richedit.h"

// A notice the service sends: a title and a text. One at a time: a new notice replaces the
// texts of the open window.
class NoticeForm : public nim_comp::WindowEx {
public:
    NoticeForm(std::string title, std::string content);

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"notice_form.xml"; }
    void InitWindow() override;

    // Shows the texts (UTF-8); the content as plain text.
    void SetNotice(const std::string& title, const std::string& content);

private:
    std::string title_;
    std::string content_;
    ui::Label* label_title_ = nullptr;
    ui::RichEdit* rich_content_ = nullptr;
};

// Updates the open notice window and brings it to the front, or opens a new one owned by
// `owner`, centred over it. The main window stays usable.
NoticeForm* ShowNoticeForm(ui::HWND owner, const std::string& title, const std::string& content);
