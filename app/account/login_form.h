#pragma once

#include <atomic>
#include <string>

#include "ui/comp/window_ex.h"

// The sign-in window, registered as "LoginForm" (class name and window id). This first
// version shows its title and, when given, the mobile number, and the error texts of the
// service client (one box at a time; texts that come while it is open are dropped);
// closing it ends the program.
class LoginForm : public nim_comp::WindowEx {
public:
    // mode 0: opened at program start. `mobile` (UTF-8) is the number to show, may be empty.
    LoginForm(int mode, std::string mobile);
    ~LoginForm() override;

    int mode() const { return mode_; }
    const std::string& mobile() const { return mobile_; }

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"login.xml"; }
    void InitWindow() override;
    void OnFinalMessage(ui::HWND hwnd) override;

private:
    void ShowError(const std::wstring& text);

    const int mode_;
    const std::string mobile_;
    // Set from the notifying thread when a text is taken, cleared when its box has closed.
    std::atomic<bool> error_box_open_{false};
};
