// Global hot keys on an X display: passive grabs of the key on the root window.

#include <X11/XKBlib.h>

#include <array>
#include <map>
#include <set>

#include "os/desktop_x11.h"
#include "os/hotkey.h"

namespace os {
namespace {

class X11HotKeys : public HotKeys {
public:
    explicit X11HotKeys(const std::string& display_name) {
        conn_ = x11::Connection::Open([this](XEvent& event) { HandleEvent(event); },
                                      display_name.empty() ? nullptr : display_name.c_str());
        if (conn_) conn_->Call([this] { SetUp(); });
    }

    ~X11HotKeys() override {
        if (conn_) conn_->Close();
    }

protected:
    DesktopError Grab(unsigned modifiers, int vk) override {
        if (!conn_) return DesktopError::kUnavailable;
        return conn_->Call([&] {
            Display* d = conn_->display();
            if (d == nullptr) return DesktopError::kUnavailable;
            const KeySym sym = x11::VirtualKeyToKeysym(vk);
            if (sym == NoSymbol) return DesktopError::kInvalidArgument;
            const KeyCode code = XKeysymToKeycode(d, sym);
            if (code == 0) return DesktopError::kFailed;  // the keyboard has no such key
            const unsigned mask = XMask(modifiers);
            int error = Success;
            {
                x11::ErrorTrap trap(d);
                for (unsigned lock : LockVariants()) {
                    XGrabKey(d, code, mask | lock, conn_->root(), False, GrabModeAsync, GrabModeAsync);
                }
                error = trap.Sync();
            }
            if (error != Success) {
                // Give back the variants that were granted before the refusal.
                x11::ErrorTrap trap(d);
                for (unsigned lock : LockVariants()) XUngrabKey(d, code, mask | lock, conn_->root());
                trap.Sync();
                return error == BadAccess ? DesktopError::kHotKeyAlreadyRegistered : DesktopError::kFailed;
            }
            grabs_[{code, mask}] = {modifiers, vk};
            return DesktopError::kNone;
        });
    }

    void Ungrab(unsigned modifiers, int vk) override {
        if (!conn_) return;
        conn_->Call([&] {
            Display* d = conn_->display();
            if (d == nullptr) return;
            const KeyCode code = XKeysymToKeycode(d, x11::VirtualKeyToKeysym(vk));
            const unsigned mask = XMask(modifiers);
            x11::ErrorTrap trap(d);
            for (unsigned lock : LockVariants()) XUngrabKey(d, code, mask | lock, conn_->root());
            trap.Sync();
            grabs_.erase({code, mask});
        });
    }

private:
    void SetUp() {
        Display* d = conn_->display();
        Bool supported = False;
        // Held keys then repeat as presses without releases in between, which tells a
        // repeat from a new press.
        XkbSetDetectableAutoRepeat(d, True, &supported);
        detectable_repeat_ = supported == True;
        masks_ = x11::ReadModifierMasks(d);
    }

    unsigned XMask(unsigned modifiers) const {
        unsigned mask = 0;
        if (modifiers & kModShift) mask |= ShiftMask;
        if (modifiers & kModControl) mask |= ControlMask;
        if (modifiers & kModAlt) mask |= masks_.alt;
        if (modifiers & kModWin) mask |= masks_.super;
        return mask;
    }

    // A hot key works whether Caps Lock and Num Lock are on or off.
    std::array<unsigned, 4> LockVariants() const {
        return {0u, static_cast<unsigned>(LockMask), masks_.num_lock, LockMask | masks_.num_lock};
    }

    void HandleEvent(XEvent& event) {
        Display* d = conn_->display();
        if (d == nullptr) return;
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request == MappingKeyboard || event.xmapping.request == MappingModifier) Regrab(d);
            return;
        }
        if (event.type == KeyRelease) {
            const XKeyEvent& key = event.xkey;
            // Without detectable auto-repeat a repeat is a release and a press with the same
            // time stamp: the key stays held.
            if (!detectable_repeat_ && XEventsQueued(d, QueuedAfterReading) > 0) {
                XEvent next;
                XPeekEvent(d, &next);
                if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time) return;
            }
            held_.erase(key.keycode);
            return;
        }
        if (event.type != KeyPress) return;
        const XKeyEvent& key = event.xkey;
        const unsigned relevant = ShiftMask | ControlMask | masks_.alt | masks_.super;
        auto it = grabs_.find({static_cast<KeyCode>(key.keycode), key.state & relevant});
        const bool repeat = !held_.insert(key.keycode).second;
        if (it == grabs_.end()) return;
        Fire(it->second.first, it->second.second, repeat);
    }

    // The keyboard map changed: the same virtual keys may sit on other key codes and the
    // modifiers on other bits now. Grabs that moved are made again; the others are left
    // alone, so that the frequent notices that change nothing cost no key press.
    void Regrab(Display* d) {
        const x11::ModifierMasks old_masks = masks_;
        const auto old_locks = LockVariants();
        masks_ = x11::ReadModifierMasks(d);
        std::map<std::pair<KeyCode, unsigned>, std::pair<unsigned, int>> grabs;
        for (const auto& [key, value] : grabs_) {
            const KeyCode code = XKeysymToKeycode(d, x11::VirtualKeyToKeysym(value.second));
            const unsigned mask = XMask(value.first);
            if (code == key.first && mask == key.second && masks_.num_lock == old_masks.num_lock) {
                grabs[key] = value;
                continue;
            }
            x11::ErrorTrap trap(d);
            for (unsigned lock : old_locks) XUngrabKey(d, key.first, key.second | lock, conn_->root());
            if (code == 0) continue;  // the new layout has no such key
            for (unsigned lock : LockVariants()) {
                XGrabKey(d, code, mask | lock, conn_->root(), False, GrabModeAsync, GrabModeAsync);
            }
            if (trap.Sync() == Success) grabs[{code, mask}] = value;
        }
        grabs_ = std::move(grabs);
    }

    x11::ModifierMasks masks_;
    bool detectable_repeat_ = false;
    std::map<std::pair<KeyCode, unsigned>, std::pair<unsigned, int>> grabs_;  // connection thread only
    std::set<unsigned> held_;
    std::unique_ptr<x11::Connection> conn_;  // last: its thread stops before the rest goes
};

}  // namespace

std::unique_ptr<HotKeys> CreateDesktopHotKeys(const std::string& display) {
    return std::make_unique<X11HotKeys>(display);
}

}  // namespace os
