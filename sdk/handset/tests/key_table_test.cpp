#include <gtest/gtest.h>

#include "handset/handset.h"

namespace {

TEST(KeyTable, LooksKeysUpFirstPairWinning) {
    const struct {
        uint8_t key, code;
    } cases[] = {
        {0x41, 30}, {0x5A, 44}, {0x30, 11}, {0x60, 11},   {0x39, 10},   {0x6E, 52},   {0x08, 14},   {0x0D, 28},
        {0x20, 57}, {0x79, 68}, {0xDE, 40}, {0x7A, 0xF0}, {0xA0, 0xF0}, {0x6A, 0xF0}, {0x00, 0xF0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handset::IHandset::GetAndroidKeyCodeWithWinKey(c.key), c.code) << std::hex << int(c.key);
    int keys = 0;
    for (int k = 0; k < 256; ++k) keys += handset::IHandset::GetAndroidKeyCodeWithWinKey(uint8_t(k)) != 0xF0;
    EXPECT_EQ(keys, 87);
}

}  // namespace
