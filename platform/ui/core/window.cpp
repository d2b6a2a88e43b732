#include "ui/core/window.h"

#include <algorithm>

#include "ui/core/attribute_parse.h"
#include "ui/core/box.h"
#include "ui/core/click_sequence.h"
#include "ui/core/control.h"
#include "ui/core/hot_key_service.h"
#include "ui/core/key_state.h"
#include "ui/core/tool_tip.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window_backend.h"
#include "ui/core/window_builder.h"
#include "ui/core/window_table.h"

namespace ui {

// Keeps a window object alive while one of its messages is being handled: a
// destruction inside the handling finishes when the outermost handling returns.
class WindowDispatchScope {
public:
    explicit WindowDispatchScope(Window* w) : w_(w) { ++w_->dispatch_depth_; }
    ~WindowDispatchScope() {
        if (--w_->dispatch_depth_ == 0 && w_->final_pending_) w_->FinishDestroy();
    }

private:
    Window* w_;
};

Window::Window() = default;

Window::~Window() {
    tool_tip_.reset();
    // An object deleted with its native window still open: the handle goes, and what
    // the desktop services hold for it is released, but no message reaches the half
    // destroyed object any more.
    if (hwnd_ && !destroyed_) {
        ReleaseGlobalHotKeys();
        std::vector<std::function<void(HWND)>> listeners;
        {
            auto& t = Table();
            std::lock_guard lock(t.mutex);
            t.by_handle.erase(hwnd_);
            t.zorder.erase(std::remove(t.zorder.begin(), t.zorder.end(), this), t.zorder.end());
            if (t.active == hwnd_) t.active = nullptr;
            for (auto& [id, l] : t.destroy_listeners) listeners.push_back(l);
        }
        for (auto& l : listeners) l(hwnd_);
        GetWindowBackend().OnWindowDestroyed(this);
    }
    destroyed_ = true;
    root_.reset();
}

HWND Window::Create(HWND parent, const std::wstring& window_name, uint32_t style, uint32_t ex_style, bool layered,
                    const UiRect& rc) {
    if (hwnd_) return nullptr;
    parent_hwnd_ = parent;
    style_ = style;
    ex_style_ = ex_style;
    layered_ = layered && !IsTransparencyDisabled();
    topmost_ = (ex_style & WS_EX_TOPMOST) != 0;
    no_activate_ = no_activate_ || (ex_style & WS_EX_NOACTIVATE) != 0;
    window_text_ = window_name;
    {
        auto& t = Table();
        std::lock_guard lock(t.mutex);
        hwnd_ = reinterpret_cast<HWND>(t.next_id);
        t.next_id += 4;
        t.by_handle[hwnd_] = this;
        RaiseLocked(t, this);
    }
    HWND self = hwnd_;
    GetWindowBackend().OnWindowCreated(this);
    // A creation that fails leaves the object to the caller: OnFinalMessage (where
    // forms delete themselves) is not called for it.
    creating_ = true;
    {
        WindowDispatchScope scope(this);
        if (HandleMessage(WM_CREATE, 0, 0) == -1 && !destroyed_) DestroyWindow();
        if (destroyed_) return nullptr;
        // The size: the given rectangle, else the layout's, else what the content needs.
        const UiRect shadow = GetShadowCorner();
        UiSize size{rc.GetWidth(), rc.GetHeight()};
        if (size.cx <= 0 || size.cy <= 0) {
            UiSize content = init_size_;
            if ((content.cx <= 0 || content.cy <= 0) && root_) {
                UiRect work = Screen::GetPrimaryMonitor().work;
                content = root_->EstimateSize(UiSize{work.GetWidth(), work.GetHeight()});
            }
            size = UiSize{content.cx + shadow.left + shadow.right, content.cy + shadow.top + shadow.bottom};
        }
        UiPoint at{rc.left, rc.top};
        if (rc.IsZero()) {
            UiRect work = Screen::GetPrimaryMonitor().work;
            at = UiPoint{work.left, work.top};
        }
        ApplyBounds(UiRect(at.x, at.y, at.x + size.cx, at.y + size.cy));
        OnCreated();
        if (destroyed_) return nullptr;
        if (style & WS_VISIBLE) ShowWindow(true, true);
    }
    creating_ = false;
    return IsWindow(self) ? self : nullptr;
}

LRESULT Window::SendMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!hwnd_ || destroyed_) return 0;
    WindowDispatchScope scope(this);
    return HandleMessage(msg, wparam, lparam);
}

bool Window::PostMessage(UINT msg, WPARAM wparam, LPARAM lparam) { return ui::PostMessage(hwnd_, msg, wparam, lparam); }

void Window::AddMessageFilter(IUIMessageFilter* filter) {
    if (filter && std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) filters_.push_back(filter);
}

void Window::RemoveMessageFilter(IUIMessageFilter* filter) {
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
    std::vector<IUIMessageFilter*> filters = filters_;
    for (IUIMessageFilter* f : filters) {
        if (std::find(filters_.begin(), filters_.end(), f) == filters_.end()) continue;
        bool handled = false;
        LRESULT r = f->MessageHandler(msg, wparam, lparam, handled);
        if (handled) return r;
    }
    return DefaultHandleMessage(msg, wparam, lparam);
}

LRESULT Window::DefaultHandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_CLOSE:
            close_code_ = static_cast<UINT>(wparam);
            DestroyWindow();
            return 0;
        case WM_SYSCOMMAND:
            switch (wparam & 0xFFF0) {
                case SC_MINIMIZE: Minimize(); break;
                case SC_MAXIMIZE: Maximize(); break;
                case SC_RESTORE: Restore(); break;
                case SC_CLOSE: SendMessage(WM_CLOSE, 0, 0); break;
                default: break;
            }
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_MOUSELEAVE:
            RouteMouse(msg, wparam, lparam);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_CHAR:
            NoteKeyMessage(msg, wparam);
            RouteKey(msg, wparam, lparam);
            return 0;
        case WM_KILLFOCUS:
            // The key-ups of modifiers held now go to another window.
            ResetKeyStates();
            if (tool_tip_) tool_tip_->Dismiss();
            return 0;
        case WM_SHOWWINDOW:
        case WM_ENABLE:
            if (wparam == 0 && tool_tip_) tool_tip_->Hide();
            return 0;
        default:
            return 0;
    }
}

void Window::Close(UINT ret) {
    if (!hwnd_ || destroyed_) return;
    PostMessage(WM_CLOSE, ret, 0);
}

void Window::DestroyWindow() {
    if (!hwnd_ || destroyed_) return;
    WindowDispatchScope scope(this);
    destroyed_ = true;
    const HWND self = hwnd_;
    click_sequence::NoteClosed(self, GetParentHWND());
    // Owned windows go first, as the window system does it.
    std::vector<HWND> owned;
    for (Window* w : GetAllWindows()) {
        if (w != this && w->GetParentHWND() == self) owned.push_back(w->GetHWND());
    }
    // Looked up again one by one: destroying one may destroy another.
    for (HWND h : owned) {
        if (Window* w = WindowFromHandle(h)) w->DestroyWindow();
    }
    ActivateOwnerOf(this);
    HandleMessage(WM_DESTROY, 0, 0);
    ReleaseGlobalHotKeys();
    if (Window* owner = WindowFromHandle(disabled_owner_)) {
        disabled_owner_ = nullptr;
        owner->ReleaseDisabled();
        if (owner->IsWindowEnabled() && owner->IsWindowVisible() && GetActiveWindow() == nullptr)
            owner->SetForegroundWindow();
    }
    if (modal_result_) *modal_result_ = close_code_;
    std::vector<std::function<void(HWND)>> listeners;
    {
        auto& t = Table();
        std::lock_guard lock(t.mutex);
        t.by_handle.erase(self);
        t.zorder.erase(std::remove(t.zorder.begin(), t.zorder.end(), this), t.zorder.end());
        if (t.active == self) t.active = nullptr;
        for (auto& [id, l] : t.destroy_listeners) listeners.push_back(l);
    }
    for (auto& l : listeners) l(self);
    GetWindowBackend().OnWindowDestroyed(this);
    visible_ = false;
    final_pending_ = true;
}

void Window::FinishDestroy() {
    final_pending_ = false;
    if (creating_) return;
    OnFinalMessage(hwnd_);
}

void Window::SetWindowText(const std::wstring& text) {
    if (text == window_text_) return;
    window_text_ = text;
    if (hwnd_ && !destroyed_) GetWindowBackend().OnWindowTextChanged(this);
}

bool Window::BuildFromLayout(const std::wstring& xml_path, CreateControlCallback callback) {
    size_t slash = xml_path.find_last_of(L"/\\");
    skin_folder_ = slash == std::wstring::npos ? L"" : xml_path.substr(0, slash);
    WindowBuilder builder;
    Control* root = builder.Create(xml_path, std::move(callback), this);
    for (const auto& [name, value] : builder.GetWindowAttributes()) ApplyAttribute(name, value);
    Box* box = dynamic_cast<Box*>(root);
    if (!box) {
        delete root;
        return false;
    }
    return AttachBox(box);
}

bool Window::AttachBox(Box* root) {
    if (!root) return false;
    root_.reset(root);
    root->SetWindow(this, nullptr, true);
    NeedUpdate();
    return true;
}

void Window::InitControls(Control* control, Box* parent) {
    if (control) control->SetWindow(this, parent, true);
}

void Window::ReapObjects(Control* control) {
    // A subtree leaves as a whole (a detached box keeps its children, and a box's scroll
    // bars are not among its items): what the window holds inside it goes too.
    auto inside = [control](const Control* c) {
        for (; c; c = c->GetParent()) {
            if (c == control) return true;
        }
        return false;
    };
    if (inside(focus_)) focus_ = nullptr;
    if (inside(area_focus_)) area_focus_ = nullptr;
    if (inside(hover_)) hover_ = nullptr;
    if (inside(pushed_)) pushed_ = nullptr;
    if (inside(right_pushed_)) right_pushed_ = nullptr;
    if (tool_tip_) tool_tip_->Reap(control);
    for (auto& [group, members] : option_groups_) {
        members.erase(std::remove_if(members.begin(), members.end(), inside), members.end());
    }
}

void Window::ApplyAttribute(const std::wstring& name, const std::wstring& value) {
    attributes_[name] = value;
    auto& g = GlobalManager::Instance();
    if (name == L"size") {
        if (auto s = ParseSize(value)) {
            init_size_ = UiSize{g.ScaleLength(s->cx), g.ScaleLength(s->cy)};
            if (client_size_.cx == 0 && client_size_.cy == 0) Resize(init_size_.cx, init_size_.cy);
        }
    } else if (name == L"caption") {
        if (auto r = ParseRect(value)) {
            caption_ = UiRect(g.ScaleLength(r->left), g.ScaleLength(r->top), g.ScaleLength(r->right), g.ScaleLength(r->bottom));
        }
    } else if (name == L"shadowattached") {
        if (auto b = ParseBool(value)) shadow_attached_ = *b;
    } else if (name == L"mininfo") {
        if (auto s = ParseSize(value)) SetMinInfo(static_cast<int>(s->cx), static_cast<int>(s->cy));
    } else if (name == L"maxinfo") {
        if (auto s = ParseSize(value)) SetMaxInfo(static_cast<int>(s->cx), static_cast<int>(s->cy));
    } else if (name == L"text") {
        SetWindowText(value);
    }
}

std::wstring Window::GetAttribute(const std::wstring& name) const {
    auto it = attributes_.find(name);
    return it == attributes_.end() ? std::wstring() : it->second;
}

Control* Window::FindControl(const std::wstring& name) const {
    if (!root_) return nullptr;
    if (root_->GetName() == name) return root_.get();
    return root_->FindSubControl(name);
}

Control* Window::FindSubControlByName(Control* parent, const std::wstring& name) const {
    if (!parent) return nullptr;
    return parent->FindSubControl(name);
}

Control* Window::FindControlAt(UiPoint pt) const { return root_ ? root_->FindControlAt(pt) : nullptr; }

void Window::Resize(double width, double height) {
    if (client_size_.cx == width && client_size_.cy == height) return;
    client_size_ = UiSize{std::max(0.0, width), std::max(0.0, height)};
    NeedUpdate();
}

void Window::NeedUpdate() {
    layout_pending_ = true;
    if (layout_posted_) return;
    layout_posted_ = true;
    std::weak_ptr<nbase::WeakFlag> alive = GetWeakFlag();
    PostToUiThread([alive, this] {
        if (alive.expired()) return;
        layout_posted_ = false;
        LayoutIfNeeded();
    });
}

void Window::LayoutIfNeeded() {
    if (!layout_pending_) return;
    layout_pending_ = false;
    if (!root_) return;
    UiRect rc = GetClientRect();
    rc.Deflate(GetShadowCorner());
    root_->SetPlacement(rc);
    if (tool_tip_) tool_tip_->CheckShown();
    // Laying out may ask for another layout (a control resizing itself); that one
    // waits for the next pass instead of recursing.
    Invalidate(GetClientRect());
}

void Window::Invalidate(const UiRect& rc) {
    UiRect clipped = rc.Intersect(GetClientRect());
    if (clipped.IsEmpty()) return;
    dirty_ = dirty_.Union(clipped);
    if (on_invalidate_) on_invalidate_(clipped);
    if (hwnd_ && !destroyed_) GetWindowBackend().OnWindowInvalidated(this, clipped);
}

void Window::InvalidatePicture(Control* control) {
    const UiRect clipped = control->GetPos().Intersect(GetClientRect());
    if (clipped.IsEmpty()) return;
    // An entry of a control that is gone may carry the address of this new one.
    picture_changes_.erase(std::remove_if(picture_changes_.begin(), picture_changes_.end(),
                                          [](const PictureChange& c) { return c.alive.expired(); }),
                           picture_changes_.end());
    const bool known = std::any_of(picture_changes_.begin(), picture_changes_.end(),
                                   [control](const PictureChange& c) { return c.control == control; });
    if (!known) picture_changes_.push_back(PictureChange{control, control->GetWeakFlag()});
    if (on_invalidate_) on_invalidate_(clipped);
    if (hwnd_ && !destroyed_) GetWindowBackend().OnWindowInvalidated(this, clipped);
}

std::vector<Window::PictureChange> Window::TakePictureChanges() {
    std::vector<PictureChange> changes;
    changes.swap(picture_changes_);
    return changes;
}

void Window::NotifyPresented(bool shown) {
    if (!shown || present_waiters_.empty()) return;
    // Taken first: a waiter may ask for the next present again.
    std::vector<std::function<void()>> waiters;
    waiters.swap(present_waiters_);
    for (auto& done : waiters) done();
}

void Window::AddOptionGroup(const std::wstring& group, Control* control) {
    auto& members = option_groups_[group];
    if (std::find(members.begin(), members.end(), control) == members.end()) members.push_back(control);
}

void Window::RemoveOptionGroup(const std::wstring& group, Control* control) {
    auto it = option_groups_.find(group);
    if (it == option_groups_.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), control), members.end());
    if (members.empty()) option_groups_.erase(it);
}

const std::vector<Control*>* Window::GetOptionGroup(const std::wstring& group) const {
    auto it = option_groups_.find(group);
    return it == option_groups_.end() ? nullptr : &it->second;
}

bool Window::AddGlobalHotKey(uint8_t key, uint8_t modifiers, int id) {
    if (key == 0 || !hwnd_ || destroyed_) return false;
    UINT flags = MOD_NOREPEAT;
    if (modifiers & 1) flags |= MOD_SHIFT;
    if (modifiers & 2) flags |= MOD_CONTROL;
    if (modifiers & 4) flags |= MOD_ALT;
    if (modifiers & 8) flags |= MOD_WIN;
    if (!RegisterHotKey(hwnd_, id, flags, key)) return false;
    hot_keys_.erase(std::remove(hot_keys_.begin(), hot_keys_.end(), id), hot_keys_.end());
    hot_keys_.push_back(id);
    return true;
}

bool Window::RemoveGlobalHotKey(int id) {
    auto it = std::find(hot_keys_.begin(), hot_keys_.end(), id);
    if (it == hot_keys_.end()) return false;
    hot_keys_.erase(it);
    return UnregisterHotKey(hwnd_, id);
}

void Window::ReleaseGlobalHotKeys() {
    // Taken out first: an unregistration never sees a half-emptied list.
    std::vector<int> ids;
    ids.swap(hot_keys_);
    for (int id : ids) UnregisterHotKey(hwnd_, id);
}

}  // namespace ui
