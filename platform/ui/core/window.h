#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/base/weak_callback.h"
#include "ui/core/click_sequence.h"
#include "ui/core/events.h"
#include "ui/core/geometry.h"
#include "ui/core/window_types.h"
#include "ui/resource/global_manager.h"

namespace ui {

class Box;
class Control;
class ToolTip;
class Window;

// A pre-filter of a window's messages: it sees every message before the window's own
// handler and may end its handling by setting `handled`.
class IUIMessageFilter {
public:
    virtual ~IUIMessageFilter() = default;
    virtual LRESULT MessageHandler(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled) = 0;
};

// True while the handle names a window that exists. Any thread.
bool IsWindow(HWND hwnd);
// The live window of a handle, or null. UI thread (the object may go at any time
// elsewhere).
Window* WindowFromHandle(HWND hwnd);
// Every live window, the top of the z-order first.
std::vector<Window*> GetAllWindows();
// The topmost live window with that class name and title (either may be empty to
// match any), or null.
HWND FindWindow(const std::wstring& class_name, const std::wstring& title);
HWND GetActiveWindow();
HWND GetForegroundWindow();
// The window system moved the activation: to `hwnd` (a visible, enabled window of ours),
// or away from every window of ours (null: another program took it). UI thread.
void SetActiveWindowFromSystem(HWND hwnd);

// Runs the message on the UI thread and returns its result. From the UI thread it runs
// at once; from another thread the caller waits until the UI thread has run it (the UI
// thread answers while it runs nested loops too). A handle that names no window answers
// 0 at once, as does a window destroyed before the UI thread got to the message, and so
// does every send from another thread once the UI thread's queue is closed for its
// shut-down (CloseUiThreadQueue), including one already waiting.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);
// SendMessage for callers that must not wait long on a busy UI thread: nothing when no
// answer came within `timeout` (the message may still run later), else as SendMessage.
std::optional<LRESULT> SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam,
                                          std::chrono::milliseconds timeout);
// Queues the message for the UI thread behind the work already posted there; it is
// dropped when the window is gone by then. False when the handle names no window or the
// UI thread's queue is closed.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);

// The process-wide "no layered windows, no shadows" switch (config.ini DisableTransparent).
void SetTransparencyDisabled(bool disabled);
bool IsTransparencyDisabled();

// Called for every window that is destroyed, after its WM_DESTROY handling (desktop
// services release what they hold for the window). Returns an id for RemoveWindowDestroyListener.
int AddWindowDestroyListener(std::function<void(HWND)> listener);
void RemoveWindowDestroyListener(int id);

// The toolkit side of a window: its control tree, its client area, layout and
// repaint requests, and the lookups controls make through their window. A native or
// headless surface drives it: it sets the client size, lays out when asked and
// paints the dirty area.
class Window : public nbase::SupportWeakCallback {
public:
    Window();
    virtual ~Window();

    // ---- Native window ------------------------------------------------------------
    // Creates the native window: a handle, the given style and place (an empty
    // rectangle keeps the layout's size at the default place), layered when asked and
    // transparency is not switched off. Then WM_CREATE runs (a WindowImplBase builds
    // its skin there). Null when the window exists already or WM_CREATE failed (-1);
    // the object then still belongs to the caller.
    virtual HWND Create(HWND parent, const std::wstring& window_name, uint32_t style, uint32_t ex_style,
                        bool layered = true, const UiRect& rc = UiRect());
    HWND GetHWND() const { return hwnd_; }
    HWND GetParentHWND() const { return parent_hwnd_; }
    // The window class name; every form answers its own.
    virtual std::wstring GetWindowClassName() const { return L"UIWindow"; }
    virtual UINT GetClassStyle() const { return CS_DBLCLKS; }
    uint32_t GetStyle() const { return style_; }
    uint32_t GetExStyle() const { return ex_style_; }
    bool IsLayeredWindow() const { return layered_; }

    // The message handler. Overrides handle what they want and pass the rest on to the
    // base, which runs the pre-filters and the toolkit's own handling (input routing,
    // close, activation, sizing).
    virtual LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);
    // Delivers a message to this window now (the native side calls this); returns 0
    // once the window is destroyed.
    LRESULT SendMessage(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);
    bool PostMessage(UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);
    void AddMessageFilter(IUIMessageFilter* filter);
    void RemoveMessageFilter(IUIMessageFilter* filter);

    // Asks the window to close: WM_CLOSE with the code is posted, so a window may
    // close itself from inside its own event handlers.
    void Close(UINT ret = 0);
    UINT GetCloseCode() const { return close_code_; }
    // Destroys the native window now (WM_DESTROY, then OnFinalMessage). Inside the
    // window's own message handling the object lives until that handling unwinds.
    void DestroyWindow();
    bool IsDestroyed() const { return destroyed_; }
    // After the native window is gone; forms delete themselves here.
    virtual void OnFinalMessage(HWND) {}

    // Visibility and activation.
    void ShowWindow(bool show = true, bool take_focus = true);
    void ShowWindow(int sw_command);
    bool IsWindowVisible() const { return visible_; }
    // Shows the window as a modal box over its owner without a nested loop: the owner
    // is disabled until this window is destroyed, then enabled and given the focus.
    void ShowModalFake(HWND owner);
    // Shows the window, disables its owner and runs a nested loop until the window is
    // closed; returns the close code.
    UINT ShowModal();
    // Restores a minimised window, shows it and brings it to the foreground.
    void ActivateWindow();
    bool IsActive() const;
    void SetForegroundWindow();
    // A window shown with this set does not take activation from clicks (pop-up
    // sub-menus).
    void SetNoActivate(bool no) { no_activate_ = no; }
    bool IsNoActivate() const { return no_activate_; }
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const { return enabled_; }
    // What keeps a window disabled for a while (a modal child, a message box) holds it:
    // the window is enabled again only when the last hold is released, whatever order
    // they go in.
    void HoldDisabled();
    void ReleaseDisabled();
    // Whether files dropped on the window reach it as WM_DROPFILES; off at creation. The
    // desktop is told too: a window that takes no files is no drop target to a file manager,
    // which then shows the drop refused instead of finishing it into nothing.
    void DragAcceptFiles(bool accept);
    bool AcceptsFiles() const { return accept_files_; }

    // Place and size (screen pixels; the window rectangle includes the shadow insets).
    UiRect GetWindowRect() const { return window_rect_; }
    // Moves and sizes like SetWindowPos; insert_after is HWND_TOPMOST, HWND_NOTOPMOST
    // or HWND_TOP/null.
    void SetWindowPos(HWND insert_after, int x, int y, int cx, int cy, UINT flags);
    void SetPos(const UiRect& rc, bool need_dpi_scale, UINT flags, HWND insert_after = nullptr);
    void MoveWindow(int x, int y) { SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }
    bool IsTopmost() const { return topmost_; }
    // Centres on the owner when it is visible and not minimised, else on the work area
    // of the window's monitor.
    void CenterWindow();
    // Client measures (without the shadow); 0 means no limit.
    UiSize GetMinInfo() const { return min_info_; }
    UiSize GetMaxInfo() const { return max_info_; }
    void SetMinInfo(int cx, int cy, bool need_dpi_scale = true);
    void SetMaxInfo(int cx, int cy, bool need_dpi_scale = true);
    // Client size without the shadow; the window grows by the shadow insets.
    void SetClientSize(int cx, int cy, bool need_dpi_scale = true);
    // A drag of the frame's `edge` (kSizingLeft..kSizingBottomRight) proposes `proposed`:
    // the window gets WM_SIZING with it first and takes the rectangle the handler leaves.
    void ResizeFromFrame(int edge, const UiRect& proposed);
    void Maximize();
    void Minimize();
    void Restore();
    bool IsZoomed() const { return maximized_; }
    bool IsIconic() const { return minimized_; }
    // Shadow insets (left, top, right, bottom) of a layered window with its shadow
    // attached; zero otherwise.
    UiRect GetShadowCorner() const;
    // Screen point -> client point and back.
    UiPoint ScreenToClient(UiPoint pt) const { return UiPoint{pt.x - window_rect_.left, pt.y - window_rect_.top}; }
    UiPoint ClientToScreen(UiPoint pt) const { return UiPoint{pt.x + window_rect_.left, pt.y + window_rect_.top}; }

    // Window text and icon.
    void SetWindowText(const std::wstring& text);
    const std::wstring& GetWindowText() const { return window_text_; }
    void SetIcon(int resource_id) { icon_id_ = resource_id; }
    int GetIcon() const { return icon_id_; }

    // ---- Keyboard focus, area focus, mouse states ----------------------------------
    Control* GetFocus() const { return focus_; }
    // Moves the keyboard focus: the old control gets "killfocus", the new "setfocus".
    void SetFocus(Control* control);
    // The window's controls lose the keyboard focus (the window lost it).
    void KillFocus() { SetFocus(nullptr); }
    // Tab navigation: the next (or previous) control after `from` that takes the focus
    // from the keyboard, in layout order and wrapping around; null when there is none.
    Control* FindNextTabStop(Control* from, bool forward) const;
    // Moves the focus there (Tab, Shift+Tab), scrolls it into view and selects the
    // text of an edit field. False when no control can take it.
    bool MoveFocus(bool forward);
    // Whether the control gets Tab as a key instead of the window moving the focus.
    static bool TakesTab(Control* control);
    Control* GetAreaFocus() const { return area_focus_; }
    // The old holder gets event 39, the new one 38.
    void SetAreaFocus(Control* control);
    Control* GetHoverControl() const { return hover_; }
    Control* GetPushedControl() const { return pushed_; }

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Builds the content from a layout file of the theme (path relative to the theme);
    // the layout's folder becomes the window's skin folder. False when the file cannot
    // be read or holds no control.
    bool BuildFromLayout(const std::wstring& xml_path, CreateControlCallback callback = {});
    // Takes ownership of the root and attaches its tree.
    bool AttachBox(Box* root);
    Box* GetRoot() const { return root_.get(); }
    // Attaches a control (and its subtree) added to this window's tree.
    void InitControls(Control* control, Box* parent);
    // Told before a control of this window is destroyed or taken out of its tree: the
    // window forgets it and every control inside it.
    virtual void ReapObjects(Control* control);

    const std::wstring& GetSkinFolder() const { return skin_folder_; }
    void SetSkinFolder(const std::wstring& folder) { skin_folder_ = folder; }

    // Attributes of the layout's Window element ("size", "caption", "shadowattached", ...).
    virtual void ApplyAttribute(const std::wstring& name, const std::wstring& value);
    std::wstring GetAttribute(const std::wstring& name) const;
    UiSize GetInitSize() const { return init_size_; }
    const UiRect& GetCaptionRect() const { return caption_; }
    bool IsShadowAttached() const { return shadow_attached_; }

    Control* FindControl(const std::wstring& name) const;
    Control* FindSubControlByName(Control* parent, const std::wstring& name) const;
    Control* FindControlAt(UiPoint pt) const;

    // Client area; a new size lays the tree out again.
    void Resize(double width, double height);
    UiRect GetClientRect() const { return UiRect(0, 0, client_size_.cx, client_size_.cy); }
    // A layout is due; it runs on the UI thread after the current work, or at once
    // through LayoutIfNeeded (painting calls it first).
    void NeedUpdate();
    bool IsLayoutPending() const { return layout_pending_; }
    void LayoutIfNeeded();

    // Repaint requests, collected until the painter takes them.
    void Invalidate(const UiRect& rc);
    const UiRect& GetDirtyRect() const { return dirty_; }
    void ClearDirty() { dirty_ = UiRect(); }
    void SetInvalidateHandler(std::function<void(const UiRect&)> handler) { on_invalidate_ = std::move(handler); }
    // A control's own picture alone changed (Control::InvalidatePicture): kept apart from the
    // dirty area, so the painter may copy the picture in rather than compose the area.
    void InvalidatePicture(Control* control);
    struct PictureChange {
        Control* control;
        std::weak_ptr<void> alive;  // the control's: it may go before the paint
    };
    // The picture changes since the last take, for the painter.
    std::vector<PictureChange> TakePictureChanges();
    // Runs `done` once, on the UI thread, right after the next paint has reached the window's
    // surface on the display (for controls that time what they show). A paint that fails to
    // reach it leaves them for the next one that does; a headless window never runs them.
    void AfterNextPresent(std::function<void()> done) { present_waiters_.push_back(std::move(done)); }
    // The display back-end's side: a paint was put on the display (or failed to be).
    void NotifyPresented(bool shown);
    // The painter's side: the window's picture was painted anew (what was due of it). The
    // count tells what a control shown since cannot have been seen in; a window never painted
    // (a headless one) counts none.
    void NotePainted() { ++paint_count_; }
    uint64_t GetPaintCount() const { return paint_count_; }
    // When the window last came up, and where the pointer was then.
    const click_sequence::Showing& GetShowing() const { return shown_; }

    // Option groups: options that share a group name in this window.
    void AddOptionGroup(const std::wstring& group, Control* control);
    void RemoveOptionGroup(const std::wstring& group, Control* control);
    const std::vector<Control*>* GetOptionGroup(const std::wstring& group) const;

    // ---- Global hot keys ------------------------------------------------------------
    // Registers a system-wide shortcut for this window under `id`: `key` a virtual key,
    // `modifiers` the flags of a stored shortcut (Shift 1, Ctrl 2, Alt 4, Windows key 8),
    // always without auto-repeat. False without any registration when the key is 0, and
    // when the system refuses (GetLastHotKeyError says why, e.g.
    // ERROR_HOTKEY_ALREADY_REGISTERED). On success the id goes to the end of the window's
    // list, once. A pressed shortcut arrives as WM_HOTKEY with the id in wparam.
    bool AddGlobalHotKey(uint8_t key, uint8_t modifiers, int id);
    // False when the window holds no such id (nothing is unregistered); otherwise the id
    // leaves the list and the result is that of the unregistration.
    bool RemoveGlobalHotKey(int id);
    // The ids held, in the order of their last registration. Every one of them is
    // unregistered when the window is destroyed.
    const std::vector<int>& GetGlobalHotKeys() const { return hot_keys_; }

protected:
    // The toolkit's own handling of a message, after the pre-filters.
    LRESULT DefaultHandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);
    virtual void OnCreated() {}

private:
    friend class WindowDispatchScope;
    void RouteMouse(UINT msg, WPARAM wparam, LPARAM lparam);
    void RouteKey(UINT msg, WPARAM wparam, LPARAM lparam);
    void SetHover(Control* control, UiPoint pt);
    void SetActiveWindow(bool active, HWND other);
    void ApplyBounds(const UiRect& rc);
    void FinishDestroy();
    void ReleaseGlobalHotKeys();

    HWND hwnd_ = nullptr;
    HWND parent_hwnd_ = nullptr;
    uint32_t style_ = 0;
    uint32_t ex_style_ = 0;
    bool layered_ = false;
    bool visible_ = false;
    click_sequence::Showing shown_;
    uint64_t paint_count_ = 0;
    bool enabled_ = true;
    bool accept_files_ = false;
    bool topmost_ = false;
    bool minimized_ = false;
    bool maximized_ = false;
    bool no_activate_ = false;
    bool destroyed_ = false;
    bool final_pending_ = false;
    bool creating_ = false;
    int dispatch_depth_ = 0;
    UINT close_code_ = 0;
    HWND disabled_owner_ = nullptr;  // the owner this window holds disabled as a modal box
    int disabled_holds_ = 0;
    UiRect window_rect_;
    UiRect restore_rect_;
    UiSize min_info_;
    UiSize max_info_;
    std::wstring window_text_;
    int icon_id_ = 0;
    std::vector<IUIMessageFilter*> filters_;
    Control* focus_ = nullptr;
    Control* area_focus_ = nullptr;
    Control* hover_ = nullptr;
    Control* pushed_ = nullptr;
    Control* right_pushed_ = nullptr;
    std::shared_ptr<UINT> modal_result_;

    std::unique_ptr<Box> root_;
    std::wstring skin_folder_;
    std::map<std::wstring, std::wstring> attributes_;
    UiSize init_size_;
    UiRect caption_;
    bool shadow_attached_ = true;
    UiSize client_size_;
    bool layout_pending_ = false;
    bool layout_posted_ = false;
    UiRect dirty_;
    std::vector<PictureChange> picture_changes_;
    std::function<void(const UiRect&)> on_invalidate_;
    std::vector<std::function<void()>> present_waiters_;
    std::map<std::wstring, std::vector<Control*>> option_groups_;
    std::vector<int> hot_keys_;
    std::unique_ptr<ToolTip> tool_tip_;  // made once the pointer is over a control
};

}  // namespace ui
