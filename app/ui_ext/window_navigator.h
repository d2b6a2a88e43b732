#pragma once

#include <string>

#include "ui/core/window_types.h"

namespace nim_comp {
class WindowEx;
}
struct UserRecord;

// The window the account window is opened over (the main window): what the account window
// asks of it. UI thread only.
class AccountWindowOwner {
public:
    // The window the account window stands over, modal.
    virtual ui::HWND AccountOwnerWindow() = 0;
    // The account window changed the signed-in user's record (nickname, avatar).
    virtual void UpdateUserHeader(const UserRecord& user) = 0;
    // The user signed out in the account window. The owner signs out (the token forgotten)
    // only after the handler that asked has returned, since the account window goes with it.
    virtual void SignOutLater() = 0;

protected:
    ~AccountWindowOwner() = default;
};

// The moves between the program's top windows: sign-in -> main, main -> sign-in and main ->
// the account window. The windows of one journey reach the other's only through it, so the
// sign-in windows and the main window never include each other; the program installs the
// one that knows them all. UI thread only.
class WindowNavigator {
public:
    virtual ~WindowNavigator() = default;

    // A sign-in succeeded: the main window for the signed-in account (the open one is
    // brought forward).
    virtual void OpenMainWindow(bool noPasswordFlag) = 0;
    // The sign-in window in `mode` with `phone` filled in (an open one is brought forward as
    // it is); null when it could not be made.
    virtual nim_comp::WindowEx* OpenSignInWindow(int mode, const std::string& phone) = 0;
    // The account window over `owner`, on its password page when asked.
    virtual void OpenAccountWindow(AccountWindowOwner* owner, bool passwordPage) = 0;
};

// Installs the navigator the windows use (null: none). The caller keeps it alive while
// windows may use it.
void SetWindowNavigator(WindowNavigator* navigator);
// The installed navigator. Without one, each move is a logged error and opens nothing.
WindowNavigator& GetWindowNavigator();
