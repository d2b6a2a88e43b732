#include "main/main_form.h"

#include "main/main_form_parts.h"

#include <json/json.h>

#include <mutex>

#include "core/model/avatar_image.h"
#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/model/startup_tables.h"
#include "core/store/storage_manager.h"
#include "core/startup/program_exit.h"
#include "core/threads/thread_id.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "handset/handset.h"
#include "devices/auth_form.h"
#include "devices/rename_form.h"
#include "devices/upload_form.h"
#include "main/device_item.h"
#include "main/device_tree.h"
#include "main/group_item.h"
#include "main/list_item.h"
#include "main/main_desktop.h"
#include "main/main_messages.h"
#include "main/pad_sort.h"
#include "main/pad_stats.h"
#include "main/preview_item.h"
#include "main/program_icon.h"
#include "main/setting_host_impl.h"
#include "pad/pad_control.h"
#include "pad/pad_control_ic.h"
#include "pad/pad_window_opener.h"
#include "pad/video_frame_render.h"
#include "shop/activity_reminder.h"
#include "shop/activity_switches.h"
#include "shop/article_form.h"
#include "shop/chat_form.h"
#include "shop/countdown_form.h"
#include "shop/group_buying_countdown_form.h"
#include "shop/group_renew_form.h"
#include "shop/invite_form.h"
#include "shop/message_form.h"
#include "shop/order_request.h"
#include "shop/seckill_form.h"
#include "shop/shop_pages.h"
#include "shop/sign_form.h"
#include "shop/verify_form.h"
#include "shop/welfare.h"
#include "ui/base/task_threads.h"
#include "ui/comp/menu_wnd.h"
#include "ui/comp/windows_manager.h"
#include "ui/control/checkbox.h"
#include "ui/control/combo.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/control/richedit.h"
#include "ui/control/tab_box.h"
#include "ui/control/tree_view.h"
#include "ui/core/window_backend.h"
#include "ui_ext/http_image.h"
#include "ui_ext/msgbox.h"

using namespace main_form_parts;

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

std::string ApiUrl(const char* path) { return ConfigManager::GetInstance().GetServiceBaseUrl() + path; }

constexpr std::int64_t kReminderDelayMicroseconds = 5000000;
constexpr std::int64_t kBackgroundPeriodMicroseconds = 600LL * 1000000;

// The display names of the four general tiers and of the custom tier.
const std::vector<std::wstring> kTierRows = {L"全选", L"星耀", L"钻石", L"铂金", L"黄金", L"定制"};

}  // namespace

MainForm::MainForm(bool noPasswordFlag)
    : no_password_flag_(noPasswordFlag), lock_generation_(ConfigManager::GetInstance().AccountLockGeneration()) {}

namespace {

constexpr AppEvent kSubscribed[] = {AppEvent::InstancesChanged, AppEvent::CloseForUpdate,       AppEvent::RenewDevice,
                                    AppEvent::ErrorMessage,     AppEvent::GroupsChanged,        AppEvent::OpenStore,
                                    AppEvent::AccountSwitched,  AppEvent::RenewSelectionChanged};

}  // namespace

MainForm::~MainForm() {
    // This sign-in is over on this computer, unless a later sign-in (a quick account
    // switch) already holds the lock and the signed-in flag.
    ConfigManager::GetInstance().ReleaseAccountOf(lock_generation_);
    HttpClient::GetInstance().CancelTransfers();
    for (AppEvent id : kSubscribed) EventBus::GetInstance().Unsubscribe(id, this);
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
    RegisterSettingHotKeys();
    SetIcon(kProgramIconId);
    SetWindowText(L"Skylet云手机");
    clipboard_watch_.Start(GetMainDesktop().clipboard);
    AttachCaptionButtons();
    if (ui::Control* avatar = FindControl(L"box_avatar")) {
        avatar->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            GetWindowNavigator().OpenAccountWindow(this, false);
            return true;
        }));
    }
    if (auto* version = Find<ui::Label>(this, L"label_main_version")) {
        version->SetText(L"v" + Utf8ToWide(ConfigManager::GetInstance().GetVersion()));
    }
    UpdateUserHeader(ConfigManager::GetInstance().GetUserRecord());
    BindControls();
    SubscribeEvents();

    SetUpShop();
    RequestSysConfig(*this, GetHWND());
    BindPromotions();
    WelfareHost welfare;
    welfare.window = GetHWND();
    welfare.askForPassword = no_password_flag_;
    welfare.computerName = ConfigManager::GetInstance().GetComputerName();
    welfare.signOut = ToWeakCallback([this] { Logout(false, std::string()); });
    welfare.openPasswordPage = ToWeakCallback([this] { GetWindowNavigator().OpenAccountWindow(this, true); });
    // The welfare answer only chooses the device area's page: the list was asked for by this
    // set-up, moments before, and the page changes nothing in it.
    welfare.showDevicePage = [this](int page) {
        if (auto* sub = Find<ui::TabBox>(this, L"tabbox_sub_device")) sub->SelectItem(page);
    };
    // The lock the answer takes is this window's to give back when it ends.
    welfare.lockTaken = [this] { lock_generation_ = ConfigManager::GetInstance().AccountLockGeneration(); };
    RequestRegWelfare(*this, std::move(welfare));

    // Reminders and the unread-articles check a while after the window came up; then every
    // 600 s on the timer thread, which reads no window state, the storage credentials, and
    // back on the UI thread the reminder and the weekly status. Articles are looked at once:
    // the red dot stays until the article window has been read.
    auto remind = ToWeakCallback([this] { RemindPromotions(); });
    nbase::TaskThreads::PostAfter(kThreadUI, groups_[0].ToWeakCallback(remind), kReminderDelayMicroseconds);
    auto periodic = ToWeakCallback([this] { RemindPeriodically(); });
    nbase::TaskThreads::PostEvery(kThreadTimer, groups_[0].ToWeakCallback([periodic] {
        HttpClient::GetInstance().RefreshStsToken();
        nbase::TaskThreads::Post(kThreadUI, periodic);
    }),
                                  kBackgroundPeriodMicroseconds, -1);
    ShowLoading(true);
    RequestInstanceList();
}

void MainForm::RemindPeriodically() {
    promoter_->RequestActivityReminder();
    if (sign_form_ && !sign_form_->IsWindowVisible()) RequestWeeklySignStatus(sign_form_, 0);
}

void MainForm::FillCombo(const wchar_t* name, const std::vector<std::wstring>& rows, int selected) {
    auto* combo = Find<ui::Combo>(this, name);
    if (!combo) return;
    for (const std::wstring& text : rows) {
        auto* row = new ui::ListContainerElement();
        row->SetClass(L"listitem");
        row->SetFixedHeight(30);
        row->SetText(text);
        row->SetStateTextColor(ui::kControlStateNormal, L"white");
        combo->Add(row);
    }
    combo->SelectItem(selected, false);
}

void MainForm::BindControls() {
    UserSettings& settings = UserSettings::GetInstance();
    auto click = [this](const wchar_t* name, std::function<void()> action) {
        if (ui::Control* control = FindControl(name)) {
            control->AttachClick(ToWeakCallback([action](ui::EventArgs*) {
                action();
                return true;
            }));
        }
    };
    auto select = [this](const wchar_t* name, std::function<void()> onSelect, std::function<void()> onUnselect) {
        ui::Control* control = FindControl(name);
        if (!control) return;
        if (onSelect) {
            control->AttachSelect(ToWeakCallback([onSelect](ui::EventArgs*) {
                onSelect();
                return true;
            }));
        }
        if (onUnselect) {
            control->AttachUnSelect(ToWeakCallback([onUnselect](ui::EventArgs*) {
                onUnselect();
                return true;
            }));
        }
    };

    // Side bar.
    select(L"option_device",
           [this] {
               if (auto* tabs = Find<ui::TabBox>(this, L"tabbox_main")) tabs->SelectItem(0);
               if (auto* sub = Find<ui::TabBox>(this, L"tabbox_sub_device")) sub->SelectItem(0);
               ShowLoading(true);
               RequestInstanceList();
           },
           {});
    select(L"option_pay", [this] { shop_->OnOptionPay(); }, {});
    select(L"option_active", [this] { ShowMainTab(2, 0); }, {});
    select(L"option_redemption_code", [this] { ShowMainTab(3, 0); }, {});
    click(L"btn_renew", [this] { shop_->OnRenewButton(); });
    click(L"btn_novice", [this] {
        shop_->page().count = 1;
        SelectSideOption(1);
        ShowMainTab(1, 3);
    });

    // Search bar and folds.
    FillCombo(L"combo_main_system", {L"全选", L"安卓12", L"安卓10", L"安卓8"}, filter_.system);
    FillCombo(L"combo_main_vip", kTierRows, filter_.tier);
    FillCombo(L"combo_main_status", {L"全选", L"正常", L"维护"}, filter_.status);
    FillCombo(L"combo_screen_view", {L"视图100%", L"视图80%", L"视图60%", L"视图40%", L"视图30%", L"视图20%"},
              settings.viewScale);
    auto comboSelect = [this](const wchar_t* name, std::function<void(int)> onIndex) {
        if (auto* combo = Find<ui::Combo>(this, name)) {
            combo->AttachSelect(ToWeakCallback([combo, onIndex](ui::EventArgs*) {
                onIndex(combo->GetCurSel());
                return true;
            }));
        }
    };
    comboSelect(L"combo_main_system", [this](int index) { filter_.system = index; });
    comboSelect(L"combo_main_vip", [this](int index) { filter_.tier = index; });
    comboSelect(L"combo_main_status", [this](int index) { filter_.status = index; });
    comboSelect(L"combo_screen_view", [this](int index) {
        UserSettings& view = UserSettings::GetInstance();
        if (index == view.viewScale) return;
        view.viewScale = index;
        SwitchPreviewPage(0);
    });
    click(L"btn_main_search", [this] { ApplySearchFilter(); });
    auto show = [this](const wchar_t* name, bool visible) {
        if (ui::Control* control = FindControl(name)) control->SetVisible(visible);
    };
    select(
        L"btn_search_fold",
        [this, show] {
            UserSettings::GetInstance().foldSearch = true;
            show(L"search_layout", false);
        },
        [this, show] {
            UserSettings::GetInstance().foldSearch = false;
            show(L"search_layout", true);
        });
    select(
        L"btn_fold",
        [show] {
            show(L"box_fold_page", false);
            show(L"search_layout", false);
        },
        [this, show] {
            show(L"box_fold_page", true);
            auto* searchFold = FindControl(L"btn_search_fold");
            show(L"search_layout", !(searchFold && searchFold->IsSelected()));
        });
    select(
        L"opt_treeview_fold", [show] { show(L"box_treeview", false); }, [show] { show(L"box_treeview", true); });
    if (auto* searchFold = FindControl(L"btn_search_fold")) {
        searchFold->Selected(settings.foldSearch, false);
        show(L"search_layout", !settings.foldSearch);
    }

    BindTickControls();
    BindViewControls();
    BindPaging();
    click(L"btn_sort", [this] { ShowSortMenu(0, [this](int mode) { ApplySort(mode); }); });
    click(L"btn_refresh", [this] {
        ShowLoading(true);
        RequestInstanceList();
    });
    click(L"btn_batch_upload", [this] {
        PadStats stats;
        stats.Collect();
        if (stats.tickedCount == 0) {
            SystemNotice(GetHWND(), L"请先勾选云手机再进行操作");
        } else if (!stats.faultyName.empty()) {
            ShowFaultyNotice(stats.faultyName);
        } else {
            ShowUploadForm(GetHWND());
        }
    });
    click(L"btn_batch_auth", [this] {
        PadStats stats;
        stats.Collect();
        if (stats.ownTickedCount == 0) {
            SystemNotice(GetHWND(), L"筛除已授权和被授权设备后无有效设备，请重新选择");
        } else {
            ShowAuthForm(GetHWND(), 0);
        }
    });
    BindWindowOpeners();
    BindGroupRenewReminder();
    click(L"btn_wnd_close", [this] { OnCloseButton(); });
}

void MainForm::BindTickControls() {
    auto tickButton = [this](const wchar_t* name, TickAction onSelect, std::optional<TickAction> onUnselect) {
        ui::Control* control = FindControl(name);
        if (!control) return;
        control->AttachSelect(ToWeakCallback([this, onSelect](ui::EventArgs*) {
            ApplyTickAction(false, &onSelect);
            RefreshDeviceTree();
            return true;
        }));
        if (onUnselect) {
            control->AttachUnSelect(ToWeakCallback([this, action = *onUnselect](ui::EventArgs*) {
                ApplyTickAction(false, &action);
                RefreshDeviceTree();
                return true;
            }));
        }
    };
    tickButton(L"btn_group_all", {1, true}, TickAction{1, false});
    tickButton(L"option_all", {3, true}, TickAction{3, false});
    if (auto* invert = Find<ui::CheckBox>(this, L"option_invert")) {
        invert->AttachSelect(ToWeakCallback([this, invert](ui::EventArgs*) {
            PadStats stats;
            stats.Collect();
            if (stats.shownTickedCount != 0 && stats.shownTickedCount != stats.shownCount) {
                const TickAction action{2, false};
                ApplyTickAction(false, &action);
                RefreshDeviceTree();
            } else {
                invert->Selected(false, false);
                SystemNotice(GetHWND(), L"没有其他可以反选的云手机");
            }
            return true;
        }));
        invert->AttachUnSelect(ToWeakCallback([this](ui::EventArgs*) {
            const TickAction action{2, false};
            ApplyTickAction(false, &action);
            RefreshDeviceTree();
            return true;
        }));
    }
    if (auto* sync = Find<ui::CheckBox>(this, L"option_sync")) {
        sync->AttachSelect(ToWeakCallback([this, sync](ui::EventArgs*) {
            PadStats stats;
            stats.Collect();
            if (stats.tickedCount > 1) {
                if (tree_) tree_->SetEnabled(false);
                UserData::GetInstance().syncOn = true;
                main_msg::SendSyncStateChanged(GetHWND(), true);
            } else {
                SystemNotice(GetHWND(), L"请先勾选2台云手机再进行同步操作");
                sync->Selected(false, false);
            }
            return true;
        }));
        sync->AttachUnSelect(ToWeakCallback([this](ui::EventArgs*) {
            if (tree_) tree_->SetEnabled(true);
            UserData::GetInstance().syncOn = false;
            main_msg::SendSyncStateChanged(GetHWND(), false);
            return true;
        }));
    }
    tree_ = Find<ui::TreeView>(this, L"padcode_tree");
    tile_list_ = Find<ui::ListBox>(this, L"tile_list");
    for (ui::ListBox* list : {static_cast<ui::ListBox*>(tree_), tile_list_}) {
        if (!list) continue;
        list->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
            OnSelectionChanged();
            return true;
        }));
        // Select-all reports the change itself, once: the recount runs once.
        list->AttachEvent(ui::kEventMouseDoubleClick, ToWeakCallback([list](ui::EventArgs*) {
                              list->SelectAll(false);
                              return true;
                          }));
    }
}

void MainForm::OnSelectionChanged() {
    if (ApplyTickAction(false, nullptr)) RefreshDeviceTree();
}

void MainForm::BindViewControls() {
    auto option = [this](const wchar_t* name, bool preview) {
        if (ui::Control* control = FindControl(name)) {
            control->AttachSelect(ToWeakCallback([this, preview](ui::EventArgs*) {
                SetPreviewMode(preview);
                return true;
            }));
        }
    };
    option(L"btn_screen_preview", true);
    option(L"btn_screen_list", false);
    if (auto* direction = FindControl(L"btn_direction")) {
        direction->Selected(UserSettings::GetInstance().viewDirection == 0, false);
        direction->AttachSelect(ToWeakCallback([this](ui::EventArgs*) {
            UserSettings::GetInstance().viewDirection = 0;
            SwitchPreviewPage(-1);
            return true;
        }));
        direction->AttachUnSelect(ToWeakCallback([this](ui::EventArgs*) {
            UserSettings::GetInstance().viewDirection = 1;
            SwitchPreviewPage(-1);
            return true;
        }));
    }
}

void MainForm::SetPreviewMode(bool preview) {
    if (preview_mode_ == preview) return;
    preview_mode_ = preview;
    if (auto* tabs = Find<ui::TabBox>(this, L"tabbox_device")) tabs->SelectItem(preview ? 0 : 1);
    if (ApplyTickAction(false, nullptr)) return;
    // Nothing displayed before or now: the recount leaves the views alone, but the one that
    // comes to the front may still hold what was displayed when it was last shown.
    if (preview) {
        SwitchPreviewPage(-1);
    } else {
        RebuildListMode();
    }
}

void MainForm::BindPaging() {
    auto previous = [this] {
        if (current_page_ - 1 >= 0) SwitchPreviewPage(current_page_ - 1);
    };
    auto next = [this] {
        if (current_page_ + 1 < page_count_) SwitchPreviewPage(current_page_ + 1);
    };
    if (ui::Control* button = FindControl(L"btn_page_previous")) {
        button->AttachClick(ToWeakCallback([previous](ui::EventArgs*) {
            previous();
            return true;
        }));
    }
    if (ui::Control* button = FindControl(L"btn_page_next")) {
        button->AttachClick(ToWeakCallback([next](ui::EventArgs*) {
            next();
            return true;
        }));
    }
    if (ui::Control* button = FindControl(L"btn_page_go")) {
        button->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            OnGoToPage();
            return true;
        }));
    }
    if (tile_list_) {
        tile_list_->AttachEvent(ui::kEventMouseScrollWheel, ToWeakCallback([previous, next](ui::EventArgs* args) {
                                    // Away from the user: the page before; towards: the next.
                                    if (static_cast<int>(static_cast<std::intptr_t>(args->wParam)) > 0) {
                                        previous();
                                    } else {
                                        next();
                                    }
                                    return false;
                                }));
    }
}

void MainForm::SubscribeEvents() {
    // Each handler copies what it needs on the notifier's thread and posts the rest to the
    // UI thread, bound to this window.
    auto post = [this](AppEvent id, std::function<void()> work) {
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this, work](void*) { nbase::TaskThreads::Post(kThreadUI, ToWeakCallback(work)); };
        EventBus::GetInstance().Subscribe(id, event);
    };
    post(AppEvent::InstancesChanged, [this] {
        if (auto* sub = Find<ui::TabBox>(this, L"tabbox_sub_device")) sub->SelectItem(0);
        ShowLoading(true);
        RequestInstanceList();
    });
    post(AppEvent::CloseForUpdate, [this] { Close(1); });
    post(AppEvent::OpenStore, [this] { shop_->OnOpenStore(); });
    {
        // The renewal target travels in the posted task: a second event before the first
        // task ran must not change the first one's target.
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this](void* param) {
            const auto* code =
                param ? reinterpret_cast<const std::string*>(*static_cast<std::int64_t*>(param)) : nullptr;
            std::string target = code ? *code : std::string();
            nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this, target] { shop_->OnRenewDevice(target); }));
        };
        EventBus::GetInstance().Subscribe(AppEvent::RenewDevice, event);
    }
    error_box_.Subscribe(this, [this] { ShowLoading(false); });
    post(AppEvent::GroupsChanged, [this] { RequestGroupList(); });
    post(AppEvent::AccountSwitched, [this] {
        GetWindowNavigator().OpenSignInWindow(2, std::string());
        DestroyWindow();
    });
    {
        // The renewal count and price are recomputed on the UI thread only.
        auto event = std::make_shared<Event>();
        event->owner = this;
        event->callback = [this](void*) {
            auto recompute = ToWeakCallback([this] { shop_->UpdatePayTotal(); });
            if (nbase::TaskThreads::IsOnThread(kThreadUI)) {
                recompute();
            } else {
                nbase::TaskThreads::Post(kThreadUI, recompute);
            }
        };
        EventBus::GetInstance().Subscribe(AppEvent::RenewSelectionChanged, event);
    }
}

void MainForm::ShowMainTab(int tab, int kind) {
    if (tab == 0) {
        if (auto* tabs = Find<ui::TabBox>(this, L"tabbox_main")) tabs->SelectItem(0);
        if (auto* sub = Find<ui::TabBox>(this, L"tabbox_sub_device")) sub->SelectItem(0);
        ShowLoading(true);
        RequestInstanceList();
        return;
    }
    if (tab != 1) {
        if (auto* tabs = Find<ui::TabBox>(this, L"tabbox_main")) tabs->SelectItem(tab);
        return;
    }
    shop_->ShowMainTab(tab, kind);
}

void MainForm::SelectSideOption(int which) {
    const wchar_t* name = which == 1 ? L"option_pay" : which == 2 ? L"option_active" : nullptr;
    if (!name) return;
    if (auto* option = Find<ui::Option>(this, name)) option->Selected(true, false);
}

MainForm::NetSide MainForm::MakeNetSide() {
    NetSide side;
    side.hwnd = GetHWND();
    side.handOff = hand_off_;
    side.afterHandOff = ToWeakCallback([this] {
        UpdateStatusCounts();
        SetGroupRenewReminder(candidate_);
        BuildPreviewItems();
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
    BuildDeviceTree();
    ApplyTickAction(false, nullptr);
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
        // The tile goes first: it detaches its view from the session.
        if (Item* tile = FindTile(code); tile && tile_list_) tile_list_->Remove(tile);
        store.sessions.erase(code);
        store.padInfos.erase(code);
        std::erase(store.orderedCodes, code);
        std::erase(store.displayedCodes, code);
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

nim_comp::WindowEx* MainForm::Logout(bool clearToken, const std::string& phone) {
    // The account's phone windows first: none may stay open, streaming and taking input.
    ClosePadWindowsForSignOut();
    ConfigManager& config = ConfigManager::GetInstance();
    config.SetSignedIn(false);
    config.ReleaseAccount();
    // The settings held in memory are stored now: the program may end at the sign-in window.
    config.SaveSettings();
    StorageManager& settings = StorageManager::GetInstance();
    settings.SetBool("check_auto", false);
    if (clearToken) settings.SetString("token", "");
    ShowWindow(false, false);
    nim_comp::WindowEx* login = GetWindowNavigator().OpenSignInWindow(0, phone);
    DestroyWindow();
    return login;
}

void MainForm::SignOutLater() {
    nbase::TaskThreads::Post(kThreadUI, ToWeakCallback([this] { Logout(true, std::string()); }));
}

void MainForm::UpdateUserHeader(const UserRecord& user) {
    if (auto* image = dynamic_cast<ui::HttpImage*>(FindControl(L"ctl_avatar"))) {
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
    for (auto& group : groups_) group.Cancel();
    ConfigManager::GetInstance().SaveSettings();
    nim_comp::WindowsManager::GetInstance()->DestroyAllWindows(this);
    EndProgramWhenNoBrowser();
}

void MainForm::OnFinalMessage(ui::HWND hwnd) {
    // Nobody waits for a list this window will never take.
    if (hand_off_) hand_off_->Signal();
    for (auto& group : groups_) group.Cancel();
    clipboard_watch_.Stop();
    RemoveTrayIcon();
    UserData::GetInstance().sessions.clear();
    for (AppEvent id : kSubscribed) EventBus::GetInstance().Unsubscribe(id, this);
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
