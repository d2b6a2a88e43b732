#include "os/hotkey.h"

#include <algorithm>
#include <optional>

namespace os {

unsigned HotKeyModifiersFromShortcut(unsigned shortcut_flags) {
    unsigned modifiers = kModNoRepeat;
    if (shortcut_flags & 1) modifiers |= kModShift;
    if (shortcut_flags & 2) modifiers |= kModControl;
    if (shortcut_flags & 4) modifiers |= kModAlt;
    if (shortcut_flags & 8) modifiers |= kModWin;
    return modifiers;
}

void HotKeys::SetPressedHandler(PressedHandler handler) {
    std::lock_guard lock(table_mutex_);
    handler_ = std::move(handler);
}

const HotKeys::Binding* HotKeys::FindLocked(WindowId window, int id) const {
    for (const auto& b : bindings_) {
        if (b.window == window && b.id == id) return &b;
    }
    return nullptr;
}

void HotKeys::RemoveLocked(WindowId window, int id) {
    std::erase_if(bindings_, [&](const Binding& b) { return b.window == window && b.id == id; });
    auto it = ids_.find(window);
    if (it == ids_.end()) return;
    std::erase(it->second, id);
    if (it->second.empty()) ids_.erase(it);
}

DesktopError HotKeys::Fail(DesktopError error) {
    std::lock_guard lock(table_mutex_);
    last_error_ = error;
    return error;
}

bool HotKeys::Register(WindowId window, int id, unsigned modifiers, int vk) {
    std::lock_guard api(api_mutex_);
    constexpr unsigned kKnown = kModAlt | kModControl | kModShift | kModWin | kModNoRepeat;
    if (vk <= 0 || vk > 0xFE || (modifiers & ~kKnown) != 0) {
        Fail(DesktopError::kInvalidArgument);
        return false;
    }
    std::optional<Binding> old;
    {
        std::lock_guard lock(table_mutex_);
        for (const auto& b : bindings_) {
            const bool same_registration = b.window == window && b.id == id;
            if (!same_registration && b.vk == vk && Combination(b.modifiers) == Combination(modifiers)) {
                last_error_ = DesktopError::kHotKeyAlreadyRegistered;
                return false;
            }
        }
        if (const Binding* b = FindLocked(window, id)) old = *b;
    }
    const bool same_keys = old && old->vk == vk && Combination(old->modifiers) == Combination(modifiers);
    if (!same_keys) {
        if (DesktopError error = Grab(Combination(modifiers), vk); error != DesktopError::kNone) {
            Fail(error);
            return false;
        }
        if (old) Ungrab(Combination(old->modifiers), old->vk);
    }
    std::lock_guard lock(table_mutex_);
    RemoveLocked(window, id);
    bindings_.push_back({window, id, modifiers, vk});
    ids_[window].push_back(id);
    last_error_ = DesktopError::kNone;
    return true;
}

bool HotKeys::Unregister(WindowId window, int id) {
    std::lock_guard api(api_mutex_);
    Binding old;
    {
        std::lock_guard lock(table_mutex_);
        const Binding* b = FindLocked(window, id);
        if (b == nullptr) {
            last_error_ = DesktopError::kHotKeyNotRegistered;
            return false;
        }
        old = *b;
        RemoveLocked(window, id);
        last_error_ = DesktopError::kNone;
    }
    Ungrab(Combination(old.modifiers), old.vk);
    return true;
}

void HotKeys::ReleaseWindow(WindowId window) {
    for (int id : IdsOf(window)) Unregister(window, id);
}

std::vector<int> HotKeys::IdsOf(WindowId window) const {
    std::lock_guard lock(table_mutex_);
    auto it = ids_.find(window);
    return it == ids_.end() ? std::vector<int>() : it->second;
}

DesktopError HotKeys::LastError() const {
    std::lock_guard lock(table_mutex_);
    return last_error_;
}

bool HotKeys::Fire(unsigned modifiers, int vk, bool repeat) {
    PressedHandler handler;
    WindowId window = 0;
    int id = 0;
    {
        std::lock_guard lock(table_mutex_);
        auto it = std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
            return b.vk == vk && Combination(b.modifiers) == Combination(modifiers);
        });
        if (it == bindings_.end() || !handler_) return false;
        if (repeat && (it->modifiers & kModNoRepeat)) return false;
        handler = handler_;
        window = it->window;
        id = it->id;
    }
    handler(window, id);
    return true;
}

void RecordingHotKeys::HoldByOtherProgram(unsigned modifiers, int vk) {
    std::lock_guard lock(mutex_);
    others_.insert({modifiers & ~kModNoRepeat, vk});
}

void RecordingHotKeys::SetAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

bool RecordingHotKeys::IsGrabbed(unsigned modifiers, int vk) const {
    std::lock_guard lock(mutex_);
    return grabbed_.count({modifiers & ~kModNoRepeat, vk}) != 0;
}

bool RecordingHotKeys::Press(unsigned modifiers, int vk, bool repeat) {
    if (!IsGrabbed(modifiers, vk)) return false;
    return Fire(modifiers & ~kModNoRepeat, vk, repeat);
}

DesktopError RecordingHotKeys::Grab(unsigned modifiers, int vk) {
    std::lock_guard lock(mutex_);
    if (!available_) return DesktopError::kUnavailable;
    if (others_.count({modifiers, vk}) != 0) return DesktopError::kHotKeyAlreadyRegistered;
    grabbed_.insert({modifiers, vk});
    return DesktopError::kNone;
}

void RecordingHotKeys::Ungrab(unsigned modifiers, int vk) {
    std::lock_guard lock(mutex_);
    grabbed_.erase({modifiers, vk});
}

}  // namespace os
