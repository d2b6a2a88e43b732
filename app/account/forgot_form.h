#pragma once

#include <cstdint>
#include <string>

#include "ui/comp/window_ex.h"
#include "ui/control/button.h"
#include "ui/control/richedit.h"
#include "ui_ext/resend_countdown.h"

namespace Json {
class Value;
}

// The password-reset window ("ForgotForm", class name and window id), modal over the
// sign-in window: a new password for a number, confirmed by an SMS code. A successful reset
// closes it silently; the user then signs in with the new password. The service's refusals
// reach the user through the sign-in window's error texts, so this window stays open with
// what was typed.
class ForgotForm : public nim_comp::WindowEx {
public:
    static constexpr std::int64_t kResendSeconds = 60;

    ForgotForm() = default;
    ~ForgotForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"forgot_form.xml"; }
    void InitWindow() override { SetUpControls(); }

    void SetUpControls();
    void OnSendCode();
    void OnSave();
    void SendCode(const std::string& number, const std::string& businessType);
    void ResetPassword(const std::string& number, const std::string& password, const std::string& code);
    // Net thread, for a successful reset: the window closes, silently.
    void OnResetResponse(const Json::Value& reply);

private:
    void ShowBox(const std::wstring& text);
    void OnCountdownTick(std::int64_t left);

    ui::RichEdit* rich_account_ = nullptr;
    ui::RichEdit* rich_sms_code_ = nullptr;
    ui::RichEdit* rich_new_password_ = nullptr;
    ui::Button* btn_sms_code_ = nullptr;
    ResendCountdown countdown_;
};

// Opens a new reset window modal over `owner` (the sign-in window), centred on the screen.
// The window, or null when it could not be created.
ForgotForm* ShowForgotForm(ui::HWND owner);
