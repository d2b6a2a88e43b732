#pragma once

#include <json/value.h>

#include <functional>
#include <string>

#include "ui/base/weak_callback.h"
#include "ui/core/window_types.h"

// The device-area page a welfare type selects: 0 the free phone (page 1), 1 the phone list
// (page 0), 2 the flash sale, 3 the novice offer; -1 for any other type.
int WelfarePage(int type);
// The welfare request's path and query; the computer name goes in as one encoded value.
std::string RegWelfarePath(const std::string& computerName);

// What the welfare check needs of the main window.
struct WelfareHost {
    ui::HWND window = nullptr;
    bool askForPassword = false;                   // the sign-in said the account has no password
    std::string computerName;                      // sent with the request
    std::function<void()> signOut;                 // after "该账号已经在本机登录！"
    std::function<void()> openPasswordPage;        // the prompt answered "确定"
    std::function<void(int page)> showDevicePage;  // select the page, reload the phone list
    std::function<void()> lockTaken;               // the answer took the account lock
};

// The welfare answer, on the net thread: "data"."type" (missing: 0) goes to `apply` on the
// UI thread.
void OnRegWelfare(const Json::Value& reply, std::function<void(int)> apply);
// Its UI step: takes the account lock when this run has not (`mobile` names the account),
// then shows the device-area page the type selects.
void ApplyRegWelfare(const WelfareHost& host, const std::string& mobile, int type);
// The no-password prompt's result: "确定" (yes) opens the password page.
void OnSetPasswordPrompt(int result, const std::function<void()>& openPasswordPage);

// Once at the main window's set-up: an account another running copy holds signs out; an
// account without a password is asked to set one; then the service picks the device-area
// page, and the account lock is taken when this run has not taken it yet. The answer is
// applied on the UI thread while `owner` lives.
void RequestRegWelfare(const nbase::SupportWeakCallback& owner, WelfareHost host);

// The captcha's answer: the service grants the free phone; the phone list then reloads
// (AppEvent 0).
void ReceiveWelfare(const std::string& uuid, const std::string& code);
