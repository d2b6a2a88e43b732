#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nim_comp {

class WindowEx;

// The window registry: forms keyed by (window class name, window id), so that a caller
// finds the open window before creating a second one. UI thread only.
class WindowsManager {
public:
    using WindowList = std::vector<WindowEx*>;

    static WindowsManager* GetInstance();

    // An entry already under the pair is replaced. False (nothing registered) once
    // closing all windows has begun.
    bool RegisterWindow(const std::wstring& class_name, const std::wstring& id, WindowEx* wnd);
    // Removes the entry only while it still names this window (a newer window may have
    // taken the pair).
    void UnRegisterWindow(const std::wstring& class_name, const std::wstring& id, WindowEx* wnd);
    WindowEx* GetWindow(const std::wstring& class_name, const std::wstring& id) const;
    // Registration order.
    WindowList GetAllWindows() const;
    WindowList GetWindowsByClassName(const std::wstring& class_name) const;
    // The registered window of that class whose window text is `title`, or null.
    WindowEx* GetWindowByTitle(const std::wstring& class_name, const std::wstring& title) const;
    // Refuses new registrations from now on and destroys every registered window,
    // `last` (when it is one of them) after all the others.
    void DestroyAllWindows(WindowEx* last = nullptr);
    bool IsStopRegister() const { return stop_register_; }
    void SetStopRegister(bool stop) { stop_register_ = stop; }

private:
    bool IsRegistered(const WindowEx* wnd) const;

    std::vector<std::pair<std::pair<std::wstring, std::wstring>, WindowEx*>> entries_;
    bool stop_register_ = false;
};

}  // namespace nim_comp
