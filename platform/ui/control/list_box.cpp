#include "ui/control/list_box.h"

#include <algorithm>
#include <cstdlib>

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

void ListContainerElement::SetVisible(bool visible) {
    ButtonBox::SetVisible(visible);
    if (!visible && IsSelected()) {
        SetSelectedFlag(false);
        if (owner_) owner_->SelectOne(-1, false, true);
    }
}

bool ListContainerElement::Activate() {
    if (!ButtonBox::Activate()) return false;
    if (owner_) owner_->SelectOne(index_, true, true);
    else Selected(true, true);
    return true;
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

void ListBox::SetCurrentIndex(int index) { cur_sel_ = index; }

bool ListBox::IsSelectable(int index) const {
    Control* item = GetItemAt(static_cast<size_t>(index));
    return index >= 0 && item && item->IsVisible() && item->IsEnabled();
}

bool ListBox::SelectOne(int index, bool take_focus, bool raise_event) {
    (void)take_focus;  // keyboard focus is the window's; the event layer moves it
    const int old = cur_sel_;
    if (single_select_ && cur_sel_ >= 0) {
        if (Control* current = GetItemAt(static_cast<size_t>(cur_sel_))) {
            current->SetSelectedFlag(false);
            current->SendEvent(kEventUnSelect);
        }
        cur_sel_ = -1;
    }
    if (index < 0) return false;
    auto* element = dynamic_cast<ListContainerElement*>(GetItemAt(static_cast<size_t>(index)));
    if (!element || !element->IsVisible() || !element->IsEnabled()) return false;
    cur_sel_ = index;
    element->SetSelectedFlag(true);
    if (window_ && !element->GetGroup().empty()) {
        if (const auto* members = window_->GetOptionGroup(element->GetGroup())) {
            std::vector<Control*> copy = *members;
            for (Control* c : copy) {
                if (c != element && c->IsSelected()) c->Selected(false, raise_event);
            }
        }
    }
    if (raise_event) element->SendEvent(kEventSelect);
    UiRect rc = element->GetPos();
    rc.Offset(GetScrollPos().cx, GetScrollPos().cy);
    MakeVisible(rc);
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
    if (mark_only) item->SetSelectedFlag(true);
    else item->Selected(true, false);
    if (raise_event) SendEvent(kEventSelect, static_cast<uintptr_t>(index), old);
    return true;
}

bool ListBox::Unselect(int index, bool raise_event, bool mark_only) {
    if (!IsSelectable(index)) return false;
    Control* item = GetItemAt(static_cast<size_t>(index));
    if (!item->IsSelected()) return true;
    if (mark_only) item->SetSelectedFlag(false);
    else item->Selected(false, false);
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
    for (size_t i = 0; i < items_.size(); ++i) {
        if (!IsSelectable(static_cast<int>(i))) continue;
        items_[i]->Selected(select, false);
    }
    if (!select) cur_sel_ = -1;
    if (!items_.empty()) SendEvent(kEventSelect, static_cast<uintptr_t>(-1), cur_sel_);
    Invalidate();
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
    std::stable_sort(items_.begin(), items_.end(),
                     [compare, user_data](Control* a, Control* b) { return compare(a, b, user_data) < 0; });
    RenumberFrom(0);
    for (Control* c : items_) c->SetSelectedFlag(false);
    SelectOne(-1, false, true);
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
        box_select_ = value == L"true";
    } else if (name == L"boxselectbordersize") {
        if (auto v = ParseInt(value)) band_border_size_ = *v;
    } else if (name == L"boxselectbordercolor") {
        if (auto v = ParseInt(value)) band_border_color_ = static_cast<uint32_t>(*v);
    } else if (name == L"boxselectcolor") {
        if (auto v = ParseInt(value)) band_color_ = static_cast<uint32_t>(*v);
    } else if (name == L"selectnextwhenactiveremoved") {
        if (auto b = ParseBool(value)) select_next_on_remove_ = *b;
    } else {
        ScrollableBox::ApplyAttribute(name, value);
    }
}

}  // namespace ui
