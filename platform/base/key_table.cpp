#include "base/key_table.h"

namespace base {

// The order matters only where a key repeats: 0x08, 0x09, 0x0D and 0x20 come twice with
// one code, and the number pad's decimal point comes first as KEY_DOT (52) and later as
// KEY_KPDOT (219), so it stays KEY_DOT.
const std::array<KeyPair, 92> kWinAndroidKeyPairs = {{
    // digits 0 to 9
    {0x30, 11}, {0x31, 2}, {0x32, 3}, {0x33, 4}, {0x34, 5},
    {0x35, 6}, {0x36, 7}, {0x37, 8}, {0x38, 9}, {0x39, 10},
    // letters A to Z
    {0x41, 30}, {0x42, 48}, {0x43, 46}, {0x44, 32}, {0x45, 18}, {0x46, 33}, {0x47, 34},
    {0x48, 35}, {0x49, 23}, {0x4A, 36}, {0x4B, 37}, {0x4C, 38}, {0x4D, 50}, {0x4E, 49},
    {0x4F, 24}, {0x50, 25}, {0x51, 16}, {0x52, 19}, {0x53, 31}, {0x54, 20}, {0x55, 22},
    {0x56, 47}, {0x57, 17}, {0x58, 45}, {0x59, 21}, {0x5A, 44},
    // number pad 0 to 9 and its decimal point
    {0x60, 11}, {0x61, 2}, {0x62, 3}, {0x63, 4}, {0x64, 5},
    {0x65, 6}, {0x66, 7}, {0x67, 8}, {0x68, 9}, {0x69, 10},
    {0x6E, 52},
    // F1 to F10
    {0x70, 59}, {0x71, 60}, {0x72, 61}, {0x73, 62}, {0x74, 63},
    {0x75, 64}, {0x76, 65}, {0x77, 66}, {0x78, 67}, {0x79, 68},
    // editing and modifier keys
    {0x08, 14}, {0x09, 15}, {0x0D, 28}, {0x10, 42}, {0x11, 29}, {0x12, 56}, {0x14, 58},
    {0x1B, 1}, {0x20, 57},
    // navigation
    {0x21, 104}, {0x22, 109}, {0x23, 107}, {0x24, 102}, {0x25, 105}, {0x26, 103},
    {0x27, 106}, {0x28, 108}, {0x2D, 110}, {0x2E, 111},
    // punctuation
    {0xBA, 39}, {0xBB, 13}, {0xBC, 51}, {0xBD, 12}, {0xBE, 52}, {0xBF, 53}, {0xC0, 41},
    {0xDB, 26}, {0xDC, 43}, {0xDD, 27}, {0xDE, 40},
    // the keys that type text, again
    {0x08, 14}, {0x09, 15}, {0x0D, 28}, {0x20, 57}, {0x6E, 219},
}};

AndroidKeyTable::AndroidKeyTable() {
    codes_.fill(kNoAndroidKey);
    for (const KeyPair& pair : kWinAndroidKeyPairs) {
        if (codes_[pair.virtualKey] != kNoAndroidKey) continue;
        codes_[pair.virtualKey] = pair.code;
        ++size_;
    }
}

}  // namespace base
