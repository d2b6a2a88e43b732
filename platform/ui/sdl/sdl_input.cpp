#include "ui/sdl/sdl_input.h"

#include <cmath>

#include "base/text_convert.h"

namespace ui::sdl {

namespace {

uint32_t VirtualKeyFromScancode(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_SEMICOLON:
            return 0xBA;
        case SDL_SCANCODE_EQUALS:
            return 0xBB;
        case SDL_SCANCODE_COMMA:
            return 0xBC;
        case SDL_SCANCODE_MINUS:
            return 0xBD;
        case SDL_SCANCODE_PERIOD:
            return 0xBE;
        case SDL_SCANCODE_SLASH:
            return 0xBF;
        case SDL_SCANCODE_GRAVE:
            return 0xC0;
        case SDL_SCANCODE_LEFTBRACKET:
            return 0xDB;
        case SDL_SCANCODE_BACKSLASH:
            return 0xDC;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 0xDD;
        case SDL_SCANCODE_APOSTROPHE:
            return 0xDE;
        case SDL_SCANCODE_NONUSBACKSLASH:
            return 0xE2;
        default:
            return 0;
    }
}

WPARAM MouseFlags(const InputState& state, uint32_t buttons) {
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (state.modifiers & KMOD_SHIFT) flags |= MK_SHIFT;
    if (state.modifiers & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

// The key-message lparam: repeat count 1, the scan code, Alt held, previous state and
// the transition bit, as a desktop packs them.
LPARAM KeyParam(const SDL_KeyboardEvent& key, bool alt) {
    uint32_t lp = 1u | ((static_cast<uint32_t>(key.keysym.scancode) & 0xFFu) << 16);
    if (alt) lp |= 1u << 29;
    if (key.type == SDL_KEYUP)
        lp |= (1u << 30) | (1u << 31);
    else if (key.repeat)
        lp |= 1u << 30;
    return static_cast<LPARAM>(lp);
}

}  // namespace

uint32_t VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode) {
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + static_cast<uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<uint32_t>(key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F24) return 0x7C + static_cast<uint32_t>(key - SDLK_F13);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + static_cast<uint32_t>(key - SDLK_KP_1);
    switch (key) {
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_CLEAR:
            return 0x0C;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        case SDLK_PAUSE:
            return 0x13;
        case SDLK_CAPSLOCK:
            return 0x14;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return 0x21;
        case SDLK_PAGEDOWN:
            return 0x22;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_PRINTSCREEN:
            return 0x2C;
        case SDLK_INSERT:
            return 0x2D;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_HELP:
            return 0x2F;
        case SDLK_LGUI:
            return 0x5B;
        case SDLK_RGUI:
            return 0x5C;
        case SDLK_APPLICATION:
            return 0x5D;
        case SDLK_KP_0:
            return 0x60;
        case SDLK_KP_MULTIPLY:
            return 0x6A;
        case SDLK_KP_PLUS:
            return 0x6B;
        case SDLK_KP_MINUS:
            return 0x6D;
        case SDLK_KP_PERIOD:
        case SDLK_KP_DECIMAL:
            return 0x6E;
        case SDLK_KP_DIVIDE:
            return 0x6F;
        case SDLK_NUMLOCKCLEAR:
            return 0x90;
        case SDLK_SCROLLLOCK:
            return 0x91;
        default:
            break;
    }
    // The digit row is digits on every layout, whatever it types (AZERTY types symbols
    // there); a letter of another alphabet goes by its key's place, as the US layout
    // names it, so shortcuts such as Ctrl+C work in every layout.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0) return '0';
    if (key >= 0x80 && !(key & SDLK_SCANCODE_MASK) && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
    return VirtualKeyFromScancode(scancode);
}

std::vector<InputMessage> TranslateInput(const SDL_Event& event, const InputState& state) {
    std::vector<InputMessage> out;
    switch (event.type) {
        case SDL_MOUSEMOTION: {
            const auto& m = event.motion;
            out.push_back({WM_MOUSEMOVE, MouseFlags(state, m.state), MakePointParam(m.x, m.y)});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto& b = event.button;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            const uint32_t mask = SDL_BUTTON(b.button);
            const uint32_t held = down ? (state.buttons | mask) : (state.buttons & ~mask);
            const LPARAM lp = MakePointParam(b.x, b.y);
            // A third click in a row starts a new pair, as on the desktop.
            const bool dbl = down && state.double_clicks && b.clicks >= 2 && b.clicks % 2 == 0;
            if (b.button == SDL_BUTTON_LEFT) {
                out.push_back(
                    {down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP, MouseFlags(state, held), lp});
            } else if (b.button == SDL_BUTTON_RIGHT) {
                out.push_back({down ? WM_RBUTTONDOWN : WM_RBUTTONUP, MouseFlags(state, held), lp});
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            const auto& w = event.wheel;
            float dy = w.preciseY;
            if (w.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
            const long delta = std::lround(static_cast<double>(dy) * 120.0);
            if (delta == 0) break;
            out.push_back(
                {WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<intptr_t>(delta)), MakePointParam(w.mouseX, w.mouseY)});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const auto& k = event.key;
            const uint32_t vk = VirtualKeyFromSdl(k.keysym.sym, k.keysym.scancode);
            if (vk == 0) break;
            const uint16_t mods = k.keysym.mod;
            const bool alt = (mods & KMOD_ALT) != 0 || vk == VK_MENU;
            const bool ctrl = (mods & KMOD_CTRL) != 0;
            // Alt combinations and F10 are system keys; with Ctrl as well (AltGr) they are not.
            const bool sys = (alt && !ctrl) || vk == 0x79;
            const bool down = event.type == SDL_KEYDOWN;
            const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            out.push_back({msg, vk, KeyParam(k, alt)});
            // These keys type no text of their own but a desktop gives them a character.
            if (down && !alt && !ctrl) {
                if (vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
                    out.push_back({WM_CHAR, vk, KeyParam(k, false)});
            }
            break;
        }
        case SDL_TEXTINPUT: {
            for (wchar_t ch : Utf8ToWide(event.text.text)) {
                const auto cp = static_cast<uint32_t>(ch);
                if (cp < 0x20 || cp == 0x7F) continue;  // control characters come from the key events
                out.push_back({WM_CHAR, cp, 1});
            }
            break;
        }
        default:
            break;
    }
    return out;
}

}  // namespace ui::sdl
