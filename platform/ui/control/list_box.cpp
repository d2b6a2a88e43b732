#include "ui/control/list_box.h"

#include <algorithm>
#include <cstdlib>

#include "ui/core/key_state.h"
#include "ui/core/timer_manager.h"
#include "ui/core/window.h"

namespace ui {

ListContainerElement::~ListContainerElement() {
    if (window_ && !group_.empty()) window_->RemoveOptionGroup(group_, this);
}

void ListContainerElement::SetGroup(const std::wstring& group) {
    if (group == group_) return;
    if (window_ && !group_.empty()) window_->RemoveOptionGroup(group_, this);
    group_ = group;
    if (window_ && !group_.empty()) window_->AddOptionGroup(group_, this);
}

void ListContainerElement::SetWindow(Window* window, Box* parent, bool init) {
    if (window_ != window && !group_.empty()) {
        if (window_) window_->RemoveOptionGroup(group_, this);
        if (window) window->AddOptionGroup(group_, this);
    }
    ButtonBox::SetWindow(window, parent, init);
}

void ListContainerElement::Selected(bool select, bool trigger) {
    if (!IsEnabled()) return;
    if (!owner_) {
        Control::Selected(select, trigger);
        return;
    }
    SetSelectedFlag(select);
    if (select) owner_->SelectMulti(index_, false, trigger, true, false);
    else owner_->Unselect(index_, trigger, true);
}

void ListContainerElement::ApplySelection(bool select, bool raise_event, bool by_list) {
    if (!IsEnabled()) return;
    if (by_list) {
        SetSelectedFlag(select);
        return;
    }
    Selected(select, raise_event);
}

void ListContainerElement::SetVisible(bool visible) {
    ButtonBox::SetVisible(visible);
    if (!visible && IsSelected()) {
        SetSelectedFlag(false);
        if (owner_) owner_->SelectOne(-1, false, true);
    }
}

bool ListContainerElement::Activate() {
    auto row_alive = GetWeakFlag();
    if (!ButtonBox::Activate()) return false;
    // A "click" handler may have removed the row: there is nothing left to select.
    if (row_alive.expired()) return true;
    auto* list = dynamic_cast<ListBox*>(owner_);
    if (ctrl_click_ && list && !list->IsSingleSelect() && IsSelected()) {
        // Ctrl+click takes a row out of a multi-selection; the list reports the change
        // like any other change of many rows. The row's unselect handler may remove the
        // list (and the row with it).
        auto list_alive = list->GetWeakFlag();
        list->Unselect(index_, false, false);
        if (row_alive.expired()) return true;
        SendEvent(kEventUnSelect);
        if (!list_alive.expired()) list->SendEvent(kEventSelect, static_cast<uintptr_t>(-1), -1);
        return true;
    }
    if (owner_) owner_->SelectOne(index_, true, true);
    else Selected(true, true);
    return true;
}

void ListContainerElement::HandleEvent(EventArgs& event) {
    const bool can_activate = IsVisible() && IsEnabled();
    switch (event.Type) {
        case kEventInternalDoubleClick:
            if (can_activate) SendEvent(kEventMouseDoubleClick);
            return;
        case kEventMouseDoubleClick:
            // Its release ends the double click: it is no click of the row of its own.
            double_press_ = owner_ != nullptr;
            // The list reports double clicks on its rows as its own.
            if (owner_ && can_activate) {
                EventArgs internal = event;
                internal.Type = kEventInternalDoubleClick;
                owner_->ForwardEvent(internal);
            }
            return;
        case kEventInternalMenu: {
            if (!can_activate) return;
            auto alive = GetWeakFlag();
            if (owner_) owner_->SelectOne(index_, false, true);
            else Selected(true, true);
            if (alive.expired()) return;
            SendEvent(kEventMouseMenu);
            if (!alive.expired()) Invalidate();
            return;
        }
        case kEventKeyDown:
            if (event.wParam == VK_RETURN) {
                auto alive = GetWeakFlag();
                if (can_activate && Activate() && !alive.expired()) SendEvent(kEventReturn);
                return;
            }
            if (event.wParam == VK_SPACE || !owner_) {
                ButtonBox::HandleEvent(event);
                return;
            }
            owner_->ForwardEvent(event);
            return;
        case kEventKeyUp:
            if (owner_) owner_->ForwardEvent(event);
            return;
        case kEventMouseButtonDown:
            double_press_ = false;
            [[fallthrough]];
        case kEventMouseRightButtonDown:
        case kEventMouseRightButtonUp:
        case kEventMouseMove:
            if (owner_) owner_->ForwardEvent(event);
            else ButtonBox::HandleEvent(event);
            return;
        case kEventMouseButtonUp: {
            if (!owner_) {
                ButtonBox::HandleEvent(event);
                return;
            }
            auto* list = dynamic_cast<ListBox*>(owner_);
            const bool made_selection = list && list->PressMadeSelection();
            const bool ctrl = list && list->IsCtrlPress();
            const bool ends_double_click = double_press_;
            double_press_ = false;
            auto alive = GetWeakFlag();
            owner_->ForwardEvent(event);
            // The double click's own handler has had its say: selecting the row again
            // here would undo what it did (a picker unticks its rows on a double click).
            if (alive.expired() || made_selection || ends_double_click) return;
            ctrl_click_ = ctrl;
            ButtonBox::HandleEvent(event);
            if (!alive.expired()) ctrl_click_ = false;
            return;
        }
        default:
            ButtonBox::HandleEvent(event);
    }
}

void ListContainerElement::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"group") SetGroup(value);
    else if (name == L"selected") {
        if (auto b = ParseBool(value)) Selected(*b, false);
    } else if (name.starts_with(L"selected") && (name.ends_with(L"image") || name.ends_with(L"color"))) {
        // selected{normal,hot,pushed,disabled}{image,color}
        static const wchar_t* kStates[] = {L"normal", L"hot", L"pushed", L"disabled"};
        const bool image = name.ends_with(L"image");
        const std::wstring state = name.substr(8, name.size() - 8 - 5);
        for (int i = 0; i < 4; ++i) {
            if (state != kStates[i]) continue;
            if (image) selected_look_.images[i] = ImageAttribute::Parse(value);
            else selected_look_.colors[i] = value;
            Invalidate();
            return;
        }
        ButtonBox::ApplyAttribute(name, value);
    } else ButtonBox::ApplyAttribute(name, value);
}

ListBox::ListBox(std::unique_ptr<Layout> layout) : ScrollableBox(std::move(layout)) {}

ListBox::~ListBox() = default;

void ListBox::SetCurrentIndex(int index) {
    if (index != -1 && IsKeyDown(VK_SHIFT)) return;
    cur_sel_ = index;
}

void ListBox::SelectForUser(Control* item, bool select, bool raise_event) {
    if (auto* row = dynamic_cast<ListContainerElement*>(item)) {
        row->ApplySelection(select, raise_event, true);
    } else {
        item->Selected(select, true);
    }
}

bool ListBox::IsSelectable(int index) const {
    Control* item = GetItemAt(static_cast<size_t>(index));
    return index >= 0 && item && item->IsVisible() && item->IsEnabled();
}

bool ListBox::SelectOne(int index, bool take_focus, bool raise_event) {
    const int old = cur_sel_;
    // Any handler of the events raised on the way may remove the row or the list: once
    // either is gone there is nothing left to select.
    auto alive = GetWeakFlag();
    if (single_select_ && cur_sel_ >= 0) {
        if (Control* current = GetItemAt(static_cast<size_t>(cur_sel_))) {
            current->SetSelectedFlag(false);
            current->SendEvent(kEventUnSelect);
            if (alive.expired()) return false;
        }
        cur_sel_ = -1;
    }
    if (index < 0) return false;
    auto* element = dynamic_cast<ListContainerElement*>(GetItemAt(static_cast<size_t>(index)));
    if (!element || !element->IsVisible() || !element->IsEnabled()) return false;
    cur_sel_ = index;
    auto element_alive = element->GetWeakFlag();
    auto gone = [&] { return alive.expired() || element_alive.expired(); };
    element->ApplySelection(true, raise_event, true);
    if (gone()) return false;
    if (window_ && !element->GetGroup().empty()) {
        if (const auto* members = window_->GetOptionGroup(element->GetGroup())) {
            std::vector<std::pair<Control*, std::weak_ptr<void>>> others;
            for (Control* c : *members) {
                if (c != element) others.emplace_back(c, c->GetWeakFlag());
            }
            for (auto& [c, c_alive] : others) {
                if (!c_alive.expired() && c->IsSelected()) c->Selected(false, raise_event);
            }
            if (gone()) return false;
        }
    }
    if (raise_event) {
        element->SendEvent(kEventSelect);
        if (gone()) return false;
    }
    UiRect rc = element->GetPos();
    rc.Offset(GetScrollPos().cx, GetScrollPos().cy);
    MakeVisible(rc);
    if (gone()) return false;
    if (take_focus && element->IsKeyboardEnabled()) {
        element->SetFocus();
        if (alive.expired()) return false;
    }
    if (raise_event) SendEvent(kEventSelect, static_cast<uintptr_t>(index), old);
    return true;
}

bool ListBox::SelectMulti(int index, bool take_focus, bool raise_event, bool mark_only, bool force) {
    if (single_select_) return SelectOne(index, take_focus, raise_event);
    if (!IsSelectable(index)) return false;
    Control* item = GetItemAt(static_cast<size_t>(index));
    const int old = cur_sel_;
    cur_sel_ = index;
    if (!force && item->IsSelected()) return true;
    // Items that are not rows (the phone tiles) do their own work when selected, so
    // they are told through their select operation with its trigger set; a row raises
    // nothing of its own from it. That work may remove the item or the list.
    auto alive = GetWeakFlag();
    auto item_alive = item->GetWeakFlag();
    if (mark_only) item->SetSelectedFlag(true);
    else
        SelectForUser(item, true, true);
    if (alive.expired() || item_alive.expired()) return false;
    if (take_focus && item->IsKeyboardEnabled()) {
        item->SetFocus();
        if (alive.expired()) return false;
    }
    if (raise_event) SendEvent(kEventSelect, static_cast<uintptr_t>(index), old);
    return true;
}

bool ListBox::Unselect(int index, bool raise_event, bool mark_only) {
    if (!IsSelectable(index)) return false;
    Control* item = GetItemAt(static_cast<size_t>(index));
    if (!item->IsSelected()) return true;
    auto alive = GetWeakFlag();
    if (mark_only) item->SetSelectedFlag(false);
    else
        SelectForUser(item, false, true);
    if (alive.expired()) return false;
    if (raise_event && index == cur_sel_) {
        const int old = cur_sel_;
        cur_sel_ = -1;
        for (int i = index + 1; i < static_cast<int>(items_.size()); ++i) {
            if (IsSelectable(i)) {
                cur_sel_ = i;
                break;
            }
        }
        SendEvent(kEventSelect, static_cast<uintptr_t>(cur_sel_), old);
    }
    return true;
}

std::vector<int> ListBox::GetSelectedIndexes() const {
    std::vector<int> out;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->IsSelected()) out.push_back(static_cast<int>(i));
    }
    return out;
}

void ListBox::SelectAll(bool select) {
    // Items that are not rows raise their own events, whose handlers may remove the list.
    auto alive = GetWeakFlag();
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!IsSelectable(static_cast<int>(i))) continue;
        SelectForUser(items_[i], select, false);
        if (alive.expired()) return;
    }
    if (!select) cur_sel_ = -1;
    Invalidate();
    if (!items_.empty()) SendEvent(kEventSelect, static_cast<uintptr_t>(-1), cur_sel_);
}

int ListBox::HitTestItem(UiPoint pt, UiRect* item_rect) const {
    for (int i = static_cast<int>(items_.size()) - 1; i >= 0; --i) {
        if (!IsSelectable(i)) continue;
        UiRect rc = items_[static_cast<size_t>(i)]->GetPos();
        rc.Offset(GetScrollPos().cx, GetScrollPos().cy);
        if (rc.Contains(pt)) {
            if (item_rect) *item_rect = rc;
            return i;
        }
    }
    return -1;
}

bool ListBox::ScrollToItemNamed(const std::wstring& name) {
    for (Control* c : items_) {
        if (c->GetName() != name) continue;
        if (GetScrollRange().cy <= 0) return false;
        double offset = c->GetPos().top + GetScrollPos().cy - GetPos().top - GetPadding().top;
        if (offset < 0) return false;
        SetScrollPosY(offset);
        return true;
    }
    return false;
}

void ListBox::SortByCompare(CompareFunc compare, void* user_data) {
    if (!compare || items_.size() < 2) return;
    last_compare_ = compare;
    last_compare_data_ = user_data;
    std::stable_sort(items_.begin(), items_.end(),
                     [compare, user_data](Control* a, Control* b) { return compare(a, b, user_data) < 0; });
    RenumberFrom(0);
    for (Control* c : items_) c->SetSelectedFlag(false);
    auto alive = GetWeakFlag();
    SelectOne(-1, false, true);
    if (alive.expired()) return;
    Arrange();
    if (!GetPos().IsEmpty()) ArrangeItems(GetPos());
    Invalidate();
}

Control* ListBox::TopItemInView() const {
    const double top = GetPos().top + GetPadding().top + GetScrollPos().cy;
    for (Control* c : items_) {
        if (!c->IsVisible() || c->IsFloat()) continue;
        if (c->GetPos().bottom + GetScrollPos().cy >= top) return c;
    }
    return nullptr;
}

void ListBox::RenumberFrom(size_t first) {
    for (size_t i = first; i < items_.size(); ++i) {
        if (auto* e = dynamic_cast<ListContainerElement*>(items_[i])) {
            e->SetListIndex(static_cast<int>(i));
            e->SetOwner(this);
        }
    }
}

bool ListBox::AddAt(Control* control, size_t index) {
    if (!ScrollableBox::AddAt(control, index)) return false;
    RenumberFrom(index);
    if (cur_sel_ >= static_cast<int>(index)) ++cur_sel_;
    return true;
}

bool ListBox::RemoveAt(size_t index) {
    const int removed = static_cast<int>(index);
    const bool was_current = removed == cur_sel_;
    if (auto* e = dynamic_cast<ListContainerElement*>(GetItemAt(index))) e->SetOwner(nullptr);
    if (!ScrollableBox::RemoveAt(index)) return false;
    RenumberFrom(index);
    if (removed < cur_sel_) {
        --cur_sel_;
    } else if (was_current) {
        cur_sel_ = -1;
        if (select_next_on_remove_) {
            int pick = -1;
            if (IsSelectable(removed)) pick = removed;
            for (int i = removed - 1; pick < 0 && i >= 0; --i) {
                if (IsSelectable(i)) pick = i;
            }
            if (pick >= 0) SelectOne(pick, false, true);
        }
    }
    return true;
}

void ListBox::RemoveAll() {
    EndBoxSelect();
    anchor_index_ = -1;
    for (Control* c : items_) {
        if (auto* e = dynamic_cast<ListContainerElement*>(c)) e->SetOwner(nullptr);
    }
    cur_sel_ = -1;
    ScrollableBox::RemoveAll();
}

void ListBox::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"singleselect") {
        SetSingleSelect(value == L"true");
    } else if (name == L"scrollselect") {
        scroll_select_ = value == L"true";
    } else if (name == L"boxselect") {
        SetBoxSelect(value == L"true");
    } else if (name == L"boxselectbordersize") {
        if (auto v = ParseInt(value)) SetBoxSelectBorderSize(*v);
    } else if (name == L"boxselectbordercolor") {
        if (auto v = ParseInt(value)) SetBoxSelectBorderColor(static_cast<uint32_t>(*v));
    } else if (name == L"boxselectcolor") {
        if (auto v = ParseInt(value)) SetBoxSelectColor(static_cast<uint32_t>(*v));
    } else if (name == L"selectnextwhenactiveremoved") {
        if (auto b = ParseBool(value)) select_next_on_remove_ = *b;
    } else {
        ScrollableBox::ApplyAttribute(name, value);
    }
}

namespace {

constexpr double kBandStartDistance = 8;  // pixels the pointer moves before a press becomes a band
constexpr unsigned kBandScrollIntervalMs = 50;
constexpr WPARAM kKeyA = 0x41;

bool IsMousePress(EventType type) { return type == kEventMouseButtonDown || type == kEventMouseRightButtonDown; }
bool IsMouseRelease(EventType type) { return type == kEventMouseButtonUp || type == kEventMouseRightButtonUp; }

// A modifier held during a press. Mouse messages that carry their button bits carry the
// modifier bits too and are the truth; without them the keyboard as seen decides.
bool ModifierHeld(const EventArgs& event, WPARAM flag, uint32_t vk) {
    if (event.wParam & (MK_LBUTTON | MK_RBUTTON)) return (event.wParam & flag) != 0;
    return (event.wParam & flag) != 0 || IsKeyDown(vk);
}

}  // namespace

int ListBox::NextSelectable(int from, int step) const {
    for (int i = from; i >= 0 && i < static_cast<int>(items_.size()); i += step) {
        if (IsSelectable(i)) return i;
    }
    return -1;
}

int ListBox::KeyTarget(uint32_t key) const {
    switch (key) {
        case VK_UP: return NextSelectable(cur_sel_ < 0 ? 0 : cur_sel_ - 1, -1);
        case VK_DOWN: return NextSelectable(cur_sel_ + 1, +1);
        case VK_HOME: return NextSelectable(0, +1);
        case VK_END: return NextSelectable(static_cast<int>(items_.size()) - 1, -1);
        default: return -1;
    }
}

bool ListBox::IsNodeInRect(Control* item, const UiRect& band, UiSize scroll) const {
    (void)item;
    (void)band;
    (void)scroll;
    return false;
}

bool ListBox::SelectItemsInRect(const UiRect& band, bool take_focus, bool raise_event) {
    auto alive = GetWeakFlag();
    bool first = true;
    for (size_t i = 0; i < items_.size(); ++i) {
        Control* item = items_[i];
        if (!item) return false;
        if (!item->IsVisible() || !item->IsEnabled()) continue;
        if (item->GetPos().Intersects(band)) {
            SelectMulti(static_cast<int>(i), take_focus, raise_event, false, first);
            first = false;
        } else if (!IsNodeInRect(item, band, GetScrollPos())) {
            Unselect(static_cast<int>(i), raise_event, false);
        }
        if (alive.expired()) return false;
    }
    Invalidate();
    return true;
}

void ListBox::UpdateBoxSelection(UiPoint anchor, UiPoint current, bool clip) {
    const UiSize scroll = GetScrollPos();
    // The band holds both points, so a band of no size (a Shift+press on the anchor
    // itself) still touches the item under it.
    UiRect band(std::min(anchor.x, current.x), std::min(anchor.y, current.y), std::max(anchor.x, current.x) + 1,
                std::max(anchor.y, current.y) + 1);
    band.Offset(-scroll.cx, -scroll.cy);
    if (clip) {
        const UiRect& pad = GetPadding();
        const UiRect& rc = GetPos();
        UiRect kept = band;
        kept.left = std::max(kept.left, rc.left + pad.left);
        kept.top = std::max(kept.top, rc.top + pad.top);
        kept.right = std::min(kept.right, rc.right - pad.right - 1);
        kept.bottom = std::min(kept.bottom, rc.bottom - pad.bottom - 1);
        band_rect_ = kept.IsEmpty() ? UiRect() : kept;
    }
    SelectItemsInRect(band, false, false);
}

UiRect ListBox::GetBoxSelectRect() const {
    if (!box_selecting_ || !window_ || !box_select_) return UiRect();
    return band_rect_;
}

void ListBox::ArmBoxTimer() {
    box_timer_ = std::make_shared<nbase::WeakFlag>();
    TimerManager::GetInstance()->AddCancelableTimer(std::weak_ptr<nbase::WeakFlag>(box_timer_), [this] { OnBoxSelectTimer(); },
                                                    kBandScrollIntervalMs, 1);
}

void ListBox::OnBoxSelectTimer() {
    if (!box_selecting_) {
        CancelBoxTimer();
        return;
    }
    const UiSize before = GetScrollPos();
    const UiPoint pointer{current_point_.x - before.cx, current_point_.y - before.cy};
    const UiRect rc = GetPos();
    auto alive = GetWeakFlag();
    if (pointer.x < rc.left) LineLeft();
    else if (pointer.x >= rc.right) LineRight();
    if (alive.expired()) return;
    if (pointer.y <= rc.top) LineUp();
    else if (pointer.y >= rc.bottom) LineDown();
    if (alive.expired()) return;
    const UiSize after = GetScrollPos();
    if (after != before) {
        // The pointer stays where it is on the screen, so it is over other content now.
        current_point_.x += after.cx - before.cx;
        current_point_.y += after.cy - before.cy;
        CancelBoxTimer();
        ArmBoxTimer();
    } else {
        CancelBoxTimer();
    }
    UpdateBoxSelection(press_point_, current_point_, true);
}

void ListBox::EndBoxSelect() {
    box_selecting_ = false;
    band_rect_ = UiRect();
    CancelBoxTimer();
}

void ListBox::OnPress(EventArgs& event) {
    const UiSize scroll = GetScrollPos();
    press_point_ = UiPoint{event.ptMouse.x + scroll.cx, event.ptMouse.y + scroll.cy};
    current_point_ = press_point_;
    range_press_ = false;
    ctrl_press_ = ModifierHeld(event, MK_CONTROL, VK_CONTROL);
    EndBoxSelect();
    auto record = [&] {
        last_button_ = kEventMouseButtonDown;
        press_receiver_ = event.pSender;
    };
    if (!box_select_) {
        record();
        return;
    }
    if (anchor_index_ == -1) {
        const int hit = HitTestItem(press_point_);
        if (hit < 0) {
            record();
            return;
        }
        anchor_index_ = hit;
        anchor_point_ = press_point_;
    }
    const bool shift = ModifierHeld(event, MK_SHIFT, VK_SHIFT);
    if (!shift) {
        record();
        return;
    }
    // Shift+press: everything from the anchor to the press, and nothing else.
    last_button_ = kEventMouseButtonDown;
    press_receiver_ = nullptr;  // no band grows out of a range press
    range_press_ = true;
    auto alive = GetWeakFlag();
    UpdateBoxSelection(anchor_point_, press_point_, false);
    if (alive.expired()) return;
    const int hit = HitTestItem(press_point_);
    if (hit >= 0) cur_sel_ = hit;
    SendEvent(kEventSelect, static_cast<uintptr_t>(-1), -1);
}

void ListBox::OnMove(EventArgs& event) {
    if (last_button_ != kEventMouseButtonDown || press_receiver_ == nullptr || event.pSender != press_receiver_) {
        if (box_selecting_) {
            EndBoxSelect();
            Invalidate();
        }
        return;
    }
    if (!box_select_) return;
    const UiSize scroll = GetScrollPos();
    current_point_ = UiPoint{event.ptMouse.x + scroll.cx, event.ptMouse.y + scroll.cy};
    if (!box_selecting_ && (std::abs(current_point_.x - press_point_.x) > kBandStartDistance ||
                            std::abs(current_point_.y - press_point_.y) > kBandStartDistance)) {
        box_selecting_ = true;
    }
    if (box_selecting_) {
        // The band selects items that may do work of their own, removing the list.
        auto alive = GetWeakFlag();
        OnBoxSelectTimer();
        if (!alive.expired()) Invalidate();
    }
}

void ListBox::OnRelease(EventArgs& event) {
    (void)event;
    last_button_ = kEventMouseButtonUp;
    press_receiver_ = nullptr;
    if (!box_selecting_) return;
    EndBoxSelect();
    auto alive = GetWeakFlag();
    SendEvent(kEventSelect, static_cast<uintptr_t>(-1), -1);
    if (!alive.expired()) Invalidate();
}

bool ListBox::HandleMouseForSelection(EventArgs& event) {
    const EventType type = event.Type;
    if (IsMousePress(type)) StopScrolling();
    if (single_select_) return false;
    if (!IsMousePress(type) && !IsMouseRelease(type) && type != kEventMouseMove) return false;
    // A multi-select list takes presses and moves itself; it acts on them in a window,
    // while enabled.
    if (!window_ || !IsEnabled()) return true;
    if (IsMousePress(type)) OnPress(event);
    else if (IsMouseRelease(type)) OnRelease(event);
    else OnMove(event);
    return true;
}

bool ListBox::HandleKey(EventArgs& event) {
    if (event.Type == kEventKeyUp) {
        if (event.wParam == VK_SHIFT || event.wParam == 0xA0 || event.wParam == 0xA1) anchor_index_ = -1;
        return false;
    }
    if (event.Type != kEventKeyDown) return false;
    int target = -1;
    switch (event.wParam) {
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END: target = KeyTarget(static_cast<uint32_t>(event.wParam)); break;
        case kKeyA:
            if (!IsKeyDown(VK_CONTROL)) return false;
            if (!single_select_) SelectAll(true);
            return true;
        default: return false;
    }
    if (target >= 0) SelectOne(target, true, true);
    return true;
}

void ListBox::HandleEvent(EventArgs& event) {
    switch (event.Type) {
        case kEventInternalDoubleClick:
            if (IsVisible() && IsEnabled()) SendEvent(kEventMouseDoubleClick);
            return;
        case kEventKeyDown:
        case kEventKeyUp:
            if (HandleKey(event)) return;
            break;
        case kEventMouseScrollWheel:
            if (scroll_select_ && single_select_) {
                const auto delta = static_cast<intptr_t>(event.wParam);
                const int target = KeyTarget(delta >= 1 ? VK_UP : VK_DOWN);
                if (target >= 0) SelectOne(target, true, true);
                return;
            }
            break;
        case kEventMouseButtonDown:
        case kEventMouseRightButtonDown:
        case kEventMouseButtonUp:
        case kEventMouseRightButtonUp:
        case kEventMouseMove:
            if (HandleMouseForSelection(event)) return;
            // Presses handed on by the rows stay with the list.
            if (event.pSender != this) return;
            break;
        default: break;
    }
    ScrollableBox::HandleEvent(event);
}

}  // namespace ui
