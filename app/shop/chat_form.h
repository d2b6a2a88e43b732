#pragma once

#include <string>

#include "browser/cef_control.h"
#include "ui/comp/shadow_wnd_base.h"

// "客服": the chat vendor's visitor page with a signed address that names the visitor and,
// once signed in, the user's phones. The page is loaded once per window; one window at a
// time, openable before and after sign-in.
class ChatForm : public nim_comp::ShadowWndBase {
public:
    static constexpr int kIconResource = 108;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"chat_form.xml"; }
    ui::Control* CreateControl(const std::wstring& name) override;
    void InitWindow() override;

    // The address of this visit (config.ini CHAT_URL and CHAT_KEY); empty when no chat page
    // is set. The address carries the signature and is never logged.
    std::string LoadChatPage();
};

// The chat buttons: brings the open window to the front, or opens a new one without a
// parent, centred on the screen.
ChatForm* ShowChatForm();
