#include "core/util/key_codes.h"

int VkToAndroidKeyCode(unsigned virtualKey) {
    switch (virtualKey) {
        case 0x08: return 67;   // VK_BACK    -> KEYCODE_DEL
        case 0x09: return 61;   // VK_TAB     -> KEYCODE_TAB
        case 0x0D: return 66;   // VK_RETURN  -> KEYCODE_ENTER
        case 0x1B: return 111;  // VK_ESCAPE  -> KEYCODE_ESCAPE
        case 0x25: return 21;   // VK_LEFT    -> KEYCODE_DPAD_LEFT
        case 0x26: return 19;   // VK_UP      -> KEYCODE_DPAD_UP
        case 0x27: return 22;   // VK_RIGHT   -> KEYCODE_DPAD_RIGHT
        case 0x28: return 20;   // VK_DOWN    -> KEYCODE_DPAD_DOWN
        case 0x2E: return 112;  // VK_DELETE  -> KEYCODE_FORWARD_DEL
        default: return -1;
    }
}
