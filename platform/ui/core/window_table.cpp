#include "ui/core/window_table.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <optional>

#include "base/blocking_check.h"
#include "ui/core/modal_loop.h"
#include "ui/core/ui_thread.h"
#include "ui/core/window.h"
#include "ui/core/window_backend.h"

namespace ui {

namespace {

std::atomic<bool> g_transparency_disabled{false};

}  // namespace

WindowTable& Table() {
    static WindowTable table;
    return table;
}

void RaiseLocked(WindowTable& t, Window* w) {
    auto& z = t.zorder;
    z.erase(std::remove(z.begin(), z.end(), w), z.end());
    auto pos = z.begin();
    if (!w->IsTopmost()) {
        while (pos != z.end() && (*pos)->IsTopmost()) ++pos;
    }
    z.insert(pos, w);
    // Windows it owns stay above it, in their own order, as the desktop keeps them: raising
    // a window never buries what it owns.
    std::vector<Window*> owned;
    for (Window* o : z) {
        if (o != w && o->GetParentHWND() == w->GetHWND()) owned.push_back(o);
    }
    for (Window* o : owned) {
        z.erase(std::remove(z.begin(), z.end(), o), z.end());
        z.insert(std::find(z.begin(), z.end(), w), o);
    }
}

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

void ActivateOwnerOf(Window* w) {
    if (GetActiveWindow() != w->GetHWND()) return;
    Window* owner = WindowFromHandle(w->GetParentHWND());
    if (owner && owner->IsWindowVisible() && owner->IsWindowEnabled() && !owner->IsIconic()) ActivateHandle(owner->GetHWND());
    else ActivateHandle(nullptr);
}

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

// From another thread: the message goes to the UI thread and the caller waits for its
// answer, at most until `deadline` when there is one. Nothing when the deadline passed.
std::optional<LRESULT> SendAcross(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                  std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto state = std::make_shared<SendState>();
    auto guard = std::make_shared<SendGuard>(state);
    PostToUiThread([guard, hwnd, msg, wparam, lparam] {
        if (Window* w = WindowFromHandle(hwnd)) guard->state->result = w->SendMessage(msg, wparam, lparam);
    });
    // A closed queue destroyed the message at once: the wait below ends at once.
    guard.reset();
    WakeNestedLoops();
    std::unique_lock lock(state->mutex);
    if (!deadline) {
        base::CheckMayBlock("SendMessage to the UI thread");
        state->cv.wait(lock, [&] { return state->done; });
    } else if (!state->cv.wait_until(lock, *deadline, [&] { return state->done; })) {
        return std::nullopt;
    }
    return state->result;
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!IsWindow(hwnd)) return 0;
    if (IsUiThread()) {
        Window* w = WindowFromHandle(hwnd);
        return w ? w->SendMessage(msg, wparam, lparam) : 0;
    }
    return SendAcross(hwnd, msg, wparam, lparam, std::nullopt).value_or(0);
}

std::optional<LRESULT> SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                          std::chrono::milliseconds timeout) {
    if (!IsWindow(hwnd)) return 0;
    if (IsUiThread()) {
        Window* w = WindowFromHandle(hwnd);
        return w ? w->SendMessage(msg, wparam, lparam) : 0;
    }
    return SendAcross(hwnd, msg, wparam, lparam, std::chrono::steady_clock::now() + timeout);
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!IsWindow(hwnd) || IsUiThreadQueueClosed()) return false;
    PostToUiThread([hwnd, msg, wparam, lparam] {
        if (Window* w = WindowFromHandle(hwnd)) w->SendMessage(msg, wparam, lparam);
    });
    WakeNestedLoops();
    return true;
}

}  // namespace ui
