#include "devices/renew_list_item.h"

#include "base/text_convert.h"
#include "core/model/event_bus.h"
#include "core/model/tier_logo.h"
#include "core/util/util_time.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/resource/global_manager.h"

RenewListItem::RenewListItem() = default;

RenewListItem::~RenewListItem() = default;

RenewListItem* RenewListItem::Create() {
    auto* row = new RenewListItem();
    if (!ui::GlobalManager::Instance().FillBox(row, kLayout)) {
        delete row;
        return nullptr;
    }
    return row;
}

void RenewListItem::Init(std::shared_ptr<PadInfo> pad) {
    pad_ = std::move(pad);
    chk_device_name_ = dynamic_cast<ui::CheckBox*>(FindSubControl(L"chk_device_name"));
    ApplySelection(pad_->renewSelected, false, false);
    AttachSelect([this](ui::EventArgs*) {
        pad_->renewSelected = true;
        return true;
    });
    AttachUnSelect([this](ui::EventArgs*) {
        pad_->renewSelected = false;
        return true;
    });
    if (chk_device_name_) {
        chk_device_name_->AttachSelect([this](ui::EventArgs*) {
            pad_->renewTicked = true;
            EventBus::GetInstance().Notify(AppEvent::RenewSelectionChanged, 0);
            return true;
        });
        chk_device_name_->AttachUnSelect([this](ui::EventArgs*) {
            pad_->renewTicked = false;
            EventBus::GetInstance().Notify(AppEvent::RenewSelectionChanged, 0);
            return true;
        });
        chk_device_name_->Selected(pad_->renewTicked, false);
    }
    SetDataID(std::to_wstring(pad_->id));
    if (ui::Control* vip = FindSubControl(L"ctl_device_vip")) vip->SetBkImage(TierLogoImage(pad_->vipCode));
    if (auto* title = dynamic_cast<ui::Label*>(FindSubControl(L"label_device_title"))) {
        title->SetText(Utf8ToWide(pad_->instanceName));
    }
    if (auto* expire = dynamic_cast<ui::Label*>(FindSubControl(L"label_device_expire"))) {
        expire->SetText(FormatDuration(static_cast<std::int32_t>(pad_->expireSeconds)));
    }
}

void RenewListItem::ApplySelection(bool select, bool raiseEvent, bool byList) {
    if (!IsEnabled() || !pad_) return;
    pad_->renewSelected = select;
    if (byList) {
        // The list's own selection ticks too, quietly: the page recounts on the list's
        // select event, not on one per row.
        pad_->renewTicked = select;
        if (chk_device_name_) chk_device_name_->Selected(select, false);
    }
    ui::ListContainerElement::ApplySelection(select, raiseEvent, byList);
}
