#include "ui/core/window.h"

#include <algorithm>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ui/core/attribute_parse.h"
#include "ui/control/button.h"
#include "ui/control/combo.h"
#include "ui/control/list_box.h"
#include "ui/control/progress.h"
#include "ui/control/richedit.h"
#include "ui/control/scrollable_box.h"
#include "ui/core/box.h"
#include "ui/core/key_state.h"
#include "ui/core/control.h"
#include "ui/core/hot_key_service.h"
#include "ui/core/modal_loop.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window_backend.h"
#include "ui/core/window_builder.h"

namespace ui {

namespace {

// Every live native window, in z-order (top first; topmost windows form the upper band).
struct WindowTable {
    std::mutex mutex;
    std::vector<Window*> zorder;
    std::map<HWND, Window*> by_handle;
    uintptr_t next_id = 0x1000;
    HWND active = nullptr;
    std::map<int, std::function<void(HWND)>> destroy_listeners;
    int next_listener = 1;
};

WindowTable& Table() {
    static WindowTable table;
    return table;
}

std::atomic<bool> g_transparency_disabled{false};

void RaiseLocked(WindowTable& t, Window* w) {
    auto& z = t.zorder;
    z.erase(std::remove(z.begin(), z.end(), w), z.end());
    auto pos = z.begin();
    if (!w->IsTopmost()) {
        while (pos != z.end() && (*pos)->IsTopmost()) ++pos;
    }
    z.insert(pos, w);
}

// Activation moves from the active window to `hwnd` (null: to no window).
void ActivateHandle(HWND hwnd) {
    HWND old;
    {
        auto& t = Table();
        std::lock_guard lock(t.mutex);
        old = t.active;
        if (old == hwnd) return;
        t.active = hwnd;
        auto it = t.by_handle.find(hwnd);
        if (it != t.by_handle.end()) RaiseLocked(t, it->second);
    }
    if (Window* w = WindowFromHandle(old)) {
        w->SendMessage(WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
        if (Window* again = WindowFromHandle(old)) again->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd));
    }
    if (Window* w = WindowFromHandle(hwnd)) {
        GetWindowBackend().OnWindowActivated(w);
        w->SendMessage(WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
        if (Window* again = WindowFromHandle(hwnd)) again->SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
    }
}

// When the active window goes away (hidden, minimised, destroyed) its owner takes the
// activation if it can.
void ActivateOwnerOf(Window* w) {
    if (GetActiveWindow() != w->GetHWND()) return;
    Window* owner = WindowFromHandle(w->GetParentHWND());
    if (owner && owner->IsWindowVisible() && owner->IsWindowEnabled() && !owner->IsIconic()) ActivateHandle(owner->GetHWND());
    else ActivateHandle(nullptr);
}

bool IsMouseButtonMessage(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDOWN;
}

}  // namespace

bool IsWindow(HWND hwnd) {
    if (!hwnd) return false;
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    return t.by_handle.count(hwnd) != 0;
}

Window* WindowFromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.by_handle.find(hwnd);
    return it == t.by_handle.end() ? nullptr : it->second;
}

std::vector<Window*> GetAllWindows() {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    return t.zorder;
}

HWND FindWindow(const std::wstring& class_name, const std::wstring& title) {
    for (Window* w : GetAllWindows()) {
        if (!class_name.empty() && w->GetWindowClassName() != class_name) continue;
        if (!title.empty() && w->GetWindowText() != title) continue;
        return w->GetHWND();
    }
    return nullptr;
}

HWND GetActiveWindow() {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    return t.active;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

void SetActiveWindowFromSystem(HWND hwnd) {
    if (hwnd) {
        Window* w = WindowFromHandle(hwnd);
        if (!w || !w->IsWindowVisible() || !w->IsWindowEnabled() || w->IsNoActivate()) return;
    }
    ActivateHandle(hwnd);
}

void SetTransparencyDisabled(bool disabled) { g_transparency_disabled = disabled; }
bool IsTransparencyDisabled() { return g_transparency_disabled; }

int AddWindowDestroyListener(std::function<void(HWND)> listener) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    int id = t.next_listener++;
    t.destroy_listeners[id] = std::move(listener);
    return id;
}

void RemoveWindowDestroyListener(int id) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    t.destroy_listeners.erase(id);
}

namespace {

struct SendState {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    LRESULT result = 0;
    void Finish() {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        cv.notify_all();
    }
};

// Signals the waiting sender when the posted message is gone, run or dropped.
struct SendGuard {
    explicit SendGuard(std::shared_ptr<SendState> s) : state(std::move(s)) {}
    SendGuard(const SendGuard&) = delete;
    SendGuard& operator=(const SendGuard&) = delete;
    ~SendGuard() { state->Finish(); }
    std::shared_ptr<SendState> state;
};

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!IsWindow(hwnd)) return 0;
    if (IsUiThread()) {
        Window* w = WindowFromHandle(hwnd);
        return w ? w->SendMessage(msg, wparam, lparam) : 0;
    }
    auto state = std::make_shared<SendState>();
    auto guard = std::make_shared<SendGuard>(state);
    PostToUiThread([guard, hwnd, msg, wparam, lparam] {
        if (Window* w = WindowFromHandle(hwnd)) guard->state->result = w->SendMessage(msg, wparam, lparam);
    });
    guard.reset();
    WakeNestedLoops();
    std::unique_lock lock(state->mutex);
    state->cv.wait(lock, [&] { return state->done; });
    return state->result;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!IsWindow(hwnd)) return false;
    PostToUiThread([hwnd, msg, wparam, lparam] {
        if (Window* w = WindowFromHandle(hwnd)) w->SendMessage(msg, wparam, lparam);
    });
    WakeNestedLoops();
    return true;
}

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
            return 0;
        default:
            return 0;
    }
}

void Window::RouteMouse(UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!enabled_) return;  // a disabled window (the owner of a modal box) takes no input
    LayoutIfNeeded();
    const UiPoint pt{static_cast<double>(PointParamX(lparam)), static_cast<double>(PointParamY(lparam))};
    if (msg != WM_MOUSELEAVE) Screen::SetCursorPos(ClientToScreen(pt));
    if (IsMouseButtonMessage(msg) && !no_activate_ && !IsActive()) {
        ActivateHandle(hwnd_);
        if (destroyed_) return;
    }
    auto send = [&](Control* c, EventType type, WPARAM w) {
        EventArgs e;
        e.Type = type;
        e.pSender = c;
        e.wParam = w;
        e.lParam = lparam;
        e.ptMouse = pt;
        c->SendEvent(e);
    };
    auto alive = [](const std::weak_ptr<void>& flag) { return !flag.expired(); };
    switch (msg) {
        case WM_MOUSELEAVE:
            SetHover(nullptr, pt);
            return;
        case WM_MOUSEMOVE: {
            if (pushed_) {
                send(pushed_, kEventMouseMove, wparam);
                return;
            }
            Control* hit = FindControlAt(pt);
            SetHover(hit, pt);
            if (hit && hover_ == hit && hit->IsEnabled()) send(hit, kEventMouseMove, wparam);
            return;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: {
            Control* hit = FindControlAt(pt);
            SetHover(hit, pt);
            if (hit != hover_) return;  // a hover handler changed the tree
            if (!hit || hit->IsAreaFocusAllowed()) {
                Control* holder = hit;
                while (holder && !holder->IsAreaFocusEnabled()) holder = holder->GetParent();
                SetAreaFocus(holder);
                if (hit != hover_) return;
            }
            if (!hit || !hit->IsEnabled()) return;
            auto flag = hit->GetWeakFlag();
            if (msg == WM_RBUTTONDOWN) {
                right_pushed_ = hit;
                send(hit, kEventMouseRightButtonDown, wparam);
                return;
            }
            if (hit->IsKeyboardEnabled()) SetFocus(hit);
            if (!alive(flag)) return;
            pushed_ = hit;
            hit->SetState(kControlStatePushed);
            send(hit, msg == WM_LBUTTONDBLCLK ? kEventMouseDoubleClick : kEventMouseButtonDown, wparam);
            return;
        }
        case WM_LBUTTONUP: {
            Control* c = pushed_;
            pushed_ = nullptr;
            if (!c) return;
            if (c->IsEnabled()) c->SetState(hover_ == c && c->GetPos().Contains(pt) ? kControlStateHot : kControlStateNormal);
            send(c, kEventMouseButtonUp, wparam);
            return;
        }
        case WM_RBUTTONUP: {
            Control* hit = FindControlAt(pt);
            right_pushed_ = nullptr;
            if (!hit || !hit->IsEnabled()) return;
            auto flag = hit->GetWeakFlag();
            send(hit, kEventMouseRightButtonUp, wparam);
            if (!alive(flag) || destroyed_) return;
            Control* target = hit;
            while (target && !target->IsContextMenuUsed()) target = target->GetParent();
            if (target && target->IsEnabled()) send(target, kEventMouseMenu, 0);
            return;
        }
        case WM_MOUSEWHEEL: {
            Control* hit = FindControlAt(pt);
            if (hit && hit->IsEnabled()) send(hit, kEventMouseScrollWheel, wparam);
            return;
        }
        default:
            return;
    }
}

void Window::SetHover(Control* control, UiPoint pt) {
    if (control == hover_) return;
    Control* old = hover_;
    hover_ = control;
    auto notify = [&](Control* c, EventType type) {
        EventArgs e;
        e.Type = type;
        e.pSender = c;
        e.ptMouse = pt;
        c->SendEvent(e);
    };
    if (old) {
        if (old->GetState() == kControlStateHot) old->SetState(kControlStateNormal);
        notify(old, kEventMouseLeave);
    }
    if (control && hover_ == control) {
        if (control->IsEnabled() && control->GetState() == kControlStateNormal) control->SetState(kControlStateHot);
        notify(control, kEventMouseEnter);
    }
}

void Window::RouteKey(UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!enabled_) return;
    // Tab moves the keyboard focus (Shift+Tab backwards) unless the focused control takes
    // Tab as a key of its own.
    if (wparam == VK_TAB && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) && !IsKeyDown(VK_CONTROL) &&
        !IsKeyDown(VK_MENU) && !TakesTab(focus_)) {
        if (msg == WM_KEYDOWN) MoveFocus(!IsKeyDown(VK_SHIFT));
        return;
    }
    if (!focus_) return;
    EventArgs e;
    e.pSender = focus_;
    e.wParam = wparam;
    e.lParam = lparam;
    e.chKey = static_cast<wchar_t>(wparam);
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: e.Type = kEventKeyDown; break;
        case WM_KEYUP:
        case WM_SYSKEYUP: e.Type = kEventKeyUp; break;
        case WM_CHAR: e.Type = kEventChar; break;
        default: return;
    }
    if (!focus_->IsEnabled()) return;
    focus_->SendEvent(e);
}

void Window::SetFocus(Control* control) {
    if (control == focus_) return;
    Control* old = focus_;
    focus_ = control;
    if (old) old->SendEvent(kEventKillFocus);
    if (control && focus_ == control) control->SendEvent(kEventSetFocus);
}

namespace {

// Controls that take part in Tab navigation: the ones a user works with from the
// keyboard, visible, enabled and not marked "nofocus". List rows are reached through
// their list.
bool IsTabStop(Control* c) {
    if (!c->IsKeyboardEnabled() || !c->IsEnabled() || !c->IsReallyVisible() || c->GetPos().IsEmpty()) return false;
    if (dynamic_cast<ListContainerElement*>(c)) return false;
    return dynamic_cast<RichEdit*>(c) || dynamic_cast<Combo*>(c) || dynamic_cast<Button*>(c) ||
           dynamic_cast<ButtonBox*>(c) || dynamic_cast<ListBox*>(c) || dynamic_cast<Slider*>(c);
}

}  // namespace

// An edit field that wants Tab takes it as a character. A control of the program's own
// kind (one that reports a type the toolkit does not have, such as a shortcut capture
// field or a view that passes keys on) gets Tab like any other key. Stock controls
// leave it to navigation.
bool Window::TakesTab(Control* c) { return c && c->TakesTab(); }

namespace {

// Every control of the tree in layout order (depth first), without hidden subtrees
// and without the rows of lists.
void CollectInOrder(Control* c, std::vector<Control*>& out) {
    if (!c->IsVisible()) return;
    out.push_back(c);
    if (dynamic_cast<ListBox*>(c)) return;
    if (auto* box = dynamic_cast<Box*>(c)) {
        for (size_t i = 0; i < box->GetCount(); ++i) CollectInOrder(box->GetItemAt(i), out);
    }
}

}  // namespace

Control* Window::FindNextTabStop(Control* from, bool forward) const {
    if (!root_) return nullptr;
    std::vector<Control*> order;
    CollectInOrder(root_.get(), order);
    const int n = static_cast<int>(order.size());
    if (n == 0) return nullptr;
    auto it = std::find(order.begin(), order.end(), from);
    // From no control (or one outside the order) forwards starts at the first, backwards at the last.
    int start = it == order.end() ? (forward ? -1 : n) : static_cast<int>(it - order.begin());
    for (int step = 1; step <= n; ++step) {
        int i = forward ? start + step : start - step;
        i = ((i % n) + n) % n;
        if (order[static_cast<size_t>(i)] != from && IsTabStop(order[static_cast<size_t>(i)])) return order[static_cast<size_t>(i)];
    }
    return nullptr;
}

bool Window::MoveFocus(bool forward) {
    LayoutIfNeeded();
    Control* next = FindNextTabStop(focus_, forward);
    if (!next) return false;
    auto flag = next->GetWeakFlag();
    SetFocus(next);
    if (flag.expired() || focus_ != next) return true;
    // A field reached from the keyboard has its text selected, so typing replaces it.
    if (auto* edit = dynamic_cast<RichEdit*>(next)) edit->SetSelAll();
    // Every scrolling box on the way scrolls the control into view, the innermost first.
    for (Box* p = next->GetParent(); p; p = p->GetParent()) {
        if (auto* scroll = dynamic_cast<ScrollableBox*>(p)) scroll->EnsureVisible(next);
    }
    return true;
}

void Window::SetAreaFocus(Control* control) {
    if (control == area_focus_) return;
    Control* old = area_focus_;
    area_focus_ = control;
    if (old) old->SendEvent(kEventAreaKillFocus);
    if (control && area_focus_ == control) control->SendEvent(kEventAreaFocus);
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
        owner->EnableWindow(true);
        if (owner->IsWindowVisible() && GetActiveWindow() == nullptr) owner->SetForegroundWindow();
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

void Window::ShowWindow(bool show, bool take_focus) {
    if (!hwnd_ || destroyed_) return;
    if (show) {
        const bool was = visible_;
        visible_ = true;
        {
            auto& t = Table();
            std::lock_guard lock(t.mutex);
            RaiseLocked(t, this);
        }
        if (!was) {
            GetWindowBackend().OnWindowShown(this, true);
            SendMessage(WM_SHOWWINDOW, 1, 0);
        }
        if (take_focus && !no_activate_ && enabled_ && !minimized_) ActivateHandle(hwnd_);
    } else {
        if (!visible_) return;
        visible_ = false;
        GetWindowBackend().OnWindowShown(this, false);
        SendMessage(WM_SHOWWINDOW, 0, 0);
        ActivateOwnerOf(this);
    }
}

void Window::ShowWindow(int sw_command) {
    switch (sw_command) {
        case SW_HIDE: ShowWindow(false, false); break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA: ShowWindow(true, false); break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED: Minimize(); break;
        case SW_MAXIMIZE: Maximize(); break;
        case SW_RESTORE: Restore(); break;
        default: ShowWindow(true, true); break;
    }
}

void Window::ShowModalFake(HWND owner) {
    if (!hwnd_ || destroyed_) return;
    if (Window* o = WindowFromHandle(owner)) {
        disabled_owner_ = owner;
        o->EnableWindow(false);
    }
    ShowWindow(true, true);
}

UINT Window::ShowModal() {
    if (!hwnd_ || destroyed_) return 0;
    const HWND self = hwnd_;
    auto result = std::make_shared<UINT>(0);
    modal_result_ = result;
    ShowModalFake(parent_hwnd_);
    RunNestedLoop([self] { return !IsWindow(self); });
    return *result;
}

void Window::ActivateWindow() {
    if (!hwnd_ || destroyed_) return;
    if (minimized_) Restore();
    if (!visible_) ShowWindow(true, false);
    SetForegroundWindow();
}

bool Window::IsActive() const { return hwnd_ && GetActiveWindow() == hwnd_; }

void Window::SetForegroundWindow() {
    if (!hwnd_ || destroyed_ || !visible_) return;
    ActivateHandle(hwnd_);
}

void Window::EnableWindow(bool enable) {
    if (!hwnd_ || destroyed_ || enabled_ == enable) return;
    enabled_ = enable;
    if (!enable) pushed_ = nullptr;
    GetWindowBackend().OnWindowEnabled(this, enable);
    SendMessage(WM_ENABLE, enable ? 1 : 0, 0);
}

void Window::ApplyBounds(const UiRect& rc) {
    const UiRect shadow = GetShadowCorner();
    const double extra_w = shadow.left + shadow.right, extra_h = shadow.top + shadow.bottom;
    double w = std::max(0.0, rc.GetWidth()), h = std::max(0.0, rc.GetHeight());
    if (min_info_.cx > 0) w = std::max(w, min_info_.cx + extra_w);
    if (min_info_.cy > 0) h = std::max(h, min_info_.cy + extra_h);
    if (max_info_.cx > 0) w = std::min(w, max_info_.cx + extra_w);
    if (max_info_.cy > 0) h = std::min(h, max_info_.cy + extra_h);
    UiRect next(rc.left, rc.top, rc.left + w, rc.top + h);
    if (next == window_rect_) return;
    window_rect_ = next;
    Resize(w, h);
    GetWindowBackend().OnWindowBoundsChanged(this);
    SendMessage(WM_WINDOWPOSCHANGED, 0, 0);
}

void Window::SetWindowPos(HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    if (!hwnd_ || destroyed_) return;
    UiRect rc = window_rect_;
    if (!(flags & SWP_NOMOVE)) rc.Offset(x - rc.left, y - rc.top);
    if (!(flags & SWP_NOSIZE)) {
        rc.right = rc.left + cx;
        rc.bottom = rc.top + cy;
    }
    if (!(flags & SWP_NOZORDER)) {
        const bool was_topmost = topmost_;
        if (insert_after == HWND_TOPMOST) topmost_ = true;
        else if (insert_after == HWND_NOTOPMOST) topmost_ = false;
        {
            auto& t = Table();
            std::lock_guard lock(t.mutex);
            RaiseLocked(t, this);
        }
        if (topmost_ != was_topmost) GetWindowBackend().OnWindowStateChanged(this);
    }
    ApplyBounds(rc);
    if (flags & SWP_SHOWWINDOW) ShowWindow(true, !(flags & SWP_NOACTIVATE));
    if (flags & SWP_HIDEWINDOW) ShowWindow(false, false);
}

void Window::SetPos(const UiRect& rc, bool need_dpi_scale, UINT flags, HWND insert_after) {
    UiRect r = rc;
    if (need_dpi_scale) {
        auto& g = GlobalManager::Instance();
        r = UiRect(g.ScaleLength(r.left), g.ScaleLength(r.top), g.ScaleLength(r.right), g.ScaleLength(r.bottom));
    }
    SetWindowPos(insert_after, static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.GetWidth()),
                 static_cast<int>(r.GetHeight()), flags);
}

void Window::CenterWindow() {
    if (!hwnd_ || destroyed_) return;
    const UiRect work = Screen::MonitorFromRect(window_rect_).work;
    UiRect area = work;
    Window* owner = WindowFromHandle(parent_hwnd_);
    if (owner && owner->IsWindowVisible() && !owner->IsIconic()) area = owner->GetWindowRect();
    const double w = window_rect_.GetWidth(), h = window_rect_.GetHeight();
    double x = area.left + (area.GetWidth() - w) / 2;
    double y = area.top + (area.GetHeight() - h) / 2;
    // Keep it on the work area where it fits.
    if (x + w > work.right) x = work.right - w;
    if (y + h > work.bottom) y = work.bottom - h;
    x = std::max(x, work.left);
    y = std::max(y, work.top);
    SetWindowPos(nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::SetMinInfo(int cx, int cy, bool need_dpi_scale) {
    auto& g = GlobalManager::Instance();
    min_info_ = need_dpi_scale ? UiSize{g.ScaleLength(cx), g.ScaleLength(cy)} : UiSize{double(cx), double(cy)};
    if (hwnd_ && !destroyed_) ApplyBounds(window_rect_);
}

void Window::SetMaxInfo(int cx, int cy, bool need_dpi_scale) {
    auto& g = GlobalManager::Instance();
    max_info_ = need_dpi_scale ? UiSize{g.ScaleLength(cx), g.ScaleLength(cy)} : UiSize{double(cx), double(cy)};
    if (hwnd_ && !destroyed_) ApplyBounds(window_rect_);
}

void Window::SetClientSize(int cx, int cy, bool need_dpi_scale) {
    auto& g = GlobalManager::Instance();
    const UiRect shadow = GetShadowCorner();
    double w = (need_dpi_scale ? g.ScaleLength(cx) : cx) + shadow.left + shadow.right;
    double h = (need_dpi_scale ? g.ScaleLength(cy) : cy) + shadow.top + shadow.bottom;
    SetWindowPos(nullptr, 0, 0, static_cast<int>(w), static_cast<int>(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Window::Maximize() {
    if (!hwnd_ || destroyed_) return;
    if (!maximized_ && !minimized_) restore_rect_ = window_rect_;
    maximized_ = true;
    minimized_ = false;
    UiRect rc = Screen::MonitorFromRect(restore_rect_.IsEmpty() ? window_rect_ : restore_rect_).work;
    rc.Inflate(GetShadowCorner());
    ApplyBounds(rc);
    ShowWindow(true, true);
}

void Window::Minimize() {
    if (!hwnd_ || destroyed_ || minimized_) return;
    if (!maximized_) restore_rect_ = window_rect_;
    minimized_ = true;
    if (!visible_) ShowWindow(true, false);
    GetWindowBackend().OnWindowStateChanged(this);
    ActivateOwnerOf(this);
}

void Window::Restore() {
    if (!hwnd_ || destroyed_) return;
    if (minimized_) {
        minimized_ = false;
        GetWindowBackend().OnWindowStateChanged(this);
        if (maximized_) {
            ShowWindow(true, true);
            return;
        }
        ApplyBounds(restore_rect_);
    } else if (maximized_) {
        maximized_ = false;
        ApplyBounds(restore_rect_);
    }
    ShowWindow(true, true);
}

UiRect Window::GetShadowCorner() const {
    if (!hwnd_ || !layered_ || !shadow_attached_ || IsTransparencyDisabled()) return {};
    auto& g = GlobalManager::Instance();
    return UiRect(g.ScaleLength(14), g.ScaleLength(6), g.ScaleLength(14), g.ScaleLength(14));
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
