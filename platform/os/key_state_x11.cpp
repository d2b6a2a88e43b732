// Key states of an X display: the key map for held keys, the keyboard's indicators for locks.

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <initializer_list>
#include <string_view>

#include "os/desktop_x11.h"
#include "os/key_state.h"

namespace os {
namespace {

class X11KeyStates : public KeyStates {
public:
    explicit X11KeyStates(const std::string& display_name)
        : conn_(x11::Connection::Open(nullptr, display_name.empty() ? nullptr : display_name.c_str())) {}

    ~X11KeyStates() override {
        if (conn_) conn_->Close();
    }

    DesktopError Query(int vk, KeyState* state) override {
        *state = KeyState{};
        if (!conn_) return DesktopError::kUnavailable;
        return conn_->Call([&] {
            Display* d = conn_->display();
            if (d == nullptr) return DesktopError::kUnavailable;
            char keys[32];
            XQueryKeymap(d, keys);
            auto held = [&](KeySym sym) {
                const KeyCode code = XKeysymToKeycode(d, sym);
                return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
            };
            auto any_held = [&](std::initializer_list<KeySym> syms) {
                for (KeySym sym : syms) {
                    if (held(sym)) return true;
                }
                return false;
            };
            switch (vk) {
                case vk::kShift: state->down = any_held({XK_Shift_L, XK_Shift_R}); break;
                case vk::kControl: state->down = any_held({XK_Control_L, XK_Control_R}); break;
                case vk::kMenu: state->down = any_held({XK_Alt_L, XK_Alt_R, XK_ISO_Level3_Shift}); break;
                default: {
                    const KeySym sym = x11::VirtualKeyToKeysym(vk);
                    if (sym == NoSymbol) return DesktopError::kInvalidArgument;
                    state->down = held(sym);
                }
            }
            if (vk == vk::kCapital) state->toggled = Indicator(d, "Caps Lock");
            if (vk == vk::kNumLock) state->toggled = Indicator(d, "Num Lock");
            if (vk == vk::kScroll) state->toggled = Indicator(d, "Scroll Lock");
            return DesktopError::kNone;
        });
    }

private:
    bool Indicator(Display* d, const char* name) {
        Bool on = False;
        if (XkbGetNamedIndicator(d, conn_->Intern(name), nullptr, &on, nullptr, nullptr)) return on == True;
        // A keymap without that indicator: the locked modifier tells the same.
        XkbStateRec xkb{};
        XkbGetState(d, XkbUseCoreKbd, &xkb);
        if (std::string_view(name) == "Caps Lock") return (xkb.locked_mods & LockMask) != 0;
        if (std::string_view(name) == "Num Lock") return (xkb.locked_mods & x11::ReadModifierMasks(d).num_lock) != 0;
        return false;
    }

    std::unique_ptr<x11::Connection> conn_;
};

}  // namespace

std::unique_ptr<KeyStates> CreateDesktopKeyStates(const std::string& display) {
    return std::make_unique<X11KeyStates>(display);
}

}  // namespace os
