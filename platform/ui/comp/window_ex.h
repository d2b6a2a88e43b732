#pragma once

#include <memory>
#include <string>

#include "ui/core/window_impl_base.h"

namespace ui {
class Box;
}

namespace nim_comp {

// The form base: a skinned window kept in the window registry under its class name
// and window id from just before its native window exists until WM_DESTROY. A
// disabled form (the owner of an open message box) cannot be closed: a close request
// brings it to the front instead. Esc closes a form unless the form takes the key
// (EscapePressed). Every form can lay a loading overlay over its content while it waits
// for the service (ShowLoading).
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

    // Esc was pressed in the form; a form that deals with the key itself (stays open, or
    // hides instead of closing) sets `handled` (false on entry). The base leaves it.
    virtual void EscapePressed(bool& handled);

    // Shows or hides the loading overlay: a box built once from
    // "formDeck/loading_tips.xml" and laid over the whole form as the root box's last
    // child, taking every mouse event over the form (the keyboard is untouched). Any
    // number of calls in any order; the first builds it, shown or hidden as asked.
    void ShowLoading(bool show);
    // The overlay once built, else null.
    ui::Box* GetLoadingBox() const;

    // Wires the caption's buttons of the skin, where it has them: "closebtn" asks the form
    // to close, "minbtn" minimises it.
    void AttachCaptionButtons();

    // Runs before the toolkit's handling of every message of the form: keeps a disabled
    // form open on WM_CLOSE, takes the keyboard focus from the form's controls on
    // WM_KILLFOCUS, and handles Esc. `handled` ends the message here.
    virtual ui::LRESULT ProcessWindowMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled);
    ui::LRESULT HandleMessage(ui::UINT msg, ui::WPARAM wparam, ui::LPARAM lparam) override;

    static constexpr const wchar_t* kLoadingLayout = L"formDeck/loading_tips.xml";

private:
    ui::Box* loading_ = nullptr;
    std::weak_ptr<void> loading_alive_;
    // The key registered under, kept so that removal works from the destructor too.
    std::wstring registered_class_;
    std::wstring registered_id_;
    bool registered_ = false;
};

}  // namespace nim_comp
