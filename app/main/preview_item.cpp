#include "main/preview_item.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "base/text_convert.h"
#include "core/store/config_manager.h"
#include "core/model/event_bus.h"
#include "core/net/http_client.h"
#include "core/threads/thread_id.h"
#include "core/model/tier_logo.h"
#include "core/model/user_data.h"
#include "core/store/user_settings.h"
#include "core/util/util_time.h"
#include "main/main_messages.h"
#include "main/pad_menu.h"
#include "pad/pad_control.h"
#include "pad/video_view.h"
#include "ui/base/task_threads.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/control/tab_box.h"
#include "ui/core/window.h"
#include "ui/resource/global_manager.h"
#include "ui_ext/msgbox.h"

namespace {

constexpr std::int64_t kSecondMicroseconds = 1000000;
constexpr const wchar_t* kChangeConfirm =
    L"将为您随机更换一台云手机，云手机内数据将自动清空，是否确定更换？（注：更换操作不可逆，确定之后数据被清空无法找回"
    L"）";

std::int64_t RealNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t (*g_now)() = &RealNow;

std::wstring HexColor(std::uint32_t argb) {
    wchar_t text[16];
    std::swprintf(text, 16, L"#%X", argb);
    return text;
}

}  // namespace

void SetTileClockForTesting(std::int64_t (*now)()) { g_now = now ? now : &RealNow; }

std::int64_t SecondsLeft(const PadInfo& pad, std::int64_t listTime, std::int64_t now) {
    return listTime + pad.expireSeconds - now;
}

Item::Item(std::shared_ptr<PadInfo> pad) : pad_(std::move(pad)) {}

Item::~Item() {
    // The session's output leaves the view before the view goes.
    if (auto session = session_.lock()) {
        if (session->GetPreviewItem() == this) session->SetPreviewItem(nullptr);
    }
}

Item* Item::Create(std::shared_ptr<PadInfo> pad) {
    auto* tile = new Item(std::move(pad));
    if (!ui::GlobalManager::Instance().FillBox(tile, kLayout)) {
        delete tile;
        return nullptr;
    }
    tile->SetName(Utf8ToWide(tile->pad_->instanceCode));
    return tile;
}

ui::HWND Item::MainWindow() const { return GetWindow() ? GetWindow()->GetHWND() : nullptr; }

std::shared_ptr<PadControl> Item::Session() const { return session_.lock(); }

void Item::AttachSession(const std::shared_ptr<PadControl>& session) {
    session_ = session;
    if (video_) video_->SetDataID(Utf8ToWide(pad_->instanceCode));
}

void Item::InitItem() {
    tabs_ = dynamic_cast<ui::TabBox*>(FindSubControl(L"tabbox_item"));
    statusBk_ = FindSubControl(L"status_bk");
    statusText_ = dynamic_cast<ui::Label*>(FindSubControl(L"status_text"));
    expireLabel_ = dynamic_cast<ui::Label*>(FindSubControl(L"label_expire_time"));
    title_ = dynamic_cast<ui::Label*>(FindSubControl(L"label_title"));
    badge_ = FindSubControl(L"control_vip");
    tickBox_ = dynamic_cast<ui::CheckBox*>(FindSubControl(L"checkbox_group"));
    authorizedFlag_ = FindSubControl(L"control_authorized_flag");
    video_ = dynamic_cast<ui::DuiVideoView*>(FindSubControl(L"video_view"));
    maintenance_ = FindSubControl(L"img_maintenance_bg");
    maintenanceText_ = dynamic_cast<ui::Label*>(FindSubControl(L"label_maintenance"));
    pictureHint_ = dynamic_cast<ui::Label*>(FindSubControl(L"label_picture_hint"));

    RefreshSyncState();
    if (badge_) badge_->SetBkImage(TierLogoImage(pad_->vipCode));
    UpdateTitle();
    UpdateTick(pad_->ticked);
    RefreshInfo();
    if (bound_) return;
    bound_ = true;
    if (ui::Control* change = FindSubControl(L"btn_changeDevice")) {
        change->AttachClick([this](ui::EventArgs*) {
            ConfirmChangeDevice();
            return true;
        });
    }
    if (tickBox_) {
        tickBox_->AttachSelect([this](ui::EventArgs*) {
            OnTickBox(true);
            return true;
        });
        tickBox_->AttachUnSelect([this](ui::EventArgs*) {
            OnTickBox(false);
            return true;
        });
    }
    if (statusBk_) {
        statusBk_->AttachEvent(ui::kEventMouseButtonDown, [this](ui::EventArgs*) {
            RequestServerToken();
            return true;
        });
    }
    if (video_) {
        video_->SetName(Utf8ToWide(pad_->instanceCode));
        video_->SetContextMenuUsed(true);
        video_->AttachEvent(ui::kEventMouseButtonUp, [this](ui::EventArgs*) {
            RequestServerToken();
            return true;
        });
        video_->AttachEvent(ui::kEventMouseMenu, [this](ui::EventArgs* args) {
            ui::UiPoint at = args->ptMouse;
            if (GetWindow()) at = GetWindow()->ClientToScreen(at);
            ShowPadMenu(MainWindow(), pad_, false, at);
            return true;
        });
    }
}

VideoFrameRender* Item::GetVideoDisplay() { return video_; }

void Item::SetOrientation(int orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    if (video_) video_->SetOrientation(orientation);
    if (maintenance_) maintenance_->SetBkImage(orientation == 1 ? L"pad/maintenance-v.png" : L"pad/maintenance-h.png");
}

void Item::SetTileSize(int width, int height, int sizeMode) {
    sizeMode_ = sizeMode;
    if (width >= -2) SetFixedWidth(width);
    if (height >= -2) SetFixedHeight(height);
}

void Item::RefreshSyncState() {
    if (!tabs_) return;
    if (pad_->overSoldDevice) {
        tabs_->SelectItem(kPageFault);
        return;
    }
    const auto session = Session();
    const bool windowOpen = session && session->GetWindowOpenFlag() != 0;
    if (!pad_->statusText.empty() || windowOpen) {
        tabs_->SelectItem(kPageStatus);
        if (!statusBk_ || !statusText_) return;
        PlaceStatusText();
        if (!pad_->statusText.empty()) {
            statusBk_->SetBkColor(L"darkcolor");
            statusText_->SetFont(L"system_bold_14");
            statusText_->SetTextColor(L"white");
            statusText_->SetText(pad_->statusText);
            return;
        }
        const UserData& store = UserData::GetInstance();
        statusBk_->SetBkColor(L"bk_sync_status");
        statusText_->SetTextColor(L"black");
        if (!store.syncOn) {
            statusText_->SetText(L"正在播放");
        } else if (store.syncMasterCode == pad_->instanceCode) {
            statusText_->SetText(L"正在播放\n主控");
        } else {
            statusText_->SetText(L"正在播放\n非主控");
        }
        statusText_->SetFont(sizeMode_ >= 4 ? L"system_12" : sizeMode_ >= 2 ? L"system_14" : L"system_18");
        return;
    }
    tabs_->SelectItem(pad_->maintenanceStatus == 1 ? kPageMaintenance : kPageVideo);
    if (pad_->maintenanceStatus == 1 && maintenanceText_) {
        // Says what the phone is doing, as the other pages do: the service's words, else the state.
        maintenanceText_->SetText(pad_->maintenanceText.empty() ? std::wstring(L"维护中")
                                                                : Utf8ToWide(pad_->maintenanceText));
        maintenanceText_->SetFont(sizeMode_ >= 4 ? L"system_12" : L"system_14");
    }
}

void Item::PlaceStatusText() {
    // On a tile large enough for the group-renewal notice, which lies over the tile's middle,
    // the words take the part of the page below the notice, countdown or not, so that they stay
    // in sight; smaller tiles have no room to spare and centre them on the whole page.
    int top = 0;
    if (sizeMode_ < 2) {
        const ui::Control* header = title_ ? title_->GetParent() : nullptr;
        const int above = (header ? header->GetFixedHeight() : 0) + static_cast<int>(GetPadding().top);
        top = std::max(0, GetFixedHeight() / 2 + ui::Control::ScaleInt(kNoticeHalfHeight) - above);
    }
    statusText_->ApplyAttribute(L"height", L"stretch");
    statusText_->ApplyAttribute(L"valign", L"center");
    statusText_->SetMargin(ui::UiRect(0, top, 0, 0));
}

void Item::UpdateTitle() {
    if (!title_) return;
    const std::wstring text = Utf8ToWide(pad_->instanceName + "(" + pad_->instanceId + ")");
    title_->SetText(text);
    title_->SetToolTipText(text);
}

void Item::SetTitleColor(const std::wstring& color) {
    if (title_) title_->SetTextColor(color);
}

void Item::UpdateTick(bool ticked) {
    tickedCopy_ = ticked;
    if (tickBox_) tickBox_->Selected(ticked, false);
}

bool Item::IsLargeTile() const {
    const int width = GetFixedWidth();
    return orientation_ == 1 ? width > ui::Control::ScaleInt(60) : width > ui::Control::ScaleInt(110);
}

void Item::RefreshInfo() {
    RefreshSyncState();
    if (badge_) badge_->SetBkImage(TierLogoImage(pad_->vipCode));
    UpdateTitle();
    if (!countdown_running()) SetTitleColor(L"black");
    UpdateTick(pad_->ticked);
    if (authorizedFlag_) {
        authorizedFlag_->SetVisible(pad_->isAuthorized != 0);
        const bool large = IsLargeTile();
        const bool toMe = pad_->isAuthorized == 1;
        if (large) {
            authorizedFlag_->SetBkImage(toMe ? L"pad/authorized_me_flag.png" : L"pad/authorized_other_flag.png");
        } else {
            authorizedFlag_->SetBkImage(toMe ? L"pad/authorized_me_flag_small.png"
                                             : L"pad/authorized_other_flag_small.png");
        }
        authorizedFlag_->SetFixedWidth(large ? 60 : 20);
    }
    CheckCountdown();
}

void Item::CheckCountdown() {
    if (!UserSettings::GetInstance().expireFlashing && !countdown_running()) return;
    const std::int64_t left = SecondsLeft(*pad_, UserData::GetInstance().lastListTime, g_now());
    if (!UserSettings::GetInstance().expireFlashing || left <= 0 || left > kCountdownSeconds) {
        StopCountdown();
        return;
    }
    if (countdown_running()) return;
    countdownRunning_ = true;
    countdownLeft_ = left;
    countdownTicks_ = 0;
    textAlert_ = true;
    borderAlert_ = true;
    if (expireLabel_) {
        expireLabel_->SetText(L"剩余时间 " + FormatRemainingTime(left));
        expireLabel_->SetVisible(true);
    }
    SetPadding(ui::UiRect{1, 1, 1, 1});
    nbase::TaskThreads::PostEvery(kThreadUI, countdown_.ToWeakCallback([this] { CountdownTick(); }),
                                  kSecondMicroseconds, -1);
}

void Item::CountdownTick() {
    --countdownLeft_;
    ++countdownTicks_;
    const bool textChanges =
        countdownTicks_ == 1 || countdownTicks_ % 60 == 0 || (countdownLeft_ >= 0 && countdownLeft_ <= 180);
    if (textChanges) {
        if (expireLabel_) {
            expireLabel_->SetText(countdownLeft_ < 1 ? std::wstring(L"设备已到期")
                                                     : L"剩余时间 " + FormatRemainingTime(countdownLeft_));
            // The label's outline flashes; its text keeps its own colour.
            expireLabel_->ApplyAttribute(L"strokecolor", HexColor(textAlert_ ? kAlertColor : kTextBlue));
            expireLabel_->Invalidate();
        }
        if (title_) title_->SetTextColorValue(textAlert_ ? kAlertColor : kTextBlue);
        textAlert_ = !textAlert_;
    }
    // The border goes on flashing past the end, with "设备已到期", until the next list stops it.
    SetBorderColor(HexColor(borderAlert_ ? kAlertColor : kBorderGreen));
    borderAlert_ = !borderAlert_;
}

void Item::StopCountdown() {
    countdown_.Cancel();
    countdownRunning_ = false;
    countdownLeft_ = 0;
    countdownTicks_ = 0;
    SetBorderColor(L"splitline_level2");
    SetTitleColor(L"black");
    SetPadding(ui::UiRect{0, 0, 0, 0});
    if (expireLabel_) expireLabel_->SetVisible(false);
}

void Item::SetVisible(bool visible) {
    if (!visible && countdown_running()) StopCountdown();
    // Each stay on the page waits for a picture afresh.
    if (visible != IsVisible()) pictureWait_ = 0;
    ui::ListContainerElement::SetVisible(visible);
    RefreshPictureHint();
}

void Item::RefreshPictureHint() {
    if (!pictureHint_) return;
    // The hint lies over the picture: it goes once the view holds one.
    const bool hasPicture = video_ && video_->PictureWidth() > 0;
    pictureHint_->SetVisible(!hasPicture);
    if (hasPicture || !IsVisible()) {
        StopPictureTimer();
        return;
    }
    const bool waiting = Session() && pictureWait_ < kPictureWaitSeconds;
    pictureHint_->SetText(waiting ? kPictureLoading : kNoPicture);
    if (!waiting) {
        StopPictureTimer();
        return;
    }
    if (pictureTimerOn_) return;
    pictureTimerOn_ = true;
    nbase::TaskThreads::PostEvery(kThreadUI, pictureTimer_.ToWeakCallback([this] {
        ++pictureWait_;
        RefreshPictureHint();
    }),
                                  kSecondMicroseconds, -1);
}

void Item::StopPictureTimer() {
    pictureTimer_.Cancel();
    pictureTimerOn_ = false;
}

void Item::ApplySelection(bool select, bool raiseEvent, bool byList) {
    if (byList) {
        // The grid's selection (clicks, bands, select-all) ticks quietly: the window
        // recounts once on the grid's own select event.
        pad_->ticked = select;
        UpdateTick(select);
        SetTitleColor(select ? L"blue" : L"black");
    }
    ui::ListContainerElement::ApplySelection(select, raiseEvent, byList);
}

void Item::OnTickBox(bool ticked) {
    pad_->ticked = ticked;
    tickedCopy_ = ticked;
    const ui::HWND main = MainWindow();
    if (!main) return;
    main_msg::SendTickChanged(main, ticked ? true : pad_->shown, nullptr);
    main_msg::SendRefreshTree(main);
}

void Item::RequestServerToken() {
    if (!pad_->statusText.empty()) return;
    if (pad_->supplierKind != kSupplierBaidu) {
        OpenPad();
        return;
    }
    ::RequestServerToken(pad_->instanceCode,
                         alive_.ToWeakCallback([this](const ServerTokenReply& reply) { OnServerToken(reply); }));
}

void Item::OnServerToken(const ServerTokenReply& reply) {
    ApplyServerTokenReply(*pad_, reply, true);
    OpenPad();
}

void Item::OpenPad() {
    if (const ui::HWND main = MainWindow()) main_msg::SendOpenPad(main, pad_->instanceCode);
}

void Item::ConfirmChangeDevice() {
    const std::int64_t id = pad_->id;
    OpenMsgBox(MainWindow(), alive_.ToWeakCallback([id](MsgBoxResult result) {
        if (result != MB_YES) return;
        char path[64];
        std::snprintf(path, sizeof path, "/app/instance/change/%lld", static_cast<long long>(id));
        HttpClient::GetInstance().Request(
            ConfigManager::GetInstance().GetServiceBaseUrl() + path,
            [](const Json::Value&) { EventBus::GetInstance().Notify(AppEvent::InstancesChanged, 0); }, "POST",
            std::string(), kThreadNet);
    }),
               kChangeConfirm, L"系统提示", L"确定", false, L"取消", false);
}
