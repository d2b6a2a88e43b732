#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/model/user_record.h"
#include "main/clipboard_watch.h"
#include "main/device_list_host.h"
#include "main/instance_list.h"
#include "main/phone_filter.h"
#include "main/preview_page.h"
#include "ui/base/waitable_event.h"
#include "ui/base/weak_callback.h"
#include "ui/comp/window_ex.h"
#include "ui_ext/error_text_box.h"
#include "ui_ext/window_navigator.h"

namespace os {
class TrayIcon;
}

class Item;
class ShopPages;
class ActivityPromoter;
class SignForm;
class MainSettingHost;
class GroupBuyingBox;
struct NewPadRequest;
struct PadStats;

namespace ui {
class Control;
class ListBox;
class TreeView;
}  // namespace ui

// The main window, registered as "MainForm" (class name and window id). This first
// version holds the phone list: it asks for it at set-up and whenever the list or the
// groups changed, takes the parsed list from the net thread in one synchronous hand-off
// (WM_MAIN_INSTANCE_LIST_READY), closes the windows of phones that left the list, and
// shows the status counts; it also shows the service's error texts, signs out, hands
// over on an account switch, and ends the program on its close request.
class MainForm : public nim_comp::WindowEx, public DeviceListHost, public AccountWindowOwner {
public:
    // How long the net thread waits for the windows of vanished phones (at most).
    static constexpr std::chrono::milliseconds kHandOffTimeout{6000};
    static constexpr std::int64_t kCloseCheckMicroseconds = 300000;
    static constexpr std::int64_t kFlashMicroseconds = 2000000;
    // The global hot keys, registered for this window under these ids.
    static constexpr int kHotKeyClosePads = 1000;
    static constexpr int kHotKeyAlignPads = 1001;
    static constexpr int kHotKeySyncSwitch = 1002;
    static constexpr int kHotKeyBoss = 1003;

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
    // Esc is no way to leave the program: only the close button and the tray's exit are.
    void EscapePressed(bool& handled) override { handled = true; }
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
    // The candidate's tile came onto the page: the reminder box over it (mode 1, placed
    // 100 ms later, when the layout has put the tile) or the countdown window (mode 2).
    void ShowGroupRenewReminder(Item* tile);
    void PlaceGroupRenewReminder(const std::string& instanceCode);
    // The tile of `instanceCode` left the page: a reminder box over it goes.
    void HideGroupRenewReminder(const std::string& instanceCode);
    // Signs out: forgets the automatic sign-in (and the token when asked), opens the
    // sign-in window in mode 0 with `phone` and destroys this window. The sign-in window,
    // or null when it could not be opened.
    nim_comp::WindowEx* Logout(bool clearToken, const std::string& phone);
    // AccountWindowOwner. The header's avatar and nickname show the user.
    ui::HWND AccountOwnerWindow() override { return GetHWND(); }
    void UpdateUserHeader(const UserRecord& user) override;
    // Posted: this window, and the account window with it, go only after the handler that
    // asked has returned.
    void SignOutLater() override;
    // Saves the settings, destroys every window (this one last) and ends the program once no
    // browser is open.
    void OnCloseRequest();

    // Tests: the hand-off's longest wait.
    static void SetHandOffTimeoutForTesting(std::chrono::milliseconds timeout);

    // Where the phone windows are opened (message 3056 with the instance code); set by
    // whoever owns them.
    void SetOpenPadHook(std::function<void(const std::string& instanceCode)> open) { open_pad_ = std::move(open); }

    // All phone windows at once: each asked to close with code 1; arranged in the work area
    // of the monitor nearest this window in the device tree's order; every registered window
    // but the weekly sign-in window hidden, or shown again (the boss key).
    void CloseAllPadWindows();
    // Sign-out: every phone window goes now, even one with a box open, and its session
    // stops instead of going back to a preview.
    void ClosePadWindowsForSignOut();
    void AlignPadWindows();
    void ToggleAllWindows();
    // Whether the boss key last showed the windows (process-wide, true at first).
    static bool AllWindowsShown();
    // Opens the phone before (3069) or after (3070) `instanceCode` in the displayed list, and
    // turns the page once when that phone is on another one. 1 when there was such a phone.
    int OpenNeighbourPad(const std::string& instanceCode, bool next);

    // Global hot keys: `word` holds the key in the low byte and the modifiers in the high
    // one. The id is released first; a word without a key registers nothing. A combination
    // another program holds is reported when "key_conflict_hint" is on.
    void RegisterHotKeyWithNotice(std::uint16_t word, int id);
    // The four stored shortcuts, ids 1000 to 1003 in order.
    void RegisterSettingHotKeys();
    void OnGlobalHotKey(int id);
    // "btn_wnd_close": exits with "setting_exit", else hides into the tray.
    void OnCloseButton();
    // Into the notification area and hidden; minimised instead when there is none.
    void AddTrayIcon();
    // Message 3049: a left press shows the window again, a right press pops up the menu.
    void OnTrayMessage(ui::LPARAM mouseMessage);
    bool HasTrayIcon() const { return tray_ != nullptr; }
    // "btn_setting": the settings window, modal over this one.
    void ShowSettingForm();

    // Pages: tab 0 the devices (and the list asked for again), 1 purchase with `kind` (0 new,
    // 1 and 2 renewal, 3 novice), 2 activation codes, 3 redemption.
    void ShowMainTab(int tab, int kind);
    // 1 ticks "option_pay", 2 "option_active", without their events.
    void SelectSideOption(int which);

    // The preview grid: one session and one hidden tile per phone of the list; the page.
    void BuildPreviewItems();
    void RebuildPreviewPage(int page);
    // The page change's session calls on the misc thread, then message 3052 to `main`.
    static void ApplyPageSessions(ui::HWND main, std::vector<PageWorkEntry> entries, bool syncPageDevice);
    // The page switch, refused while delayed group-control input is still replayed.
    void SwitchPreviewPage(int page);
    bool HasPendingSyncInput() const;
    // List mode: rows of the displayed list.
    void RebuildListMode();

    // DeviceListHost.
    bool ApplyTickAction(bool noRebuild, const TickAction* action) override;
    void RefreshDeviceTree() override;
    void BuildDeviceTree();

    // The search bar applied to the phone list.
    void ApplySearchFilter();
    // Sorting: the menu for `target` (0 device tree, 1 renewal list, 2 activation tree);
    // `chosen` gets the mode picked.
    void ShowSortMenu(int target, std::function<void(int)> chosen);
    // The device tree in a sort mode (kept as the setting).
    void ApplySort(int mode);
    // Paging.
    void OnGoToPage();
    int IndexInDisplayedList(const std::string& instanceCode) const;
    int PageOfDisplayedIndex(int index) const;

    void ShowFaultyNotice(const std::wstring& name);

    // Batch commands (batch_menu.cpp, batch_commands.cpp). An empty instance code means
    // every ticked phone, in list order.
    // The batch menu at the cursor ("btn_batch"); nothing but a notice while none is ticked.
    void ShowBatchMenu();
    // Restarts or factory-resets the phones; after the service took the command their tiles
    // read a status text: in-house phones until kStatusClearMs, kind-2 phones until a check
    // (every kStatusCheckMs, at most kStatusChecks times) finds them playing again, each
    // batch checked on its own.
    void RebootPads(const std::string& instanceCode);
    void ResetPads(const std::string& instanceCode);
    // The one-key new-phone command for the ticked phones (message 3072).
    void RequestNewPad(const NewPadRequest& request);
    // Swaps a faulty phone (by its record id) for another one.
    void ChangeInstance(std::int64_t padId);
    // Puts the device numbers on the clipboard and says how many.
    void CopyDeviceIds(const std::string& instanceCode);
    // The group sub-menu beside `anchor`; a group chosen moves the phones there.
    void ShowGroupMenu(const std::string& instanceCode, ui::Control* anchor);
    void MoveToGroup(std::int64_t groupId, const std::string& instanceCode);
    static constexpr int kStatusClearMs = 90000;
    static constexpr int kStatusCheckMs = 10000;
    static constexpr int kStatusChecks = 9;

    bool preview_mode() const { return preview_mode_; }
    int current_page() const { return current_page_; }
    int page_count() const { return page_count_; }
    int tiles_per_page() const { return per_page_; }
    ShopPages* shop() const { return shop_.get(); }
    SignForm* sign_form() const { return sign_form_; }
    Item* FindTile(const std::string& instanceCode) const;

protected:
    ui::LRESULT ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    ui::LRESULT OnHotKey(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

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
    void BindControls();
    // The buttons that open the device-management windows, and what phone windows open.
    void BindWindowOpeners();
    // The reminder box's close and receive buttons.
    void BindGroupRenewReminder();
    // Finds or opens the batch app window on that phone and keeps its handle for the phone
    // windows, which dock it beside themselves.
    void OpenBatchStartWindow(const std::string& instanceCode);
    void FillCombo(const wchar_t* name, const std::vector<std::wstring>& rows, int selected);
    void BindTickControls();
    void BindViewControls();
    void BindPaging();
    void OnSelectionChanged();
    // The shop's pages with their hooks into this window, and the promotion windows.
    void SetUpShop();
    void BindPromotions();
    // The promotion buttons' windows, modal over this window.
    void OpenVerifyForm();
    void OpenSeckillForm();
    void OpenInviteForm();
    // The activity reminder, the articles and the sign-in red dot (UI thread).
    void RemindPromotions();
    // The 600 s round's UI half: the reminder and the weekly status, not the articles.
    void RemindPeriodically();
    void SetRedDot(const wchar_t* button, const wchar_t* image, bool on);
    int CollectSyncTargets(const std::string& masterCode, std::vector<std::shared_ptr<PadControl>>* out) const;
    void OnSyncStateChanged(bool on);
    void SetPreviewMode(bool preview);
    void RefreshOpenPadTitles();
    void ApplyGroupList(const GroupList& groups);
    void FlashExpiring();
    void RemoveTrayIcon();
    void ShowFromTray();
    // Opens a phone window as message 3056 does.
    void OpenPad(const std::string& instanceCode);
    // The reboot and reset requests: `path` for `instanceCode` (or the ticked phones), then
    // `statusText` on the tiles that show one.
    void RestartPads(const char* path, const wchar_t* statusText, const std::string& instanceCode);
    // The batch menu's entries that check the ticked phones first.
    void ConfirmBatchRestart(bool reset);
    void OpenBatchApps(const PadStats& stats);
    void ConfirmChange(const PadStats& stats);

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
    // Closures and timers of the window's background work, cancelled by the close request;
    // the first carries the 600 s task.
    nbase::WeakCallbackFlag groups_[6];
    // The account lock this window's sign-in took.
    std::uint64_t lock_generation_;

    std::function<void(const std::string&)> open_pad_;
    ClipboardWatch clipboard_watch_;
    // What the settings window reaches of this window; made when it first opens.
    std::unique_ptr<MainSettingHost> setting_host_;
    // Set while the icon is in the notification area.
    std::shared_ptr<os::TrayIcon> tray_;
    std::unique_ptr<ShopPages> shop_;
    std::unique_ptr<ActivityPromoter> promoter_;
    // Owned by this window: created hidden at set-up, only hidden by its close button.
    SignForm* sign_form_ = nullptr;
    // The group-buying panel over the content, made by the first 3073; owned by the root box.
    GroupBuyingBox* group_buying_ = nullptr;
    bool preview_mode_ = true;
    bool tiles_built_ = false;
    int current_page_ = 0;
    int page_count_ = 0;
    int per_page_ = 1;
    std::vector<std::string> page_codes_;
    SearchFilter filter_;
    int sort_target_ = 0;
    bool list_bound_ = false;
    ui::ListBox* tile_list_ = nullptr;
    ui::ListBox* list_mode_ = nullptr;
    ui::TreeView* tree_ = nullptr;
};

// Finds the main window and activates it, or creates it with the flag (no owner),
// centres and shows it.
MainForm* ShowMainForm(bool noPasswordFlag);
