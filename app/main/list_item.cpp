#include "main/list_item.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/text_convert.h"
#include "core/model/tier_logo.h"
#include "core/model/user_data.h"
#include "core/util/util_time.h"
#include "main/main_messages.h"
#include "main/pad_menu.h"
#include "ui/control/checkbox.h"
#include "ui/control/label.h"
#include "ui/core/window.h"
#include "ui/resource/global_manager.h"

ListItem::ListItem(std::shared_ptr<PadInfo> pad) : pad_(std::move(pad)) {}

ListItem* ListItem::Create(std::shared_ptr<PadInfo> pad) {
    auto* row = new ListItem(std::move(pad));
    if (!ui::GlobalManager::Instance().FillBox(row, kLayout)) {
        delete row;
        return nullptr;
    }
    row->SetName(Utf8ToWide(row->pad_->instanceCode));
    return row;
}

ui::HWND ListItem::MainWindow() const { return GetWindow() ? GetWindow()->GetHWND() : nullptr; }

void ListItem::InitItem() {
    AttachEvent(ui::kEventMouseButtonUp, [this](ui::EventArgs*) {
        RequestServerToken();
        return true;
    });
    SetContextMenuUsed(true);
    AttachEvent(ui::kEventMouseMenu, [this](ui::EventArgs* args) {
        if (UserData::GetInstance().syncOn) return true;
        ui::UiPoint at = args->ptMouse;
        if (GetWindow()) at = GetWindow()->ClientToScreen(at);
        ShowPadMenu(MainWindow(), pad_, true, at);
        return true;
    });
    tickBox_ = dynamic_cast<ui::CheckBox*>(FindSubControl(L"checkbox_select"));
    if (tickBox_) tickBox_->Selected(pad_->ticked, false);
    ui::ListContainerElement::ApplySelection(pad_->ticked, false, false);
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
    if (ui::Control* badge = FindSubControl(L"control_vip")) badge->SetBkImage(TierLogoImage(pad_->vipCode));
    auto setText = [this](const wchar_t* name, const std::wstring& text) {
        if (auto* label = dynamic_cast<ui::Label*>(FindSubControl(name))) label->SetText(text);
    };
    setText(L"label_name", Utf8ToWide(pad_->instanceName));
    // The duration text reads a 32-bit count of seconds: a larger value shows as its most.
    const std::int64_t seconds = std::clamp<std::int64_t>(pad_->expireSeconds, std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max());
    setText(L"label_date", FormatDuration(seconds));
    setText(L"label_system", Utf8ToWide(pad_->deviceVersionName));
    setText(L"label_status", pad_->maintenanceStatus == 1 ? L"维护" : L"在线");
    if (ui::Control* flag = FindSubControl(L"control_authorize_flag")) {
        flag->SetVisible(pad_->isAuthorized != 0);
        flag->SetBkImage(pad_->isAuthorized == 1 ? L"pad/authorized_me_flag_small.png"
                                                 : L"pad/authorized_other_flag_small.png");
    }
}

void ListItem::ApplySelection(bool select, bool raiseEvent, bool byList) {
    if (byList) {
        pad_->ticked = select;
        if (tickBox_) tickBox_->Selected(select, false);
    }
    ui::ListContainerElement::ApplySelection(select, raiseEvent, byList);
}

void ListItem::OnTickBox(bool ticked) {
    if (UserData::GetInstance().syncOn) {
        // Group control holds the ticks: the box goes back at once.
        if (tickBox_) tickBox_->Selected(!ticked, false);
        return;
    }
    pad_->ticked = ticked;
    const ui::HWND main = MainWindow();
    if (!main) return;
    main_msg::SendTickChanged(main, ticked ? true : pad_->shown, nullptr);
    main_msg::SendRefreshTree(main);
}

void ListItem::RequestServerToken() {
    if (pad_->supplierKind != kSupplierBaidu) {
        OpenPad();
        return;
    }
    ::RequestServerToken(pad_->instanceCode,
                         alive_.ToWeakCallback([this](const ServerTokenReply& reply) { OnServerToken(reply); }));
}

void ListItem::OnServerToken(const ServerTokenReply& reply) {
    ApplyServerTokenReply(*pad_, reply, false);
    OpenPad();
}

void ListItem::OpenPad() {
    if (const ui::HWND main = MainWindow()) main_msg::SendOpenPad(main, pad_->instanceCode);
}
