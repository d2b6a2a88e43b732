#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/user_record.h"
#include "main/instance_list.h"
#include "ui/base/waitable_event.h"
#include "ui/base/weak_callback.h"
#include "ui/comp/window_ex.h"
#include "ui_ext/error_text_box.h"

class LoginForm;

// The main window, registered as "MainForm" (class name and window id). This first
// version holds the phone list: it asks for it at set-up and whenever the list or the
// groups changed, takes the parsed list from the net thread in one synchronous hand-off
// (WM_MAIN_INSTANCE_LIST_READY), closes the windows of phones that left the list, and
// shows the status counts; it also shows the service's error texts, signs out, hands
// over on an account switch, and ends the program on its close request.
class MainForm : public nim_comp::WindowEx {
public:
    // How long the net thread waits for the windows of vanished phones (at most).
    static constexpr std::chrono::milliseconds kHandOffTimeout{6000};
    static constexpr std::int64_t kCloseCheckMicroseconds = 300000;
    static constexpr std::int64_t kFlashMicroseconds = 2000000;

    // `noPasswordFlag`: the account has no password yet, so the window asks for one.
    explicit MainForm(bool noPasswordFlag);
    ~MainForm() override;

    bool no_password_flag() const { return no_password_flag_; }
    int reminder_mode() const { return reminder_mode_; }
    const GroupRenewCandidate& group_renew_candidate() const { return candidate_; }

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"main_form.xml"; }
    void InitWindow() override { SetUpControls(); }
    void OnFinalMessage(ui::HWND hwnd) override;

    void SetUpControls();
    // Any thread: asks for the phone list (the groups) on the net thread.
    void RequestInstanceList();
    void RequestGroupList();
    // UI thread: the windows of phones no longer listed are asked to close (again every
    // 300 ms while one stays open); records whose window is gone are dropped.
    void StartClosePadWindowsTimer();
    // The number of phone windows of vanished phones still open.
    int CloseRemovedPadWindows();
    void UpdateStatusCounts();
    void SetGroupRenewReminder(const GroupRenewCandidate& candidate);
    // Signs out: forgets the automatic sign-in (and the token when asked), opens the
    // sign-in window in mode 0 with `phone` and destroys this window. The sign-in window,
    // or null when it could not be opened.
    LoginForm* Logout(bool clearToken, const std::string& phone);
    // The header's avatar and nickname show the user.
    void UpdateUserHeader(const UserRecord& user);
    // Saves the settings, destroys every window (this one last) and ends the program once no
    // browser is open.
    void OnCloseRequest();

    // Tests: the hand-off's longest wait.
    static void SetHandOffTimeoutForTesting(std::chrono::milliseconds timeout);

protected:
    ui::LRESULT ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

private:
    using GroupList = std::vector<std::pair<std::int64_t, std::string>>;
    // What the list replies reach of the window on the net thread: its handle, the shared
    // hand-off event and UI work bound weakly to it. Never the window itself: the UI thread
    // may destroy it meanwhile, and cannot wait for a reply that waits for the UI thread.
    struct NetSide {
        ui::HWND hwnd = nullptr;
        std::shared_ptr<nbase::WaitableEvent> handOff;
        std::function<void()> afterHandOff;  // status counts and the renewal reminder
        std::function<void()> hideLoading;
        std::function<void(const GroupList&)> applyGroups;
    };

    NetSide MakeNetSide();
    static void SendInstanceListRequest(const NetSide& side);
    static void SendGroupListRequest(const NetSide& side);
    // Net thread: parses the phone list, hands it to the UI thread (message 3080) and waits
    // for the windows of vanished phones (at most the hand-off time), then asks for the
    // groups and posts the status counts and the reminder.
    static void OnInstanceList(const NetSide& side, const Json::Value& reply);
    // Net thread: parses the group list; the records are written on the UI thread.
    static void OnGroupList(const NetSide& side, const Json::Value& reply);
    void SubscribeEvents();
    void ApplyGroupList(const GroupList& groups);
    void FlashExpiring();

    const bool no_password_flag_;
    // Auto-reset; the net thread waits on it, the UI thread signals it once the windows of
    // vanished phones are closed. Shared so a wait outlives the window safely.
    std::shared_ptr<nbase::WaitableEvent> hand_off_;
    GroupRenewCandidate candidate_;
    int reminder_mode_ = 0;
    bool flash_white_ = true;
    ErrorTextBox error_box_;
    nbase::WeakCallbackFlag close_timer_;
    nbase::WeakCallbackFlag flash_timer_;
};

// Finds the main window and activates it, or creates it with the flag (no owner),
// centres and shows it.
MainForm* ShowMainForm(bool noPasswordFlag);
