#include "main/group_list_menu.h"
#include "main/device_item.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/text_convert.h"
#include "core/model/event_bus.h"
#include "core/model/tier_logo.h"
#include "core/model/user_data.h"
#include "core/util/util_time.h"
#include "devices/rename_form.h"
#include "main/device_list_host.h"
#include "main/group_item.h"
#include "main/main_messages.h"
#include "ui/core/box.h"
#include "ui/comp/menu_wnd.h"
#include "ui/control/label.h"
#include "ui/core/window.h"
#include "ui/core/window_backend.h"
#include "ui_ext/msgbox.h"
#include "ui_ext/toggle_event.h"

namespace {

constexpr std::int64_t kRedBelowSeconds = 259200;  // under three days left
constexpr const wchar_t* kAuthorizedMe = L"pad/authorized_me_flag_small.png";
constexpr const wchar_t* kAuthorizedOther = L"pad/authorized_other_flag_small.png";

// The time left as the row shows it; the service's count is read as a 32-bit count of
// seconds, clamped rather than wrapped so a huge value never reads as a negative one.
std::wstring TimeLeftText(std::int64_t expireSeconds) {
    const std::int64_t clamped = std::clamp<std::int64_t>(expireSeconds, std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max());
    return FormatDuration(clamped);
}

std::wstring AuthorizationFlag(int isAuthorized) {
    if (isAuthorized == 1) return kAuthorizedMe;
    if (isAuthorized == 2) return kAuthorizedOther;
    return L"";
}

void SetBadge(ui::Control* row, const PadInfo& pad) {
    if (ui::Control* vip = row->FindSubControl(L"control_vip")) vip->SetBkImage(TierLogoImage(pad.vipCode));
}

// Name, time left in red under three days; returns the time text.
std::wstring SetNameAndTimeLeft(ui::Control* row, const PadInfo& pad) {
    const std::wstring left = TimeLeftText(pad.expireSeconds);
    if (auto* title = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_title"))) {
        title->SetText(Utf8ToWide(pad.instanceName));
    }
    if (auto* desc = dynamic_cast<ui::Label*>(row->FindSubControl(L"label_desc"))) {
        desc->SetText(left);
        desc->SetTextColor(pad.expireSeconds < kRedBelowSeconds ? L"red" : L"black");
        desc->Invalidate();
    }
    return left;
}

void SetAuthorizationFlag(ui::Control* row, const std::wstring& picture) {
    if (ui::Control* flag = row->FindSubControl(L"control_authorize_flag")) flag->SetBkImage(picture);
}

int TickedPhoneCount() {
    const UserData& data = UserData::GetInstance();
    int count = 0;
    for (const std::string& code : data.orderedCodes) {
        auto it = data.padInfos.find(code);
        if (it != data.padInfos.end() && it->second && it->second->ticked) ++count;
    }
    return count;
}

// The group list the main window may have opened beside the menu.
void CloseGroupListMenu(bool keepUnderCursor) {
    const ui::HWND hwnd = ui::FindWindow(nim_comp::CMenuWnd::kClassName, nim_comp::CMenuWnd::kClassName);
    ui::Window* list = ui::WindowFromHandle(hwnd);
    if (!list) return;
    if (keepUnderCursor && list->GetWindowRect().Contains(ui::Screen::GetCursorPos())) return;
    list->DestroyWindow();
}

// The row's context menu: when it goes, the group list opened beside it goes too.
class RowMenu : public nim_comp::CMenuWnd {
public:
    using CMenuWnd::CMenuWnd;
    void OnFinalMessage(ui::HWND hwnd) override {
        CloseGroupListMenu(false);
        CMenuWnd::OnFinalMessage(hwnd);
    }
};

}  // namespace

DeviceItem::DeviceItem() = default;

DeviceItem::~DeviceItem() = default;

void DeviceItem::InitItem(std::shared_ptr<PadInfo> pad) {
    pad_ = std::move(pad);
    SetContextMenuUsed(true);
    checkbox_select_ = dynamic_cast<ui::CheckBox*>(FindSubControl(L"checkbox_select"));
    // The flag alone: selected through the tree, the row would take the selection from the
    // row selected before it and raise that row's unselect, which unshows its phones.
    SetSelectedFlag(pad_->shown);
    ui::AttachToggle(*this, [this](bool on) { OnShownChanged(on); });
    AttachEvent(ui::kEventMouseMenu, [this](ui::EventArgs*) {
        ShowMenu();
        return true;
    });
    if (checkbox_select_) {
        checkbox_select_->Selected(pad_->ticked, false);
        ui::AttachToggle(*checkbox_select_, [this](bool on) { OnTickChanged(on); });
    }
    SetBadge(this, *pad_);
    SetToolTipText(Utf8ToWide(pad_->instanceName) + L"  " + SetNameAndTimeLeft(this, *pad_));
    SetAuthorizationFlag(this, AuthorizationFlag(pad_->isAuthorized));
}

void DeviceItem::Refresh(std::shared_ptr<PadInfo> pad) {
    if (!pad) return;
    pad_ = std::move(pad);
    if (checkbox_select_) checkbox_select_->Selected(pad_->ticked, false);
    SetToolTipText(Utf8ToWide(pad_->instanceName) + L"  " + SetNameAndTimeLeft(this, *pad_));
    SetAuthorizationFlag(this, AuthorizationFlag(pad_->isAuthorized));
}

void DeviceItem::Mirror(bool selected, bool notify, bool alsoTick) {
    if (!pad_) return;
    pad_->shown = selected;
    if (!alsoTick) return;
    pad_->ticked = selected;
    if (checkbox_select_) checkbox_select_->Selected(selected, notify);
}

void DeviceItem::Select(bool selected, bool notify, bool alsoTick) {
    if (!IsEnabled()) return;
    auto alive = GetWeakFlag();
    Mirror(selected, notify, alsoTick);
    if (alive.expired()) return;  // a tick handler rebuilt the tree
    ui::TreeNode::ApplySelection(selected, notify, false);
}

void DeviceItem::ApplySelection(bool select, bool raiseEvent, bool byList) {
    if (!IsEnabled()) return;
    Mirror(select, raiseEvent, false);
    ui::TreeNode::ApplySelection(select, raiseEvent, byList);
}

void DeviceItem::OnShownChanged(bool shown) {
    pad_->shown = shown;
    if (auto* host = dynamic_cast<DeviceListHost*>(GetWindow())) host->ApplyTickAction(false, nullptr);
}

void DeviceItem::OnTickChanged(bool ticked) {
    pad_->ticked = ticked;
    auto* host = dynamic_cast<DeviceListHost*>(GetWindow());
    if (!host) return;
    // The recount may re-lay the window; the tree refresh only rewrites texts.
    host->ApplyTickAction(false, nullptr);
    host->RefreshDeviceTree();
}

void DeviceItem::ShowMenu() {
    if (!pad_ || !GetWindow()) return;
    const int ticked = TickedPhoneCount();
    const ui::HWND main = GetWindow()->GetHWND();
    auto* menu = new RowMenu(main);
    if (!menu->Init(kMenuFile, L"formDeck", ui::Screen::GetCursorPos())) {
        delete menu;
        return;
    }
    // The handlers below hold the record and the window's handle, never the row: the
    // menu may outlive a rebuild of the tree.
    const std::shared_ptr<PadInfo> pad = pad_;
    if (auto* label = dynamic_cast<ui::Label*>(menu->FindControl(L"label_vmid"))) {
        label->SetText(L"复制设备号[" + Utf8ToWide(pad->instanceId) + L"]");
    }
    if (ui::Control* copy = menu->FindControl(L"menu_copy")) {
        copy->AttachSelect([main, pad](ui::EventArgs*) {
            const std::string code = pad->instanceCode;
            ui::SendMessage(main, WM_MAIN_COPY_IDS, reinterpret_cast<ui::WPARAM>(code.c_str()), 0);
            return true;
        });
    }
    if (ui::Control* rename = menu->FindControl(L"menu_rename")) {
        rename->AttachSelect([pad](ui::EventArgs*) {
            ShowRenameForm(pad);
            return true;
        });
    }
    if (ui::Control* batch = menu->FindControl(L"menu_batch_rename")) {
        batch->SetEnabled(ticked > 0);
        if (ui::Control* label = menu->FindControl(L"label_batch_rename")) label->SetEnabled(ticked > 0);
        batch->AttachSelect([main](ui::EventArgs*) {
            ui::SendMessage(main, WM_MAIN_RENAME, 0, 0);
            return true;
        });
    }
    if (ui::Control* pay = menu->FindControl(L"menu_pay")) {
        pay->AttachSelect([main, pad](ui::EventArgs*) {
            if (pad->customize == 2) {
                OpenMsgBox(main, nullptr, L"该云手机请用激活码续费", L"系统提示", L"STRING_OK", true, L"", false);
                return true;
            }
            const std::string code = pad->instanceCode;
            EventBus::GetInstance().Notify(AppEvent::RenewDevice, EventBus::PointerParam(&code));
            return true;
        });
    }
    if (ui::Control* group = menu->FindControl(L"menu_group")) {
        group->AttachEvent(ui::kEventMouseEnter, [main, pad, group](ui::EventArgs*) {
            const std::string code = pad->instanceCode;
            ui::SendMessage(main, WM_MAIN_GROUP_MENU, reinterpret_cast<ui::WPARAM>(code.c_str()),
                            reinterpret_cast<ui::LPARAM>(group));
            return true;
        });
        group->AttachEvent(ui::kEventMouseLeave, [](ui::EventArgs* args) {
            if (LeftForAnotherEntry(*args)) CloseGroupListMenuSoon();
            return true;
        });
    }
    menu->Show();
}

DeviceVipItem::DeviceVipItem() = default;

DeviceVipItem::~DeviceVipItem() = default;

void DeviceVipItem::InitItem(std::shared_ptr<PadInfo> pad) {
    pad_ = std::move(pad);
    // A selected row looks like any other: only the tick matters on this tree.
    HideSelectedLook(*this);
    checkbox_select_ = dynamic_cast<ui::CheckBox*>(FindSubControl(L"checkbox_select"));
    ListContainerElement::Selected(pad_->activeSelected, false);
    if (checkbox_select_) {
        checkbox_select_->Selected(pad_->activeTicked, false);
        ui::AttachToggle(*checkbox_select_, [this](bool on) { OnTickChanged(on); });
    }
    SetBadge(this, *pad_);
    SetNameAndTimeLeft(this, *pad_);
    SetAuthorizationFlag(this, L"");
}

void DeviceVipItem::Refresh() {
    if (!pad_) return;
    if (checkbox_select_) checkbox_select_->Selected(pad_->activeTicked, false);
    SetNameAndTimeLeft(this, *pad_);
    SetAuthorizationFlag(this, L"");
}

void DeviceVipItem::OnTickChanged(bool ticked) {
    pad_->activeTicked = ticked;
    if (auto* group = dynamic_cast<GroupVipItem*>(GetParentNode())) group->UpdateTickState();
}

void DeviceVipItem::Mirror(bool selected, bool notify, bool alsoTick) {
    if (!pad_) return;
    pad_->activeSelected = selected;
    if (!alsoTick) return;
    pad_->activeTicked = selected;
    if (checkbox_select_) checkbox_select_->Selected(selected, notify);
}

void DeviceVipItem::Select(bool selected, bool notify, bool alsoTick) {
    if (!IsEnabled()) return;
    auto alive = GetWeakFlag();
    Mirror(selected, notify, alsoTick);
    if (alive.expired()) return;
    ui::TreeNode::ApplySelection(selected, notify, false);
}

void DeviceVipItem::ApplySelection(bool select, bool raiseEvent, bool byList) {
    if (!IsEnabled()) return;
    Mirror(select, raiseEvent, false);
    ui::TreeNode::ApplySelection(select, raiseEvent, byList);
}
