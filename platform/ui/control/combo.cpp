#include "ui/control/combo.h"

#include <algorithm>

#include "ui/core/key_state.h"
#include "ui/core/window.h"
#include "ui/core/window_backend.h"

namespace ui {

namespace {

constexpr uint32_t kVkF4 = 0x73;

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

// The pop-up window of an open combo: a borderless, topmost tool window owned by the
// combo's window that shows the combo's list. It never takes the activation, so the
// combo keeps the keyboard focus and its window stays active. It watches its owner for
// the events that close a drop-down (a press outside the combo, losing the activation,
// moving, going away). The list is only lent to it: the combo owns it throughout.
class ComboDropWindow : public Window, public IUIMessageFilter {
public:
    ComboDropWindow(Combo* combo, Window* owner)
        : combo_(combo), combo_alive_(combo->GetWeakFlag()), owner_(owner), owner_hwnd_(owner->GetHWND()) {}

    ~ComboDropWindow() override { GiveListBack(true); }

    std::wstring GetWindowClassName() const override { return L"ComboDropWindow"; }

    bool Open(const UiRect& screen_rect) {
        SetNoActivate(true);
        if (!Create(owner_hwnd_, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, false, screen_rect)) {
            return false;
        }
        auto* root = new Box;
        root->SetBkColor(L"#FFFFFFFF");
        root->SetBorderSize(UiRect(1, 1, 1, 1));
        root->SetBorderColor(L"#FFA0A0A0");
        root->SetPadding(UiRect(1, 1, 1, 1), false);
        AttachBox(root);
        ListBox* list = combo_->list_.get();
        list->SetVisible(true);
        root->Add(list);
        lent_ = list;
        owner_->AddMessageFilter(this);
        ShowWindow(true, false);
        return true;
    }

    // Takes the list out of the pop-up and hands it back to the combo.
    void GiveListBack(bool notify_combo) {
        if (Window* owner = WindowFromHandle(owner_hwnd_); owner == owner_) owner->RemoveMessageFilter(this);
        if (!lent_) return;
        ListBox* list = lent_;
        lent_ = nullptr;
        for (size_t i = 0; i < list->GetCount(); ++i) ReapObjects(list->GetItemAt(i));
        if (GetRoot()) GetRoot()->Detach(list);
        if (notify_combo && !combo_alive_.expired()) combo_->OnDropWindowGone();
    }

    void OnFinalMessage(HWND) override { delete this; }

    LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override {
        (void)wparam;
        handled = false;
        if (combo_alive_.expired() || IsDestroyed()) return 0;
        switch (msg) {
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDOWN: {
                // A press on the combo itself toggles the list through the combo.
                const UiPoint pt{static_cast<double>(PointParamX(lparam)), static_cast<double>(PointParamY(lparam))};
                if (!combo_->GetPos().Contains(pt)) combo_->SetDropped(false);
                break;
            }
            case WM_KILLFOCUS:
            case WM_WINDOWPOSCHANGED:
            case WM_DESTROY:
            case WM_SHOWWINDOW:
            case WM_ENABLE: combo_->SetDropped(false); break;
            case WM_ACTIVATE:
                if (wparam == WA_INACTIVE) combo_->SetDropped(false);
                break;
            default: break;
        }
        return 0;
    }

private:
    Combo* combo_;
    std::weak_ptr<void> combo_alive_;
    Window* owner_;
    HWND owner_hwnd_;
    ListBox* lent_ = nullptr;
};

Combo::Combo() : list_(std::make_unique<ListBox>()) {
    list_->AttachEvent(kEventSelect, [this](EventArgs* e) {
        // A row chosen in the list (a click in the drop-down).
        if (!in_select_ && e->pSender == list_.get()) SelectItem(static_cast<int>(e->wParam), true);
        return true;
    });
}

Combo::~Combo() { CloseDropWindow(); }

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

bool Combo::SelectItem(int index, bool trigger) { return ChangeSelection(index, trigger, true); }

bool Combo::ChangeSelection(int index, bool trigger, bool close) {
    if (index < 0 || index >= static_cast<int>(list_->GetCount())) return false;
    int old = cur_sel_;
    cur_sel_ = index;
    // The list's own selection moves without events (a row chosen in the list is
    // already selected there). The row it leaves still hears of it, and that handler
    // may remove the combo.
    if (list_->GetCurSel() != index) {
        auto alive = GetWeakFlag();
        in_select_ = true;
        list_->SelectOne(index, false, false);
        if (alive.expired()) return false;
        in_select_ = false;
    }
    if (close) SetDropped(false);
    RelayoutOrRedraw();
    if (trigger && old != index) SendEvent(kEventSelect, static_cast<uintptr_t>(index), old);
    return true;
}

int Combo::NextSelectable(int from, int step) const {
    const int n = static_cast<int>(list_->GetCount());
    for (int i = from + step; i >= 0 && i < n; i += step) {
        Control* row = list_->GetItemAt(static_cast<size_t>(i));
        if (row && row->IsVisible() && row->IsEnabled()) return i;
    }
    return -1;
}

Window* Combo::GetDropWindow() const { return drop_window_; }

void Combo::SetVisible(bool visible) {
    if (!visible) SetDropped(false);
    LabelTemplate<Box>::SetVisible(visible);
}

void Combo::SetEnabled(bool enabled) {
    if (!enabled) SetDropped(false);
    LabelTemplate<Box>::SetEnabled(enabled);
}

void Combo::SetDropped(bool dropped) {
    if (dropped && (!IsEnabled() || !IsReallyVisible())) return;
    if (dropped_ == dropped) return;
    // Opening scrolls the list to the selected row, whose handlers may remove the combo.
    auto alive = GetWeakFlag();
    dropped_ = dropped;
    if (dropped) OpenDropWindow();
    else CloseDropWindow();
    if (!alive.expired()) Invalidate();
}

void Combo::OpenDropWindow() {
    if (drop_window_ || !window_ || !window_->GetHWND() || window_->IsDestroyed()) return;
    window_->LayoutIfNeeded();
    const UiRect rc = GetPos();
    const double width = drop_box_size_.cx > 0 ? drop_box_size_.cx : rc.GetWidth();
    // As high as the rows need, up to the drop box height.
    double need = 2;
    for (size_t i = 0; i < list_->GetCount(); ++i) {
        Control* row = list_->GetItemAt(i);
        if (!row->IsVisible()) continue;
        const UiRect& m = row->GetMargin();
        need += row->EstimateSize(UiSize{width - 2, 100000}).cy + m.top + m.bottom + list_->GetChildMargin();
    }
    const double height = std::max(1.0, std::min(need, drop_box_size_.cy > 0 ? drop_box_size_.cy : need));
    const UiPoint below = window_->ClientToScreen(UiPoint{rc.left, rc.bottom});
    const UiRect work = Screen::MonitorFromPoint(below).work;
    double x = std::clamp(below.x, work.left, std::max(work.left, work.right - width));
    double y = below.y;
    if (y + height > work.bottom) {
        const double above = window_->ClientToScreen(UiPoint{rc.left, rc.top}).y - height;
        if (above >= work.top) y = above;
    }
    auto* w = new ComboDropWindow(this, window_);
    drop_window_ = w;
    if (!w->Open(UiRect(x, y, x + width, y + height))) {
        drop_window_ = nullptr;
        // A failed creation leaves the object to its creator.
        if (!w->GetHWND() || !IsWindow(w->GetHWND())) delete w;
        list_->SetWindow(window_, this, false);
        dropped_ = false;
        return;
    }
    window_->LayoutIfNeeded();
    // The selected row is in view when the list opens.
    if (cur_sel_ >= 0) {
        w->LayoutIfNeeded();
        list_->EnsureVisible(list_->GetItemAt(static_cast<size_t>(cur_sel_)));
    }
}

void Combo::CloseDropWindow() {
    ComboDropWindow* w = drop_window_;
    if (!w) return;
    drop_window_ = nullptr;
    w->GiveListBack(false);
    list_->SetWindow(window_, this, false);
    // Hidden now, destroyed once the message being handled (perhaps one of its own) is done.
    w->ShowWindow(false, false);
    w->Close();
}

void Combo::OnDropWindowGone() {
    drop_window_ = nullptr;
    dropped_ = false;
    list_->SetWindow(window_, this, false);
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
        case kEventKeyDown:
            switch (static_cast<uint32_t>(event.wParam)) {
                case VK_ESCAPE:
                case VK_RETURN: SetDropped(false); return;
                case kVkF4: SetDropped(!dropped_); return;
                case VK_UP:
                case VK_DOWN: {
                    if (IsKeyDown(VK_MENU)) {
                        SetDropped(!dropped_);
                        return;
                    }
                    // Stepping through an open list keeps it open.
                    const int next = NextSelectable(cur_sel_, event.wParam == VK_UP ? -1 : 1);
                    if (next >= 0) ChangeSelection(next, true, false);
                    return;
                }
                default: return;
            }
        default:
            LabelTemplate<Box>::HandleEvent(event);
    }
}

std::wstring Combo::GetText() const {
    if (cur_sel_ < 0) return {};
    return TextOf(list_->GetItemAt(static_cast<size_t>(cur_sel_)));
}

void Combo::SetWindow(Window* window, Box* parent, bool init) {
    if (window != window_ && drop_window_) {
        // The list cannot stay open for a combo that leaves its window.
        CloseDropWindow();
        dropped_ = false;
    }
    LabelTemplate<Box>::SetWindow(window, parent, init);
    if (!drop_window_) list_->SetWindow(window, this, init);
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
    } else if (name == L"focusedimage") {
        focused_image_ = ImageAttribute::Parse(value);
        Invalidate();
    } else {
        LabelTemplate<Box>::ApplyAttribute(name, value);
    }
}

}  // namespace ui
