#pragma once

#include <memory>
#include <string>

#include "ui/core/geometry.h"
#include "ui/core/window.h"

namespace ui {

class Control;
template <typename InheritType>
class LabelTemplate;

// The small pop-up that shows a tooltip: a borderless topmost tool window owned by the
// window of the control, pale with a thin border, the text in the skin's default font and
// wrapped at a fixed width. Like a menu it never takes the activation or the keyboard
// focus, so the window under the pointer keeps both while it shows.
class ToolTipWindow : public Window {
public:
    std::wstring GetWindowClassName() const override { return L"ToolTipWindow"; }
    // Creates it, hidden, over `owner`. False when the window could not be made.
    bool Open(HWND owner);
    // Shows `text` below and to the right of the pointer (a screen point), moved back inside
    // the work area of the pointer's monitor where it would leave it, above the pointer when
    // there is no room below.
    void ShowAt(const std::wstring& text, UiPoint pointer);
    std::wstring GetText() const;
    void OnFinalMessage(HWND) override { delete this; }

private:
    LabelTemplate<Control>* label_ = nullptr;
};

// Whether the window is a tooltip pop-up (the display shows those as the desktop's
// tooltips).
bool IsToolTipWindow(const Window* window);

// The tooltips of one window. The pointer resting on a control that has a tooltip text
// (or inside a container that has one) for the tooltip delay shows that text; moving on
// to another control with a text changes the tip at once, to one without hides it. The
// pointer leaving the window, a press, a key, the window losing the focus, hidden or
// disabled, and the control hidden or taken away hide it; after a press or a key the same
// control shows no tip again until the pointer has left it. The delay runs on the UI
// thread's timers. UI thread only.
class ToolTip {
public:
    static constexpr unsigned kDelayMs = 500;

    explicit ToolTip(Window* host);
    ~ToolTip();
    ToolTip(const ToolTip&) = delete;
    ToolTip& operator=(const ToolTip&) = delete;

    // The pointer moved to the client point `pt`, over `hovered` (null: over no control).
    void Track(Control* hovered, UiPoint pt);
    // A press or a key: the tip goes and stays away from the control under the pointer.
    void Dismiss();
    // The pointer left the window.
    void Hide();
    // `control` and what it holds leave the window's tree.
    void Reap(const Control* control);
    // After a layout: a control hidden meanwhile takes its tip with it.
    void CheckShown();

private:
    // The control whose text a tip over `hovered` shows: itself or the nearest container
    // with a text, null when none has one.
    static Control* TipOwnerOf(Control* hovered);
    bool IsOwnerShown() const;
    bool IsTipShown() const;
    void StartDelay();
    void Show();
    void HideTip();
    void Forget();
    ToolTipWindow* TipWindow() const;

    Window* host_;
    Control* owner_ = nullptr;
    std::weak_ptr<void> owner_alive_;
    bool held_off_ = false;
    UiPoint pointer_;
    std::shared_ptr<int> pending_;  // the running delay; resetting it cancels the delay
    HWND tip_ = nullptr;
};

}  // namespace ui
