#include "os/key_state.h"

namespace os {

KeyState KeyStates::Get(int vk) {
    KeyState state;
    if (Query(vk, &state) != DesktopError::kNone) return KeyState{};
    return state;
}

unsigned KeyStates::ShortcutModifiers() {
    unsigned flags = 0;
    if (Get(vk::kShift).down) flags |= 1;
    if (Get(vk::kControl).down) flags |= 2;
    if (Get(vk::kMenu).down) flags |= 4;
    return flags;
}

DesktopError RecordingKeyStates::Query(int vk, KeyState* state) {
    std::lock_guard lock(mutex_);
    *state = KeyState{};
    if (!available_) return DesktopError::kUnavailable;
    // Either side held is the key held, as on a real keyboard.
    auto down = [&](int code) {
        auto it = keys_.find(code);
        return it != keys_.end() && it->second.down;
    };
    auto it = keys_.find(vk);
    if (it != keys_.end()) *state = it->second;
    if (vk == vk::kShift) state->down = down(vk::kShift) || down(vk::kLShift) || down(vk::kRShift);
    if (vk == vk::kControl) state->down = down(vk::kControl) || down(vk::kLControl) || down(vk::kRControl);
    if (vk == vk::kMenu) state->down = down(vk::kMenu) || down(vk::kLMenu) || down(vk::kRMenu);
    return DesktopError::kNone;
}

void RecordingKeyStates::SetDown(int vk, bool down) {
    std::lock_guard lock(mutex_);
    keys_[vk].down = down;
}

void RecordingKeyStates::SetToggled(int vk, bool toggled) {
    std::lock_guard lock(mutex_);
    keys_[vk].toggled = toggled;
}

void RecordingKeyStates::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

}  // namespace os
