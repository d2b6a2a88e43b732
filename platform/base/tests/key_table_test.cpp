#include "base/key_table.h"

#include <gtest/gtest.h>

#include <map>

TEST(KeyTable, FirstPairOfAKeyWins) {
    const base::AndroidKeyTable table;
    EXPECT_EQ(table.size(), 87);

    std::map<uint8_t, int> seen;
    for (const auto& pair : base::kWinAndroidKeyPairs) {
        EXPECT_NE(pair.code, base::kNoAndroidKey);
        ++seen[pair.virtualKey];
    }
    const std::map<uint8_t, int> repeated = {{0x08, 2}, {0x09, 2}, {0x0D, 2}, {0x20, 2}, {0x6E, 2}};
    for (const auto& [key, count] : seen) {
        const int expected = repeated.count(key) ? repeated.at(key) : 1;
        EXPECT_EQ(count, expected) << std::hex << int(key);
    }

    struct Case { uint32_t vk; uint8_t code; };
    const Case cases[] = {
        {0x41, 30}, {0x5A, 44}, {0x60, 11}, {0x30, 11}, {0x39, 10}, {0x69, 10},
        {0x6E, 52},                     // the first pair, not the later 219
        {0x70, 59}, {0x79, 68}, {0x08, 14}, {0x0D, 28}, {0x20, 57}, {0x2E, 111},
        {0xBE, 52}, {0xC0, 41}, {0xDE, 40},
        {0x7A, 0xF0}, {0x7B, 0xF0}, {0xA0, 0xF0}, {0x5B, 0xF0}, {0x6A, 0xF0}, {0x6F, 0xF0},
        {0x00, 0xF0}, {0xFF, 0xF0},
        {0x141, 30}, {0xFFFF0D, 28},    // only the low byte counts
    };
    for (const auto& c : cases) EXPECT_EQ(table.Lookup(c.vk), c.code) << std::hex << c.vk;
}
