#include "core/util/key_codes.h"

#include <gtest/gtest.h>

TEST(KeyCodes, WindowsKeysToAndroidCodes) {
    struct Case { unsigned vk; int code; };
    const Case cases[] = {
        {8, 67}, {9, 61}, {13, 66}, {27, 111}, {37, 21}, {38, 19}, {39, 22}, {40, 20}, {46, 112},
        {65, -1}, {0, -1}, {45, -1}, {47, -1}, {0x10, -1}, {0x1B + 0x100, -1}, {0xFFFFFFFFu, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(VkToAndroidKeyCode(c.vk), c.code) << c.vk;
}
