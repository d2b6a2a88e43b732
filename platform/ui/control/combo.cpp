#include "ui/control/combo.h"

namespace ui {

namespace {

std::wstring TextOf(const Control* c) {
    if (auto* l = dynamic_cast<const LabelTemplate<Control>*>(c)) return l->GetText();
    if (auto* lb = dynamic_cast<const LabelTemplate<Box>*>(c)) {
        std::wstring own = lb->GetText();
        if (!own.empty()) return own;
    }
    if (auto* box = dynamic_cast<const Box*>(c)) {
        for (size_t i = 0; i < box->GetCount(); ++i) {
            std::wstring t = TextOf(box->GetItemAt(i));
            if (!t.empty()) return t;
        }
    }
    return {};
}

}  // namespace

Combo::Combo() : list_(std::make_unique<ListBox>()) {}

Combo::~Combo() = default;

bool Combo::AddAt(Control* control, size_t index) {
    if (!list_->AddAt(control, index)) return false;
    const int row = static_cast<int>(index);
    if (cur_sel_ >= row) ++cur_sel_;
    if (cur_sel_ < 0 && row == initial_sel_) SelectItem(row, false);
    return true;
}

bool Combo::RemoveAt(size_t index) {
    if (!list_->RemoveAt(index)) return false;
    int removed = static_cast<int>(index);
    if (removed < cur_sel_) --cur_sel_;
    else if (removed == cur_sel_) cur_sel_ = -1;
    RelayoutOrRedraw();
    return true;
}

void Combo::RemoveAll() {
    list_->RemoveAll();
    cur_sel_ = -1;
    RelayoutOrRedraw();
}

bool Combo::SelectItem(int index, bool trigger) {
    if (index < 0 || index >= static_cast<int>(list_->GetCount())) return false;
    int old = cur_sel_;
    cur_sel_ = index;
    list_->SelectOne(index, false, false);
    dropped_ = false;
    RelayoutOrRedraw();
    if (trigger && old != index) SendEvent(kEventSelect, static_cast<uintptr_t>(index), old);
    return true;
}

void Combo::SetDropped(bool dropped) {
    if (dropped && (!IsEnabled() || !IsVisible())) return;
    if (dropped_ == dropped) return;
    dropped_ = dropped;
    Invalidate();
}

void Combo::HandleEvent(EventArgs& event) {
    switch (event.Type) {
        case kEventMouseButtonDown:
        case kEventMouseDoubleClick:
            return;
        case kEventMouseButtonUp:
            if (GetPos().Contains(event.ptMouse)) SetDropped(!dropped_);
            return;
        case kEventKillFocus:
            SetDropped(false);
            return;
        default:
            LabelTemplate<Box>::HandleEvent(event);
    }
}

std::wstring Combo::GetText() const {
    if (cur_sel_ < 0) return {};
    return TextOf(list_->GetItemAt(static_cast<size_t>(cur_sel_)));
}

void Combo::SetWindow(Window* window, Box* parent, bool init) {
    LabelTemplate<Box>::SetWindow(window, parent, init);
    list_->SetWindow(window, this, init);
}

void Combo::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"dropboxsize") {
        if (auto s = ParseSize(value)) {
            auto& g = GlobalManager::Instance();
            drop_box_size_ = UiSize{g.ScaleLength(s->cx), g.ScaleLength(s->cy)};
        }
    } else if (name == L"dropboxattr" || name == L"listattr") {
        list_->ApplyAttributeList(value);
    } else if (name == L"cursel" || name == L"selectedid") {
        if (auto v = ParseInt(value)) {
            initial_sel_ = *v;
            SelectItem(*v, false);
        }
    } else {
        LabelTemplate<Box>::ApplyAttribute(name, value);
    }
}

}  // namespace ui
