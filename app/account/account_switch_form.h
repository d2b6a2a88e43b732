#pragma once

#include <string>

#include "core/model/user_record.h"
#include "ui/comp/window_ex.h"
#include "ui/control/list_box.h"

namespace Json {
class Value;
}

// The account-switching window ("AccountSwitchForm", class name and window id): the
// accounts that signed in here recently, the current one preselected. A switch signs the
// chosen account in with its remembered credentials (the quick sign-in) and announces
// AppEvent::AccountSwitched, on which the main window rebuilds itself; the windows owned by
// the old main window, this one included, go with it. Accounts are also deleted here, and
// added through the sign-in window in mode 1.
class AccountSwitchForm : public nim_comp::WindowEx {
public:
    AccountSwitchForm() = default;
    ~AccountSwitchForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"account_switch_form.xml"; }
    void InitWindow() override { SetUpControls(); }

    void SetUpControls();
    void FillAccountList();
    void ConfirmDelete(const UserRecord& row);
    void OnAddAccount();
    void OnSwitch();
    // Net thread: a failed quick sign-in gives the window back (its overlay hidden).
    void OnSwitchDone(bool ok);
    // Net thread, for a successful quick sign-in: completes it like any sign-in (current
    // user, settings, lock, account row) and announces AppEvent::AccountSwitched.
    void OnQuickLoginResponse(const Json::Value& reply);

    const UserRecord& selected() const { return selected_; }

private:
    void ShowBox(const std::wstring& text);

    ui::ListBox* list_ = nullptr;
    UserRecord selected_;
    UserRecord current_;  // the current user when the window was set up
};

// A new switching window owned by `owner` (the account information window), centred on
// the screen and modal over it. Null when it could not be created.
AccountSwitchForm* ShowAccountSwitchForm(ui::HWND owner);
