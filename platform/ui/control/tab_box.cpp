#include "ui/control/tab_box.h"

#include <algorithm>

#include "ui/core/attribute_parse.h"
#include "ui/core/window_builder.h"

namespace ui {

bool TabBox::AddAt(Control* control, size_t index) {
    if (!Box::AddAt(control, index)) return false;
    int pos = static_cast<int>(index);
    if (cur_sel_ < 0 && pos == initial_sel_) {
        cur_sel_ = pos;
    } else if (cur_sel_ >= 0 && cur_sel_ >= pos) {
        ++cur_sel_;  // the shown page moved one place on
    }
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->SetVisible(static_cast<int>(i) == cur_sel_);
    return true;
}

bool TabBox::RemoveAt(size_t index) {
    if (!Box::RemoveAt(index)) return false;
    int pos = static_cast<int>(index);
    if (pos < cur_sel_) {
        --cur_sel_;
    } else if (pos == cur_sel_) {
        cur_sel_ = items_.empty() ? -1 : std::min<int>(pos, static_cast<int>(items_.size()) - 1);
        if (cur_sel_ >= 0) items_[static_cast<size_t>(cur_sel_)]->SetVisible(true);
    }
    return true;
}

void TabBox::RemoveAll() {
    Box::RemoveAll();
    cur_sel_ = -1;
}

bool TabBox::SelectItem(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    int old = cur_sel_;
    cur_sel_ = index;
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->SetVisible(static_cast<int>(i) == index);
    if (old != index) SendEvent(kEventSelect, static_cast<uintptr_t>(index), old);
    return true;
}

bool TabBox::SelectItem(Control* page) { return SelectItem(GetItemIndex(page)); }

bool TabBox::SelectItem(const std::wstring& page_name) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->GetName() == page_name) return SelectItem(static_cast<int>(i));
    }
    return false;
}

void TabBox::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"selectedid") {
        if (auto v = ParseInt(value); v && *v >= 0) {
            initial_sel_ = *v;
            if (!SelectItem(*v)) cur_sel_ = -1;
        }
    } else if (name == L"fadeswitch") {
        // Page switches are immediate here; the attribute is accepted for existing skins.
    } else {
        Box::ApplyAttribute(name, value);
    }
}

void ChildBox::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"xmlfile") SetChildLayoutXML(value);
    else Box::ApplyAttribute(name, value);
}

void ChildBox::DoInit() {
    if (xml_file_.empty()) return;
    WindowBuilder builder;
    if (Control* content = builder.Create(xml_file_)) {
        if (!Add(content)) delete content;
    }
}

}  // namespace ui
