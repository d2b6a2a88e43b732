#pragma once

#include <cstdint>

namespace handset {

// The key table, built once when the library loads and read-only afterwards.
void BuildKeyTable();
// The phone's key code of a virtual key's low byte, or QV_NO_ANDROID_KEY.
uint8_t AndroidKeyCode(uint32_t virtualKey);

}  // namespace handset
