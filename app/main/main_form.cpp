#include "main/main_form.h"

#include <json/json.h>

#include <mutex>

#include "core/avatar_image.h"
#include "account/info_form.h"
#include "account/login_form.h"
#include "account/program_exit.h"
#include "base/text_convert.h"
#include "core/config_manager.h"
#include "core/event_bus.h"
#include "core/http_client.h"
#include "core/startup_tables.h"
#include "core/storage_manager.h"
#include "core/thread_id.h"
#include "core/user_data.h"
#include "core/user_settings.h"
#include "main/main_messages.h"
#include "ui/base/task_threads.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/label.h"
#include "ui_ext/http_image.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr std::uint32_t kMainFormStyle = 0xCE0000;  // caption, system menu, sizing frame, minimise box
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

std::mutex g_timeout_mutex;
std::chrono::milliseconds g_hand_off_timeout = MainForm::kHandOffTimeout;

std::chrono::milliseconds HandOffTimeout() {
    std::lock_guard lock(g_timeout_mutex);
    return g_hand_off_timeout;
}

std::int64_t WallNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string ApiUrl(const char* path) { return ConfigManager::GetInstance().GetServiceBaseUrl() + path; }

}  // namespace

MainForm::MainForm(bool noPasswordFlag) : no_password_flag_(noPasswordFlag) {}

MainForm::~MainForm() {
    // The account is no longer signed in on this computer.
    ConfigManager& config = ConfigManager::GetInstance();
    config.SetSignedIn(false);
    config.ReleaseAccount();
    HttpClient::GetInstance().CancelTransfers();
    for (AppEvent id : {AppEvent::InstancesChanged, AppEvent::ErrorMessage, AppEvent::GroupsChanged,
                        AppEvent::AccountSwitched}) {
        EventBus::GetInstance().Unsubscribe(id, this);
    }
}

void MainForm::SetHandOffTimeoutForTesting(std::chrono::milliseconds timeout) {
    std::lock_guard lock(g_timeout_mutex);
    g_hand_off_timeout = timeout;
}

std::wstring MainForm::GetWindowClassName() const { return window_class::MainForm; }

std::wstring MainForm::RegistryId() const { return window_class::MainForm; }

void MainForm::SetUpControls() {
    if (!hand_off_) hand_off_ = std::make_shared<nbase::WaitableEvent>(nbase::WaitableEvent::Reset::kAutomatic);
    CenterWindow();
    SetWindowText(L"Skylet云手机");
    AttachCaptionButtons();
    if (ui::Control* avatar = FindControl(L"box_avatar")) {
        avatar->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ShowInfoForm(this, false);
            return true;
        }));
    }
    UpdateUserHeader(ConfigManager::GetInstance().GetUserRecord());
    SubscribeEvents();
    ShowLoading(true);
    RequestInstanceList();
}

void MainForm::SubscribeEvents() {
    auto post = [this](AppEvent id, std::function<void()> work) {
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this, work](void*) { nbase::TaskThreads::Post(kThreadUI, ToWeakCallback(work)); };
        EventBus::GetInstance().Subscribe(id, event);
    };
    post(AppEvent::InstancesChanged, [this] {
        ShowLoading(true);
        RequestInstanceList();
    });
    error_box_.Subscribe(this, [this] { ShowLoading(false); });
    post(AppEvent::GroupsChanged, [this] { RequestGroupList(); });
    post(AppEvent::AccountSwitched, [this] {
        ShowLoginForm(2, std::string());
        DestroyWindow();
    });
}

MainForm::NetSide MainForm::MakeNetSide() {
    NetSide side;
    side.hwnd = GetHWND();
    side.handOff = hand_off_;
    side.afterHandOff = ToWeakCallback([this] {
        UpdateStatusCounts();
        SetGroupRenewReminder(candidate_);
    });
    side.hideLoading = ToWeakCallback([this] { ShowLoading(false); });
    side.applyGroups = ToWeakCallback([this](const GroupList& groups) { ApplyGroupList(groups); });
    return side;
}

void MainForm::RequestInstanceList() { SendInstanceListRequest(MakeNetSide()); }

void MainForm::RequestGroupList() { SendGroupListRequest(MakeNetSide()); }

void MainForm::SendInstanceListRequest(const NetSide& side) {
    HttpClient::GetInstance().Request(
        ApiUrl("/app/instance/list"), [side](const Json::Value& reply) { OnInstanceList(side, reply); }, "GET",
        std::string(), kThreadNet);
}

void MainForm::SendGroupListRequest(const NetSide& side) {
    HttpClient::GetInstance().Request(
        ApiUrl("/app/group/list"), [side](const Json::Value& reply) { OnGroupList(side, reply); }, "GET", std::string(),
        kThreadNet);
}

void MainForm::OnInstanceList(const NetSide& side, const Json::Value& reply) {
    std::optional<std::vector<PadInfo>> entries = ParseInstanceList(reply);
    if (!entries) {
        // Not a list: the records and windows stay as they are.
        nbase::TaskThreads::Post(kThreadUI, side.hideLoading);
        return;
    }
    side.handOff->Reset();
    const auto taken =
        ui::SendMessage(side.hwnd, WM_MAIN_INSTANCE_LIST_READY, 0, reinterpret_cast<ui::LPARAM>(&*entries));
    // No main window took the list: nobody will signal, so do not wait.
    if (taken == 0) return;
    side.handOff->TimedWait(HandOffTimeout());
    // Queued on the net thread behind this reply, so its UI work comes after this list's.
    SendGroupListRequest(side);
    nbase::TaskThreads::Post(kThreadUI, side.afterHandOff);
}

void MainForm::OnGroupList(const NetSide& side, const Json::Value& reply) {
    if (auto groups = ParseGroupList(reply)) {
        nbase::TaskThreads::Post(kThreadUI, [apply = side.applyGroups, groups = std::move(*groups)] { apply(groups); });
    }
}

void MainForm::ApplyGroupList(const GroupList& groups) {
    UserData& store = UserData::GetInstance();
    store.groupOrder.clear();
    for (const auto& [id, name] : groups) {
        std::shared_ptr<GroupInfo>& group = store.groups[id];
        if (!group) group = std::make_shared<GroupInfo>();
        group->id = id;
        group->groupName = name;
        store.groupOrder.push_back(id);
    }
    ShowLoading(false);
}

ui::LRESULT MainForm::ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    if (msg == WM_MAIN_INSTANCE_LIST_READY) {
        handled = true;
        const auto* entries = reinterpret_cast<const std::vector<PadInfo>*>(lparam);
        if (!entries) return 0;
        candidate_ = ApplyInstanceList(UserData::GetInstance(), *entries, WallNow());
        StartClosePadWindowsTimer();
        return 1;
    }
    return nim_comp::WindowEx::ProcessWindowMessage(msg, wparam, lparam, handled);
}

void MainForm::StartClosePadWindowsTimer() {
    close_timer_.Cancel();
    if (CloseRemovedPadWindows() == 0) return;
    nbase::TaskThreads::PostEvery(kThreadUI, close_timer_.ToWeakCallback([this] { CloseRemovedPadWindows(); }),
                                  kCloseCheckMicroseconds, -1);
}

int MainForm::CloseRemovedPadWindows() {
    UserData& store = UserData::GetInstance();
    int still_open = 0;
    std::vector<std::string> removed;
    for (const auto& [code, record] : store.padInfos) {
        if (store.listedCodes.count(code)) continue;
        if (record && record->windowHandle) ui::SendMessage(record->windowHandle, WM_PAD_CLOSE_REMOVED);
        // The phone window counts as open while its event exists and is not signalled.
        if (record && record->windowEvent && !record->windowEvent->IsSignaled()) {
            ++still_open;
            continue;
        }
        removed.push_back(code);
    }
    for (const std::string& code : removed) {
        store.sessions.erase(code);
        store.padInfos.erase(code);
        std::erase(store.orderedCodes, code);
    }
    if (still_open == 0) {
        close_timer_.Cancel();
        if (hand_off_) hand_off_->Signal();
    }
    return still_open;
}

void MainForm::UpdateStatusCounts() {
    const StatusCounts counts = CountStatus(UserData::GetInstance());
    auto set = [this](const wchar_t* name, const wchar_t* format, int value) {
        if (auto* label = dynamic_cast<ui::Label*>(FindControl(name))) {
            wchar_t text[64];
            std::swprintf(text, 64, format, value);
            label->SetText(text);
        }
    };
    set(L"label_status_online", L"在线状态：%d台", counts.online);
    set(L"label_status_maintenance", L"维护状态：%d台", counts.maintenance);
    set(L"label_status_expire", L"即将到期：%d台", counts.expiring);
    set(L"label_device_total", L"设备总数：%d台", counts.total);
    set(L"label_authorize_total", L"被授权：%d台", counts.authorized);

    flash_timer_.Cancel();
    auto* expire = dynamic_cast<ui::Label*>(FindControl(L"label_status_expire"));
    if (!expire) return;
    if (UserSettings::GetInstance().expireFlashing && counts.expiring > 0) {
        flash_white_ = true;
        nbase::TaskThreads::PostEvery(kThreadUI, flash_timer_.ToWeakCallback([this] { FlashExpiring(); }),
                                      kFlashMicroseconds, -1);
    } else {
        expire->SetTextColor(L"white");
    }
}

void MainForm::FlashExpiring() {
    if (auto* expire = dynamic_cast<ui::Label*>(FindControl(L"label_status_expire"))) {
        expire->SetTextColorValue(flash_white_ ? kWhite : kBlack);
        flash_white_ = !flash_white_;
    }
}

void MainForm::SetGroupRenewReminder(const GroupRenewCandidate& candidate) {
    candidate_ = candidate;
    reminder_mode_ = GroupRenewReminderMode(candidate);
}

LoginForm* MainForm::Logout(bool clearToken, const std::string& phone) {
    ConfigManager& config = ConfigManager::GetInstance();
    config.SetSignedIn(false);
    config.ReleaseAccount();
    StorageManager& settings = StorageManager::GetInstance();
    settings.SetBool("check_auto", false);
    if (clearToken) settings.SetString("token", "");
    ShowWindow(false, false);
    LoginForm* login = ShowLoginForm(0, phone);
    DestroyWindow();
    return login;
}

void MainForm::UpdateUserHeader(const UserRecord& user) {
    if (auto* image = dynamic_cast<ui::HttpImage*>(FindControl(L"image_avatar"))) {
        image->SetImageUrl(GetAvatarImage(user));
    }
    if (auto* name = dynamic_cast<ui::Label*>(FindControl(L"label_nickname"))) name->SetText(Utf8ToWide(user.nickName));
}

ui::LRESULT MainForm::OnClose(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) {
    handled = true;
    OnCloseRequest();
    return 0;
}

void MainForm::OnCloseRequest() {
    close_timer_.Cancel();
    flash_timer_.Cancel();
    ConfigManager::GetInstance().SaveSettings();
    nim_comp::WindowsManager::GetInstance()->DestroyAllWindows(this);
    EndProgramWhenNoBrowser();
}

void MainForm::OnFinalMessage(ui::HWND hwnd) {
    // Nobody waits for a list this window will never take.
    if (hand_off_) hand_off_->Signal();
    UserData::GetInstance().sessions.clear();
    nim_comp::WindowEx::OnFinalMessage(hwnd);
}

MainForm* ShowMainForm(bool noPasswordFlag) {
    auto* manager = nim_comp::WindowsManager::GetInstance();
    if (auto* open = dynamic_cast<MainForm*>(manager->GetWindow(window_class::MainForm, window_class::MainForm))) {
        open->ActivateWindow();
        return open;
    }
    auto* form = new MainForm(noPasswordFlag);
    if (!form->RegisterAndCreate(nullptr, window_class::MainForm, kMainFormStyle, 0, true)) {
        delete form;
        return nullptr;
    }
    form->CenterWindow();
    form->ShowWindow();
    return form;
}
