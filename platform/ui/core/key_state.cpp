#include "ui/core/key_state.h"

#include <bitset>

namespace ui {
namespace {

constexpr uint32_t kVkLShift = 0xA0, kVkRShift = 0xA1, kVkLControl = 0xA2, kVkRControl = 0xA3, kVkLMenu = 0xA4,
                   kVkRMenu = 0xA5;

std::bitset<256>& Keys() {
    static std::bitset<256> keys;
    return keys;
}

// Left and right keys count as the generic modifier.
uint32_t Generic(uint32_t vk) {
    switch (vk) {
        case kVkLShift:
        case kVkRShift: return VK_SHIFT;
        case kVkLControl:
        case kVkRControl: return VK_CONTROL;
        case kVkLMenu:
        case kVkRMenu: return VK_MENU;
        default: return vk;
    }
}

}  // namespace

bool IsKeyDown(uint32_t vk) {
    vk = Generic(vk);
    return vk < 256 && Keys().test(vk);
}

void NoteKeyMessage(UINT msg, WPARAM wparam) {
    const uint32_t vk = Generic(static_cast<uint32_t>(wparam));
    if (vk >= 256) return;
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) Keys().set(vk);
    else if (msg == WM_KEYUP || msg == WM_SYSKEYUP) Keys().reset(vk);
}

void ResetKeyStates() { Keys().reset(); }

}  // namespace ui
