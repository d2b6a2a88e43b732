#include "ui/comp/window_ex.h"

#include "ui/comp/windows_manager.h"

namespace nim_comp {

WindowEx::WindowEx() = default;

WindowEx::~WindowEx() {
    // A form deleted without its native window (never created) must not stay listed.
    RemoveFromWindowsManager();
}

ui::HWND WindowEx::Create(ui::HWND parent, const std::wstring& window_name, uint32_t style, uint32_t ex_style,
                          bool layered, const ui::UiRect& rc) {
    if (!RegisterInWindowsManager()) return nullptr;
    ui::HWND hwnd = ui::WindowImplBase::Create(parent, window_name, style, ex_style, layered, rc);
    if (!hwnd) RemoveFromWindowsManager();
    return hwnd;
}

bool WindowEx::RegisterInWindowsManager() {
    RemoveFromWindowsManager();
    std::wstring cls = GetWindowClassName(), id = RegistryId();
    if (!WindowsManager::GetInstance()->RegisterWindow(cls, id, this)) return false;
    registered_class_ = std::move(cls);
    registered_id_ = std::move(id);
    registered_ = true;
    return true;
}

void WindowEx::RemoveFromWindowsManager() {
    if (!registered_) return;
    registered_ = false;
    WindowsManager::GetInstance()->UnRegisterWindow(registered_class_, registered_id_, this);
}

ui::LRESULT WindowEx::OnDestroy(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) {
    RemoveFromWindowsManager();
    return ui::WindowImplBase::OnDestroy(msg, wparam, lparam, handled);
}

}  // namespace nim_comp
