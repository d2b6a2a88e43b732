#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "os/ime.h"
#include "os/key_state.h"
#include "ui/control/label.h"
#include "ui/resource/image_info.h"

namespace ui {

// A shortcut value: the virtual key in the low byte (0 = no shortcut), the modifier flags
// in the high byte.
inline constexpr uint8_t kHotKeyShift = 1;
inline constexpr uint8_t kHotKeyCtrl = 2;
inline constexpr uint8_t kHotKeyAlt = 4;
inline constexpr uint8_t kHotKeyWin = 8;  // registration only; never captured

constexpr uint16_t MakeShortcut(uint8_t key, uint8_t modifiers) { return static_cast<uint16_t>(key | (modifiers << 8)); }

// Captures a key combination while it has the keyboard focus and shows it as text.
// Backspace (or the extended Delete) clears it, Esc returns to the value it had when the
// focus came, Enter ends the capture. Event 56 (kEventHotKeyChanged, wparam the new value,
// lparam the old one) is raised when the focus leaves with another value, and when the
// user clears it. Mouse input goes to the parent; a click focuses the control. UI thread.
class HotKey : public LabelTemplate<Control> {
public:
    // What a capture accepts: "cp" a key with at least one modifier, "nolimit" (shows what
    // is pressed but keeps nothing), "single" one key without modifiers.
    enum Mode { kModeCombination = 0, kModeNoLimit = 1, kModeSingle = 2 };

    HotKey();
    ~HotKey() override;

    std::wstring GetType() const override { return L"HotKey"; }
    // Tab is a key like any other to capture.
    bool TakesTab() const override { return true; }
    void ApplyAttribute(const std::wstring& name, const std::wstring& value) override;
    void HandleEvent(EventArgs& event) override;
    void PaintContent(IRenderContext& render, const UiRect& paint_rect) override;

    // Stores the value and shows its text when `show` is set, or when the mode accepts the
    // modifiers (some in "cp", none in "single"), provided the text is not empty; the idle
    // text otherwise. Raises no event.
    void SetShortcut(uint8_t key, uint8_t modifiers, bool show);
    void SetShortcutWord(uint16_t value) { SetShortcut(value & 0xFF, value >> 8, false); }
    uint8_t GetKey() const { return key_; }
    uint8_t GetModifiers() const { return modifiers_; }
    uint16_t GetShortcutWord() const { return MakeShortcut(key_, modifiers_); }
    // The value the control had when it got the focus.
    uint16_t GetSavedWord() const { return saved_; }
    Mode GetMode() const { return mode_; }
    const std::wstring& GetIdleText() const { return idle_text_; }
    const std::wstring& GetPromptText() const { return prompt_text_; }

    void AddChangedHandler(EventCallback callback) { AttachEvent(kEventHotKeyChanged, std::move(callback)); }

    // "Ctrl", "Shift", "Alt" as present, then the key's name, joined by "+"; empty when
    // both are 0.
    static std::wstring ShortcutText(uint8_t key, uint8_t modifiers);
    // The lower-case name of a virtual key ("f5", "num 8", "page up"); empty when it has none.
    static std::wstring KeyNameOf(uint8_t key);

    // Where the control reads the held modifiers and Num Lock, and whose input method it
    // detaches while capturing. The program plugs in the desktop's; tests their doubles.
    // Without key states no modifier is seen; without an input method nothing is detached.
    static void SetDesktop(std::shared_ptr<os::KeyStates> key_states, std::shared_ptr<os::InputMethod> input_method);
    // The input method set there (null when none), for windows that take raw keys too.
    static std::shared_ptr<os::InputMethod> DesktopInputMethod();

protected:
    void DoInit() override;

private:
    bool IsValidCapture() const;
    void OnFocus();
    void OnKillFocus();
    void OnKeyDown(uint32_t vk, bool extended);
    void OnKeyUp(uint32_t vk, bool extended);
    void RestoreSaved();
    void GiveBackInputContext();

    uint8_t key_ = 0;
    uint8_t modifiers_ = 0;
    uint16_t saved_ = 0;
    Mode mode_ = kModeCombination;
    std::wstring idle_text_ = L"点击设置快捷键";
    std::wstring prompt_text_ = L"按键盘设置快捷键";
    std::wstring prompt_color_;
    ImageAttribute focused_image_;
    bool image_hint_ = true;
    // The window's input context while the control holds it detached.
    std::optional<os::InputContext> held_context_;
    os::WindowId held_window_ = 0;
    std::shared_ptr<os::InputMethod> held_method_;
};

// Lets layouts create the control by the element name "HotKey".
void RegisterHotKeyControl();

}  // namespace ui
