#include "shop/chat_form.h"

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/startup_tables.h"
#include "shop/chat_address.h"
#include "shop/promo_window.h"
#include "ui/comp/windows_manager.h"

std::wstring ChatForm::GetWindowClassName() const { return window_class::ChatForm; }

std::wstring ChatForm::RegistryId() const { return window_class::ChatForm; }

ui::Control* ChatForm::CreateControl(const std::wstring& name) {
    return name == L"CefControl" ? new nim_comp::CefControl() : nullptr;
}

void ChatForm::InitWindow() {
    AttachCaptionButtons();
    SetIcon(kIconResource);
    SetWindowText(L"Skylet云手机");
    const std::string address = LoadChatPage();
    auto* cef = dynamic_cast<nim_comp::CefControl*>(FindControl(L"cef_control"));
    if (cef && !address.empty()) cef->LoadUrl(Utf8ToWide(address));
}

std::string ChatForm::LoadChatPage() {
    const ConfigManager& config = ConfigManager::GetInstance();
    const std::string page = config.GetChatUrl();
    if (page.empty()) return {};
    return BuildChatAddress(page, config.GetChatKey(), CurrentChatVisitor(), NewChatVisitStamp());
}

ChatForm* ShowChatForm() {
    if (auto* open = dynamic_cast<ChatForm*>(
            nim_comp::WindowsManager::GetInstance()->GetWindow(window_class::ChatForm, window_class::ChatForm))) {
        open->ActivateWindow();
        return open;
    }
    auto* form = new ChatForm();
    if (!form->RegisterAndCreate(nullptr, window_class::ChatForm, kPromoWindowStyle, 0)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow(true, true);
    return form;
}
