#include "streaming/sw_keyboard.h"

#include "base/key_table.h"

Keyboard* Keyboard::GetInstance() {
    static Keyboard keyboard;
    return &keyboard;
}

int Keyboard::getKeyCode(int virtualKey) const {
    // The media and browser keys the phone has buttons for: volume, back, home, menu.
    switch (virtualKey) {
        case 0xAE:
            return 114;
        case 0xAF:
            return 115;
        case 0xA6:
            return 158;
        case 0xAC:
            return 172;
        case 0x5D:
            return 139;
        default:
            break;
    }
    if (virtualKey < 0 || virtualKey > 0xFF) return -1;
    static const base::AndroidKeyTable table;
    const uint8_t code = table.Lookup(static_cast<uint32_t>(virtualKey));
    return code == base::kNoAndroidKey ? -1 : code;
}
