#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "ui/base/weak_callback.h"
#include "ui/comp/window_ex.h"
#include "ui/control/button.h"
#include "ui/control/list_box.h"

// One app of a phone as the service lists it.
struct PodAppInfo {
    std::string appId;
    std::string packageName;
    std::string appName;
    std::string iconUrl;
};

// The batch app window: lists the apps of its current phone and starts, stops or
// uninstalls the chosen one on that phone and every other ticked phone. Listing may go
// through a task the window polls twice, 2500 ms apart; each listing stamps a generation
// and drops the replies of older ones, so a window re-pointed at another phone never
// shows the first phone's apps. Commands go out in requests of at most 200 phones from
// the misc thread, pausing a second after each full request. The window follows the phone
// window activated last (message 3079); its refresh asks that window to re-dock it and
// list its phone (message 3078).
class BatchStartForm : public nim_comp::WindowEx {
public:
    static constexpr std::size_t kBatchSize = 200;
    static constexpr int kPollPeriodMs = 2500;
    static constexpr int kPolls = 2;
    static constexpr int kBusyMs = 3000;
    static constexpr int kRefreshLockMs = 1500;
    static constexpr int kRefreshAfterUninstallMs = 4000;

    BatchStartForm();
    ~BatchStartForm() override;

    std::wstring GetWindowClassName() const override;
    std::wstring RegistryId() const override;
    std::wstring GetSkinFolder() override { return L"formDeck"; }
    std::wstring GetSkinFile() override { return L"batch_start_form.xml"; }
    void InitWindow() override { SetUpControls(); }
    ui::LRESULT ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;
    ui::LRESULT OnClose(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

    void SetUpControls();
    void RequestApps(const std::string& instanceCode);
    void SendAppCommand(const std::string& path, const PodAppInfo& app, bool refresh);
    void FillApps(const Json::Value& reply);

    const std::string& currentCode() const { return current_; }
    const std::vector<PodAppInfo>& apps() const { return apps_; }
    ui::HWND followedPad() const { return followed_; }

    // The pause after each full request; tests record it instead of sleeping.
    using Pause = std::function<void(std::chrono::milliseconds)>;
    static void SetPauseForTesting(Pause pause);
    // Sends the targets in requests of at most kBatchSize codes, in order, pausing after
    // each full request when there are more than kBatchSize targets.
    static void RunBatches(const std::vector<std::string>& targets,
                           const std::function<void(const std::vector<std::string>&)>& send,
                           const std::function<void()>& pause);
    // The 32-bit millisecond tick of the task clock.
    static std::uint32_t TickCount();

private:
    void Poll(const std::string& taskId, int attempt, std::uint64_t generation);
    void OnRefresh();
    void ShowBusy();
    // The selected app, when the selection names one.
    bool SelectedApp(PodAppInfo& app) const;
    void EnableCommands(bool enable);

    ui::HWND followed_ = nullptr;
    ui::ListBox* apps_list_box_ = nullptr;
    ui::Button* btn_apps_refresh_ = nullptr;
    ui::Button* btn_start_ = nullptr;
    ui::Button* btn_stop_ = nullptr;
    ui::Button* btn_uninstall_ = nullptr;
    std::string current_;
    std::uint32_t lastListTick_ = 0;
    std::vector<PodAppInfo> apps_;
    std::uint64_t generation_ = 0;
    nbase::WeakCallbackFlag pollToken_;
    nbase::WeakCallbackFlag busyToken_;
};

// The main window's handling of message 3078: brings the batch app window to the front, or
// creates and shows one, and lists the apps of `instanceCode` in it. Its handle, or null
// when no window could be made.
ui::HWND ShowBatchStartForm(const std::string& instanceCode);
