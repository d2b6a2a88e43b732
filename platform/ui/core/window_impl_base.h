#pragma once

#include <string>

#include "ui/core/window.h"

namespace ui {

// The window base of forms built from a skin: on WM_CREATE it builds the control tree
// from GetSkinFolder()/GetSkinFile() and calls InitWindow; it dispatches the close
// request, destruction, hot keys and typed characters to virtual hooks; when the
// native window is gone it deletes itself (create forms with new).
class WindowImplBase : public Window, public IUIMessageFilter {
public:
    WindowImplBase();
    ~WindowImplBase() override;

    // The folder (under the theme) and file of the form's layout.
    virtual std::wstring GetSkinFolder() = 0;
    virtual std::wstring GetSkinFile() = 0;
    // Controls of element names the toolkit does not know (before the program's factory).
    virtual Control* CreateControl(const std::wstring& /*element_name*/) { return nullptr; }
    // Runs once the skin is built, before Create returns.
    virtual void InitWindow() {}

    LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    // The pre-filter of the form's own messages; nothing by default.
    LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) override;

    // The close request (WM_CLOSE, wparam the close code). Setting handled keeps the
    // window open; otherwise it is destroyed.
    virtual LRESULT OnClose(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
    virtual LRESULT OnDestroy(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
    // A registered global hot key fired (wparam its id).
    virtual LRESULT OnHotKey(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
    // A typed character (WM_CHAR) before it reaches the focused control.
    virtual LRESULT OnChar(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
    void OnFinalMessage(HWND hwnd) override;

    Control* FindControl(const std::wstring& name) const { return Window::FindControl(name); }

protected:
    virtual LRESULT OnCreate(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
};

}  // namespace ui
