#pragma once

#include <array>
#include <cstdint>

// Windows virtual keys to the key codes a cloud phone's input takes (Linux input event
// codes). The pairs live here, once, because both the SDK's phone object and the outside
// streaming library's stand-in translate keys with them and platform code may not reach
// into the SDK.
namespace base {

struct KeyPair {
    uint8_t virtualKey;
    uint8_t code;
};

// The pairs in their fixed order. Some keys repeat; the first pair of a key is the one
// that counts (see AndroidKeyTable).
extern const std::array<KeyPair, 92> kWinAndroidKeyPairs;

// The code that stands for "no code"; no pair carries it.
constexpr uint8_t kNoAndroidKey = 0xF0;

// The pairs as a lookup table: the first pair of each key wins. Read-only once built, so
// lookups from any thread need no lock.
class AndroidKeyTable {
public:
    AndroidKeyTable();

    // The code of the key's low byte, or kNoAndroidKey.
    uint8_t Lookup(uint32_t virtualKey) const { return codes_[virtualKey & 0xFF]; }
    // How many keys have a code.
    int size() const { return size_; }

private:
    std::array<uint8_t, 256> codes_;
    int size_ = 0;
};

}  // namespace base
