#include "ui/core/window_impl_base.h"

#include "ui/core/box.h"

namespace ui {

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() = default;

LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
    bool handled = false;
    LRESULT r = 0;
    switch (msg) {
        case WM_CREATE: r = OnCreate(msg, wparam, lparam, handled); break;
        case WM_CLOSE: r = OnClose(msg, wparam, lparam, handled); break;
        case WM_DESTROY: r = OnDestroy(msg, wparam, lparam, handled); break;
        case WM_HOTKEY: r = OnHotKey(msg, wparam, lparam, handled); break;
        case WM_CHAR: r = OnChar(msg, wparam, lparam, handled); break;
        default: break;
    }
    if (handled) return r;
    return Window::HandleMessage(msg, wparam, lparam);
}

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
    handled = true;
    AddMessageFilter(this);
    std::wstring folder = GetSkinFolder();
    std::wstring path = folder.empty() ? GetSkinFile() : folder + L"/" + GetSkinFile();
    if (!BuildFromLayout(path, [this](const std::wstring& name) { return CreateControl(name); })) return -1;
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnHotKey(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

void WindowImplBase::OnFinalMessage(HWND) { delete this; }

}  // namespace ui
