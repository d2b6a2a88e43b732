#include "ui/comp/window_ex.h"

#include <vector>

#include "ui/comp/windows_manager.h"
#include "ui/control/combo.h"
#include "ui/core/box.h"
#include "ui/core/ui_log.h"
#include "ui/core/window_builder.h"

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

void WindowEx::EscapePressed(bool& /*handled*/) {}

ui::Box* WindowEx::GetLoadingBox() const { return loading_alive_.expired() ? nullptr : loading_; }

void WindowEx::AttachCaptionButtons() {
    if (ui::Control* close = FindControl(L"closebtn")) {
        close->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            Close();
            return true;
        }));
    }
    if (ui::Control* minimise = FindControl(L"minbtn")) {
        minimise->AttachClick(ToWeakCallback([this](ui::EventArgs*) {
            ShowWindow(ui::SW_MINIMIZE);
            return true;
        }));
    }
}

void WindowEx::ShowLoading(bool show) {
    ui::Box* overlay = GetLoadingBox();
    if (!overlay) {
        ui::Box* root = GetRoot();
        if (!root) return;
        // A plain box: the overlay's own attributes float it over the whole root box.
        auto box = std::make_unique<ui::Box>();
        ui::WindowBuilder builder;
        if (!builder.FillBox(box.get(), kLoadingLayout)) {
            ui::UiLogError("loading overlay layout missing");
            return;
        }
        overlay = box.get();
        if (!root->Add(box.release())) return;
        loading_ = overlay;
        loading_alive_ = overlay->GetWeakFlag();
    }
    overlay->SetVisible(show);
}

ui::LRESULT WindowEx::HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) {
    bool handled = false;
    const ui::LRESULT r = ProcessWindowMessage(msg, wparam, lparam, handled);
    if (handled) return r;
    return ui::WindowImplBase::HandleMessage(msg, wparam, lparam);
}

ui::LRESULT WindowEx::ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM /*lparam*/, bool& handled) {
    switch (msg) {
        case ui::WM_CLOSE:
            if (!IsWindowEnabled()) {
                // The owner of an open message box: it comes to the front with its box
                // still above it, and stays open.
                handled = true;
                SetForegroundWindow();
                const std::vector<ui::Window*> windows = ui::GetAllWindows();
                for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
                    ui::Window* w = *it;
                    if (w != this && w->GetParentHWND() == GetHWND() && w->IsWindowVisible()) {
                        w->SetWindowPos(ui::HWND_TOP, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
                    }
                }
            }
            return 0;
        case ui::WM_KILLFOCUS:
            KillFocus();
            return 0;
        case ui::WM_KEYDOWN:
            // A disabled form takes no keys, as the window system keeps them from it.
            if (wparam == ui::VK_ESCAPE && IsWindowEnabled()) {
                // An open drop-down list takes Esc for itself, as the window of its own it
                // stands for would: the key closes the list, not the form.
                if (auto* combo = dynamic_cast<ui::Combo*>(GetFocus()); combo && combo->IsDropped()) return 0;
                bool esc_handled = false;
                EscapePressed(esc_handled);
                if (!esc_handled) Close(1);
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace nim_comp
