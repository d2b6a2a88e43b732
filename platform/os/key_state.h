#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "os/desktop_types.h"

namespace os {

struct KeyState {
    bool down = false;
    // For Caps Lock, Num Lock and Scroll Lock: the lock is on.
    bool toggled = false;
};

// The keyboard's present state, by Windows virtual-key code: kShift, kControl and kMenu (Alt)
// mean either side, kLShift..kRMenu one side.
class KeyStates {
public:
    virtual ~KeyStates() = default;
    // kUnavailable (and everything up) without a keyboard to ask.
    virtual DesktopError Query(int vk, KeyState* state) = 0;

    KeyState Get(int vk);
    // The modifier flags of a shortcut for the keys held now: Shift 1, Ctrl 2, Alt 4.
    unsigned ShortcutModifiers();
};

// The keyboard of the X display `display` ("" for $DISPLAY).
std::unique_ptr<KeyStates> CreateDesktopKeyStates(const std::string& display = "");

// Key states set by the test.
class RecordingKeyStates : public KeyStates {
public:
    DesktopError Query(int vk, KeyState* state) override;
    void SetDown(int vk, bool down);
    void SetToggled(int vk, bool toggled);
    void SetAvailable(bool available);

private:
    std::mutex mutex_;
    std::map<int, KeyState> keys_;
    bool available_ = true;
};

}  // namespace os
