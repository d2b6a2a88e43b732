#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/model/user_record.h"
#include "ui/comp/window_ex.h"
#include "ui/control/button.h"
#include "ui/control/checkbox.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui_ext/error_text_box.h"
#include "ui_ext/resend_countdown.h"

namespace Json {
class Value;
}

// The sign-in window, registered as "LoginForm" (class name and window id): sign-in by
// mobile number and SMS code (page 0) or by number and password (page 1), the recent
// accounts menu, automatic sign-in within seven days, and the service's error texts.
//
// Modes: 0 opened at start-up or after a sign-out (automatic sign-in may run; closing
// ends the program; a sign-in opens the main window); 1 adds an account for the
// account switch (a sign-in announces AppEvent::AccountSwitched); 2 hands over to a
// fresh main window at once.
class LoginForm : public nim_comp::WindowEx {
public:
    // Seconds since the epoch; the age of a remembered sign-in is measured with it.
    using WallClock = std::function<std::int64_t()>;

    // A remembered sign-in older than this (seconds) neither fills the password nor signs
    // in by itself; exactly this old still does.
    static constexpr std::int64_t kRememberSeconds = 604800;
    static constexpr std::int64_t kResendSeconds = 60;
    // The program's icon, which the window shows in the task bar.
    static constexpr int kIconResource = 108;

    // `phone` (UTF-8, may be null or empty): the number to show.
    LoginForm(int mode, const char* phone);
    ~LoginForm() override;

    int mode() const { return mode_; }
    const std::string& mobile() const { return mobile_; }

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"login_form.xml"; }
    void InitWindow() override { SetUpControls(); }
    void OnFinalMessage(ui::HWND hwnd) override;

    // The sixteen set-up steps, once the skin is built.
    void SetUpControls();
    // Mode 0 with automatic sign-in and a token: the password sign-in on the password
    // page; otherwise the remembered record becomes the current user without a request.
    void TryAutoLogin(UserRecord& record);
    // The recent accounts below the arrow of page 0 or 1.
    void ShowAccountMenu(int page);
    void OnSendCode();
    void OnCodeLogin();
    void OnPasswordLogin();
    // Net thread, bound to the window across threads: the completion of a successful code
    // sign-in, and of a password sign-in with the typed password to remember (empty: none).
    void OnLoginResponse(const Json::Value& reply);
    void OnPasswordLoginResponse(const Json::Value& reply, const std::string& password);
    // Mode 0 ends the program (true: taken); in modes 1 and 2 the kit's default handling
    // closes only this window (false).
    bool OnCloseRequest();

    // Tests: the clock of the seven-day rule (default: the system's).
    static void SetWallClockForTesting(WallClock clock);

    // What "客服咨询" opens: the program sets it (the chat window lives above this module).
    static void SetChatOpener(std::function<void()> opener);

protected:
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

private:
    // The current user, its settings and account row, then FinishLogin. A code sign-in keeps
    // the account row's password.
    void CompleteLogin(const Json::Value& reply, bool byPassword, const std::string& password);
    // UI thread: the tick boxes and the page as the sign-in is sent, for its completion.
    void KeepChoices();
    void FinishLogin(bool noPasswordFlag);
    // `hold`, when given, is inactive until the answer (a sign-in button: one sign-in at a time).
    void SendLoginRequest(const char* path, std::string body, std::function<void(const Json::Value&)> onResponse,
                          ui::Control* hold = nullptr);
    void ShowBox(const std::wstring& text, const std::wstring& title);
    void SelectPage(int page);
    void OnCountdownTick(std::int64_t left);
    // The mobile number of a menu row was chosen.
    void ChooseAccount(int page, const UserRecord& row);

    ui::Button* btn_code_ = nullptr;
    ui::Button* btn_login_ = nullptr;
    ui::Control* btn_login_password_ = nullptr;
    ui::RichEdit* edit_phone_ = nullptr;
    ui::RichEdit* edit_code_ = nullptr;
    ui::RichEdit* edit_account_ = nullptr;
    ui::RichEdit* edit_password_ = nullptr;
    ui::CheckBox* checkbox_auto_ = nullptr;
    ui::CheckBox* checkbox_password_ = nullptr;
    ResendCountdown countdown_;
    ui::TabBox* tabbox_ = nullptr;
    // Set from the notifying thread when a text is taken, cleared when its box has closed.
    ErrorTextBox error_box_;
    const int mode_;
    int login_type_ = 1;
    std::string mobile_;
    bool remember_password_ = false;
    bool auto_login_ = false;
    std::string token_;
    // The tick boxes and the page of the sign-in sent last: the completion stores them in
    // the account's settings, whose file is only chosen then (a first sign-in has none
    // before). Written on the UI thread, read on the net thread.
    struct Choices {
        bool autoLogin = false;
        bool rememberPassword = false;
        int loginType = 0;
    };
    mutable std::mutex choices_mutex_;
    Choices choices_;
};

// Finds the sign-in window and activates it, or creates it (no owner) in `mode` with the
// number, centres and shows it. The window, or null when it could not be created.
LoginForm* ShowLoginForm(int mode, const std::string& phone);
