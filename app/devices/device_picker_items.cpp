#include "devices/device_picker_items.h"

#include "base/text_convert.h"
#include "core/model/tier_logo.h"
#include "core/util/util_time.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/core/window.h"
#include "ui_ext/selected_look.h"
#include "ui_ext/toggle_event.h"

namespace {

constexpr std::int64_t kRedBelowSeconds = 259200;  // three days

}  // namespace

DeviceGroupItem::DeviceGroupItem(std::shared_ptr<GroupInfo> group) : group_(std::move(group)) {}

DeviceGroupItem::~DeviceGroupItem() = default;

DevicePickerHost* DeviceGroupItem::Host() const { return dynamic_cast<DevicePickerHost*>(GetWindow()); }

void DeviceGroupItem::InitItem() {
    // A picked row shows its state through its tick box only.
    HideSelectedLook(*this);
    checkbox_select_ = dynamic_cast<ui::CheckBox*>(FindSubControl(L"checkbox_select"));
    label_title_ = dynamic_cast<ui::Label*>(FindSubControl(L"label_title"));
    if (auto* fold = dynamic_cast<ui::CheckBox*>(FindSubControl(L"chk_fold"))) {
        fold->Selected(group_->transferExpanded, false);
        fold->AttachSelect([this](ui::EventArgs*) {
            group_->transferExpanded = true;
            if (!IsExpand()) SetExpand(true);
            return true;
        });
        fold->AttachUnSelect([this](ui::EventArgs*) {
            group_->transferExpanded = false;
            if (IsExpand()) SetExpand(false);
            return true;
        });
    }
    if (checkbox_select_) {
        ui::AttachToggle(*checkbox_select_, [this](bool on) { OnGroupTick(on); });
    }
}

void DeviceGroupItem::OnGroupTick(bool tick) {
    DevicePickerHost* host = Host();
    if (!host) return;
    if (!tick) checkbox_select_->SetStateImage(ui::kControlStateNormal, kPickerCheckNoImage);
    host->TickGroupRows(this, tick);
}

void DeviceGroupItem::ApplySelection(bool select, bool raiseEvent, bool byList) {
    if (!IsEnabled()) return;
    if (checkbox_select_) checkbox_select_->Selected(select, raiseEvent);
    ui::TreeNode::ApplySelection(select, raiseEvent, byList);
}

DeviceListItem::DeviceListItem() = default;

DeviceListItem::~DeviceListItem() = default;

void DeviceListItem::InitItem(std::shared_ptr<PadInfo> pad) {
    pad_ = std::move(pad);
    HideSelectedLook(*this);
    checkbox_select_ = dynamic_cast<ui::CheckBox*>(FindSubControl(L"checkbox_select"));
    if (checkbox_select_) {
        checkbox_select_->Selected(pad_->transferTicked, false);
        checkbox_select_->AttachSelect([this](ui::EventArgs*) {
            pad_->transferTicked = true;
            if (auto* host = dynamic_cast<DevicePickerHost*>(GetWindow())) host->PhoneTickChanged();
            return true;
        });
        checkbox_select_->AttachUnSelect([this](ui::EventArgs*) {
            pad_->transferTicked = false;
            if (auto* host = dynamic_cast<DevicePickerHost*>(GetWindow())) host->PhoneTickChanged();
            return true;
        });
    }
    if (ui::Control* vip = FindSubControl(L"control_vip")) vip->SetBkImage(TierLogoImage(pad_->vipCode));
    const std::wstring name = Utf8ToWide(pad_->instanceName);
    const std::wstring left = FormatDuration(pad_->expireSeconds);
    if (auto* title = dynamic_cast<ui::Label*>(FindSubControl(L"label_title"))) title->SetText(name);
    if (auto* desc = dynamic_cast<ui::Label*>(FindSubControl(L"label_desc"))) {
        desc->SetText(left);
        desc->SetTextColor(pad_->expireSeconds < kRedBelowSeconds ? L"red" : L"black");
    }
    SetToolTipText(name + L"  " + left);
    if (ui::Control* flag = FindSubControl(L"control_authorize_flag")) flag->SetBkImage(L"");
}

void DeviceListItem::ApplySelection(bool select, bool raiseEvent, bool byList) {
    if (!IsEnabled()) return;
    if (pad_) pad_->transferTicked = select;
    if (checkbox_select_) checkbox_select_->Selected(select, raiseEvent);
    ui::TreeNode::ApplySelection(select, raiseEvent, byList);
}
