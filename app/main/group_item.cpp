#include "main/group_item.h"

#include <json/value.h>

#include "base/text_convert.h"
#include "core/model/event_bus.h"
#include "core/net/json_parse.h"
#include "core/model/user_data.h"
#include "devices/device_request.h"
#include "devices/group_form.h"
#include "main/device_item.h"
#include "main/device_list_host.h"
#include "ui/comp/menu_wnd.h"
#include "ui/core/window.h"
#include "ui/core/window_backend.h"
#include "ui_ext/toggle_event.h"

namespace {

// Sets a flag on every phone of the ordered list that `matches`; returns how many.
template <class Match, class Set>
int ForEachPhone(Match matches, Set set) {
    const UserData& data = UserData::GetInstance();
    int count = 0;
    for (const std::string& code : data.orderedCodes) {
        auto it = data.padInfos.find(code);
        if (it == data.padInfos.end() || !it->second || !matches(*it->second)) continue;
        set(*it->second);
        ++count;
    }
    return count;
}

std::shared_ptr<PadInfo> StoredPad(const std::string& code) {
    const UserData& data = UserData::GetInstance();
    auto it = data.padInfos.find(code);
    return it == data.padInfos.end() ? nullptr : it->second;
}

// Deletes the group at the service. The reply is bound to the window, not to a row: it
// usually comes after a refresh has rebuilt the tree, and the groups must be reloaded all
// the same.
void RequestGroupDelete(ui::Window& window, const GroupInfo& group) {
    Json::Value ids(Json::arrayValue);
    ids.append(Json::Int64(group.id));
    Json::Value body(Json::objectValue);
    body["ids"] = ids;
    RequestFor(window, "/app/group/delete", "POST", CompactJson(body),
               [](const Json::Value&) { EventBus::GetInstance().Notify(AppEvent::GroupsChanged, 0); });
}

}  // namespace

GroupRow::GroupRow(std::shared_ptr<GroupInfo> group) : group_(std::move(group)) {}

GroupRow::~GroupRow() = default;

void GroupRow::FindControls() {
    checkbox_select_ = dynamic_cast<ui::CheckBox*>(FindSubControl(L"checkbox_select"));
    label_title_ = dynamic_cast<ui::Label*>(FindSubControl(L"label_title"));
    if (checkbox_select_) {
        ui::AttachToggle(*checkbox_select_, [this](bool on) { TickAll(on); });
    }
    if (auto* fold = dynamic_cast<ui::CheckBox*>(FindSubControl(L"chk_fold"))) {
        fold->Selected(group_->expanded, false);
        ui::AttachToggle(*fold, [this](bool on) { SetExpanded(on); });
    }
}

void GroupRow::SetExpanded(bool on) {
    group_->expanded = on;
    if (auto* fold = dynamic_cast<ui::CheckBox*>(FindSubControl(L"chk_fold"))) fold->Selected(on, false);
    if (IsExpand() != on) SetExpand(on);
}

std::wstring GroupRow::TitleText(int ticked, int rows) const {
    return Utf8ToWide(group_->groupName) + L" (" + std::to_wstring(ticked) + L"/" + std::to_wstring(rows) + L")";
}

void GroupRow::SetTitle(int ticked, int rows) {
    if (!label_title_) return;
    // A long name is cut with "…" inside the row; the whole title stays in the tooltip.
    const std::wstring text = TitleText(ticked, rows);
    label_title_->SetText(text);
    label_title_->SetToolTipText(text);
}

void GroupRow::Mirror(bool selected, bool notify, bool alsoTick) {
    group_->selected = selected;
    if (!alsoTick) return;
    group_->ticked = selected;
    if (checkbox_select_) checkbox_select_->Selected(selected, notify);
}

void GroupRow::Select(bool selected, bool notify, bool alsoTick) {
    if (!IsEnabled()) return;
    auto alive = GetWeakFlag();
    Mirror(selected, notify, alsoTick);
    if (alive.expired()) return;
    ui::TreeNode::ApplySelection(selected, notify, false);
}

void GroupRow::ApplySelection(bool select, bool raiseEvent, bool byList) {
    if (!IsEnabled()) return;
    Mirror(select, raiseEvent, false);
    ui::TreeNode::ApplySelection(select, raiseEvent, byList);
}

void GroupRow::SetPartPicture(bool partly) {
    if (!checkbox_select_) return;
    checkbox_select_->SetStateImage(ui::kControlStateNormal, partly ? kPartCheckImage : kCheckNoImage);
    checkbox_select_->Invalidate();
}

GroupItem::GroupItem(std::shared_ptr<GroupInfo> group) : GroupRow(std::move(group)) {}

GroupItem::~GroupItem() = default;

void GroupItem::InitItem() {
    SetContextMenuUsed(true);
    FindControls();
    // The flag alone, as for the device rows: the tree would raise the unselect of the row
    // selected before. It is the tree's current row all the same, the one the next
    // selection unselects.
    SetSelectedFlag(group_->selected);
    if (group_->selected && GetOwner()) GetOwner()->SetCurrentIndex(GetListIndex());
    ui::AttachToggle(*this, [this](bool on) { ShowAll(on); });
    AttachEvent(ui::kEventMouseMenu, [this](ui::EventArgs*) {
        ShowMenu();
        return true;
    });
}

void GroupItem::ShowAll(bool on) {
    group_->selected = on;
    const std::int64_t id = group_->id;
    ForEachPhone([id](const PadInfo& pad) { return pad.groupId == id; }, [on](PadInfo& pad) { pad.shown = on; });
    RefreshChildren();
}

void GroupItem::TickAll(bool on) {
    group_->ticked = on;
    if (!on) SetPartPicture(false);
    const std::int64_t id = group_->id;
    const int count =
        ForEachPhone([id](const PadInfo& pad) { return pad.groupId == id; }, [on](PadInfo& pad) { pad.ticked = on; });
    auto alive = GetWeakFlag();
    RefreshChildren();
    if (alive.expired()) return;
    SetTitle(on ? count : 0, static_cast<int>(GetChildNodeCount()));
}

void GroupItem::RefreshChildren() {
    for (std::size_t i = 0; i < GetChildNodeCount(); ++i) {
        auto* row = dynamic_cast<DeviceItem*>(GetChildNode(i));
        if (!row || !row->pad()) continue;
        if (auto pad = StoredPad(row->pad()->instanceCode)) row->Refresh(pad);
    }
    if (auto* host = dynamic_cast<DeviceListHost*>(GetWindow())) host->ApplyTickAction(false, nullptr);
}

void GroupItem::ShowMenu() {
    if (group_->id <= 0 || !GetWindow()) return;
    const ui::HWND owner = GetWindow()->GetHWND();
    auto* menu = new nim_comp::CMenuWnd(owner);
    if (!menu->Init(kMenuFile, L"formDeck", ui::Screen::GetCursorPos())) {
        delete menu;
        return;
    }
    // The entries hold the group and the window, never the row: a refresh may rebuild the
    // tree while the menu is open, and the choice still stands.
    const std::shared_ptr<GroupInfo> group = group_;
    if (ui::Control* del = menu->FindControl(L"menu_del")) {
        del->AttachSelect([owner, group](ui::EventArgs*) {
            if (ui::Window* window = ui::WindowFromHandle(owner)) RequestGroupDelete(*window, *group);
            return true;
        });
    }
    if (ui::Control* edit = menu->FindControl(L"menu_group")) {
        edit->AttachSelect([owner, group](ui::EventArgs*) {
            if (ui::IsWindow(owner)) ShowGroupRenameForm(owner, group);
            return true;
        });
    }
    menu->Show();
}

void GroupItem::DeleteGroup() {
    if (ui::Window* window = GetWindow()) RequestGroupDelete(*window, *group_);
}

void GroupItem::EditGroupName() {
    if (ui::Window* window = GetWindow()) ShowGroupRenameForm(window->GetHWND(), group_);
}

GroupVipItem::GroupVipItem(std::shared_ptr<GroupInfo> group) : GroupRow(std::move(group)) {}

GroupVipItem::~GroupVipItem() = default;

void GroupVipItem::InitItem() {
    // A selected row looks like any other: only the ticks matter on this tree.
    HideSelectedLook(*this);
    FindControls();
    ListContainerElement::Selected(group_->selected, false);
}

void GroupVipItem::TickAll(bool on) {
    group_->ticked = on;
    if (!on) SetPartPicture(false);
    const GroupInfo& g = *group_;
    const int count = ForEachPhone(
        [&g](const PadInfo& pad) { return pad.vipCode == g.vipCode && pad.deviceVersionCode == g.deviceVersionCode; },
        [on](PadInfo& pad) { pad.activeTicked = on; });
    RefreshChildren();
    SetTitle(on ? count : 0, static_cast<int>(GetChildNodeCount()));
}

void GroupVipItem::RefreshChildren() {
    for (std::size_t i = 0; i < GetChildNodeCount(); ++i) {
        if (auto* row = dynamic_cast<DeviceVipItem*>(GetChildNode(i))) row->Refresh();
    }
}

void GroupVipItem::UpdateTickState() {
    const int rows = static_cast<int>(GetChildNodeCount());
    int count = 0;
    for (int i = 0; i < rows; ++i) {
        auto pad = StoredPad(WideToUtf8(GetChildNode(static_cast<std::size_t>(i))->GetName()));
        if (pad && pad->activeTicked) ++count;
    }
    SetTitle(count, rows);
    SetPartPicture(count > 0);
    if (checkbox_select_) checkbox_select_->Selected(count == rows, false);
}
