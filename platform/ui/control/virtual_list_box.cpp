#include "ui/control/virtual_list_box.h"

#include <algorithm>
#include <cmath>

#include "ui/core/window_types.h"

namespace ui {

VirtualListBox::VirtualListBox() : ListBox(std::make_unique<VLayout>()) {}

void VirtualListBox::SetDataProvider(std::shared_ptr<VirtualListDataProvider> provider) {
    provider_ = std::move(provider);
    Refresh();
}

void VirtualListBox::SetElementHeight(int height) {
    if (height <= 0) return;
    element_height_ = static_cast<int>(std::lround(GlobalManager::Instance().ScaleLength(height)));
    Arrange();
}

void VirtualListBox::Refresh() {
    count_ = provider_ ? provider_->GetElementCount() : 0;
    Arrange();
    if (!GetPos().IsEmpty()) ArrangeItems(GetPos());
}

int VirtualListBox::GetElementDataIndex(const Control* element) const {
    int row = GetItemIndex(element);
    return row < 0 || static_cast<size_t>(row) >= data_index_.size() ? -1 : data_index_[static_cast<size_t>(row)];
}

void VirtualListBox::EnsureVisible(size_t index) {
    if (index >= count_) return;
    const double top = GetPadding().top + static_cast<double>(index) * element_height_;
    UiRect rc(GetViewRect().left, GetViewRect().top + top, GetViewRect().right, GetViewRect().top + top + element_height_);
    MakeRectVisible(rc);
}

UiSize VirtualListBox::NeededContentSize(UiSize view) {
    const UiRect& p = GetPadding();
    return UiSize{view.cx, static_cast<double>(count_) * element_height_ + p.top + p.bottom};
}

void VirtualListBox::ArrangeContent(const UiRect& content) {
    const UiRect& p = GetPadding();
    const double view_h = GetViewRect().GetHeight();
    const double scrolled = std::max(0.0, GetScrollPos().cy - p.top);
    top_index_ = count_ == 0 ? 0 : std::min(count_ - 1, static_cast<size_t>(scrolled / element_height_));
    size_t wanted = count_ == 0 ? 0 : std::min(count_ - top_index_, static_cast<size_t>(std::ceil(view_h / element_height_)) + 1);
    // Grow or shrink the pool of row controls without asking for another layout pass.
    while (provider_ && items_.size() < wanted) {
        Control* element = provider_->CreateElement();
        if (!element) break;
        items_.push_back(element);
        element->SetWindow(window_, this, true);
        RenumberFrom(items_.size() - 1);
    }
    while (items_.size() > wanted) {
        Control* last = items_.back();
        items_.pop_back();
        delete last;
    }
    data_index_.assign(items_.size(), -1);
    for (size_t k = 0; k < items_.size(); ++k) {
        size_t index = top_index_ + k;
        data_index_[k] = static_cast<int>(index);
        provider_->FillElement(items_[k], index);
        if (auto* e = dynamic_cast<ListContainerElement*>(items_[k])) e->SetListIndex(static_cast<int>(index));
        double top = content.top + p.top + static_cast<double>(index) * element_height_;
        const UiRect& m = items_[k]->GetMargin();
        items_[k]->SetPlacement(UiRect(content.left + p.left + m.left, top + m.top, content.right - p.right - m.right,
                                 top + element_height_ - m.bottom));
    }
    MarkSelectedRow();
}

void VirtualListBox::MarkSelectedRow() {
    for (size_t k = 0; k < items_.size() && k < data_index_.size(); ++k) items_[k]->SetSelectedFlag(data_index_[k] == cur_sel_);
}

bool VirtualListBox::SelectOne(int index, bool, bool raise_event) {
    const int old = cur_sel_;
    if (index < 0 || static_cast<size_t>(index) >= count_) {
        cur_sel_ = -1;
        MarkSelectedRow();
        return false;
    }
    cur_sel_ = index;
    auto alive = GetWeakFlag();
    EnsureVisible(static_cast<size_t>(index));
    if (alive.expired()) return false;  // a "scrollchange" handler removed the list
    MarkSelectedRow();
    if (raise_event && old != index) SendEvent(kEventSelect, static_cast<uintptr_t>(index), old);
    return true;
}

bool VirtualListBox::Unselect(int index, bool raise_event, bool) {
    if (index < 0 || index != cur_sel_) return index >= 0 && static_cast<size_t>(index) < count_;
    cur_sel_ = -1;
    MarkSelectedRow();
    if (raise_event) SendEvent(kEventSelect, static_cast<uintptr_t>(-1), index);
    return true;
}

void VirtualListBox::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"elementheight") {
        if (auto v = ParseInt(value)) SetElementHeight(*v);
    } else {
        ListBox::ApplyAttribute(name, value);
    }
}

int VirtualListBox::KeyTarget(uint32_t key) const {
    if (count_ == 0) return -1;
    const int last = static_cast<int>(count_) - 1;
    switch (key) {
        case VK_UP: return cur_sel_ <= 0 ? 0 : std::min(cur_sel_ - 1, last);
        case VK_DOWN: return cur_sel_ < 0 ? 0 : std::min(cur_sel_ + 1, last);
        case VK_HOME: return 0;
        case VK_END: return last;
        default: return -1;
    }
}

}  // namespace ui
