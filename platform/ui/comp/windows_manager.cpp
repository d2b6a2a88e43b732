#include "ui/comp/windows_manager.h"

#include <algorithm>

#include "ui/comp/window_ex.h"

namespace nim_comp {

WindowsManager* WindowsManager::GetInstance() {
    static WindowsManager manager;
    return &manager;
}

bool WindowsManager::RegisterWindow(const std::wstring& class_name, const std::wstring& id, WindowEx* wnd) {
    if (stop_register_ || !wnd) return false;
    auto key = std::make_pair(class_name, id);
    for (auto& entry : entries_) {
        if (entry.first == key) {
            entry.second = wnd;
            return true;
        }
    }
    entries_.emplace_back(std::move(key), wnd);
    return true;
}

void WindowsManager::UnRegisterWindow(const std::wstring& class_name, const std::wstring& id, WindowEx* wnd) {
    auto key = std::make_pair(class_name, id);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const auto& e) { return e.first == key && e.second == wnd; }),
                   entries_.end());
}

WindowEx* WindowsManager::GetWindow(const std::wstring& class_name, const std::wstring& id) const {
    for (const auto& e : entries_) {
        if (e.first.first == class_name && e.first.second == id) return e.second;
    }
    return nullptr;
}

WindowsManager::WindowList WindowsManager::GetAllWindows() const {
    WindowList out;
    for (const auto& e : entries_) out.push_back(e.second);
    return out;
}

WindowsManager::WindowList WindowsManager::GetWindowsByClassName(const std::wstring& class_name) const {
    WindowList out;
    for (const auto& e : entries_) {
        if (e.first.first == class_name) out.push_back(e.second);
    }
    return out;
}

WindowEx* WindowsManager::GetWindowByTitle(const std::wstring& class_name, const std::wstring& title) const {
    for (const auto& e : entries_) {
        if (e.first.first == class_name && e.second->GetWindowText() == title) return e.second;
    }
    return nullptr;
}

bool WindowsManager::IsRegistered(const WindowEx* wnd) const {
    return std::any_of(entries_.begin(), entries_.end(), [wnd](const auto& e) { return e.second == wnd; });
}

void WindowsManager::DestroyAllWindows(WindowEx* last) {
    stop_register_ = true;
    // Destroying one window may destroy others (owned windows), so each is looked up
    // again before it is destroyed.
    for (WindowEx* w : GetAllWindows()) {
        if (w == last || !IsRegistered(w)) continue;
        if (w->IsDestroyed() || !w->GetHWND()) {
            w->RemoveFromWindowsManager();
            continue;
        }
        w->DestroyWindow();
    }
    if (last && IsRegistered(last)) last->DestroyWindow();
}

}  // namespace nim_comp
