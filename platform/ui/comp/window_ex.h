#pragma once

#include <string>

#include "ui/core/window_impl_base.h"

namespace nim_comp {

// The form base: a skinned window kept in the window registry under its class name
// and window id from just before its native window exists until WM_DESTROY.
class WindowEx : public ui::WindowImplBase {
public:
    WindowEx();
    ~WindowEx() override;

    // The window id, the second half of the registry key: a constant for forms of
    // which only one may exist, an instance's code for per-instance forms.
    virtual std::wstring RegistryId() const = 0;

    // Registers, then creates the native window. Null (nothing created) when the
    // registry refuses, that is once closing all windows has begun.
    ui::HWND RegisterAndCreate(ui::HWND parent, const std::wstring& window_name, uint32_t style, uint32_t ex_style,
                               bool layered = true, const ui::UiRect& rc = ui::UiRect()) {
        return Create(parent, window_name, style, ex_style, layered, rc);
    }
    ui::HWND Create(ui::HWND parent, const std::wstring& window_name, uint32_t style, uint32_t ex_style,
                    bool layered = true, const ui::UiRect& rc = ui::UiRect()) override;

    bool RegisterInWindowsManager();
    void RemoveFromWindowsManager();

    ui::LRESULT OnDestroy(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

private:
    // The key registered under, kept so that removal works from the destructor too.
    std::wstring registered_class_;
    std::wstring registered_id_;
    bool registered_ = false;
};

}  // namespace nim_comp
