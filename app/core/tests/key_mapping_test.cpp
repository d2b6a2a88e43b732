#include <gtest/gtest.h>

#include "config_test_env.h"
#include "core/store/key_mapping.h"

namespace {

class KeyMappingTest : public core_test::ConfigTest {};

TEST_F(KeyMappingTest, MissingFileGivesTheDefaults) {
    KeyMappingConfig config = ReadKeyMappingConfig(programDir() / "config.ini");
    EXPECT_FALSE(config.enabled);
    EXPECT_FALSE(config.cross.valid);
    EXPECT_EQ(config.cross.vkLeft, 65);
    EXPECT_EQ(config.cross.vkTop, 87);
    EXPECT_EQ(config.cross.vkRight, 68);
    EXPECT_EQ(config.cross.vkBottom, 83);
    EXPECT_TRUE(config.keys.empty());
}

TEST_F(KeyMappingTest, ReadsSwitchesPadAndOnlyTheCountedKeys) {
    WriteConfigIni(
        "[CONFIG]\nENABLE_KEYPOSITION=1\nSHOW_TOOLBAR=0\nSHOW_KEYPOSITION=2\nTOTAL_KEY=2\n"
        "[KEYCROSS]\nVALID=1\nX=0.250000\nY=0.75\nWIDTH=120\nHEIGHT=130\nVKEY_LEFT=37\n"
        "[KEYPRESS1]\nID=1\nX=0.500000\nY=0.5\nWIDTH=70\nHEIGHT=70\nVKEY=74\n"
        "[KEYPRESS2]\nID=2\nX=abc\nY=\nVKEY=65611\n"
        "[KEYPRESS3]\nID=3\nX=0.1\nY=0.1\nVKEY=75\n");
    KeyMappingConfig config = ReadKeyMappingConfig(programDir() / "config.ini");
    EXPECT_TRUE(config.enabled);
    EXPECT_FALSE(config.showToolbar);
    EXPECT_TRUE(config.showKeyPosition);
    EXPECT_TRUE(config.cross.valid);
    EXPECT_FLOAT_EQ(config.cross.x, 0.25f);
    EXPECT_FLOAT_EQ(config.cross.y, 0.75f);
    EXPECT_EQ(config.cross.width, 120);
    EXPECT_EQ(config.cross.height, 130);
    EXPECT_EQ(config.cross.vkLeft, 37);
    EXPECT_EQ(config.cross.vkTop, 87);  // missing: default

    ASSERT_EQ(config.keys.size(), 2u);  // the third section is beyond TOTAL_KEY
    EXPECT_EQ(config.keys[0].id, 1);
    EXPECT_FLOAT_EQ(config.keys[0].x, 0.5f);
    EXPECT_EQ(config.keys[0].width, 70);
    EXPECT_EQ(config.keys[0].vk, 74);
    EXPECT_EQ(config.keys[1].id, 2);
    EXPECT_EQ(config.keys[1].x, 0.0f);   // not a number
    EXPECT_EQ(config.keys[1].y, 0.0f);   // empty
    EXPECT_EQ(config.keys[1].vk, 75);    // kept as 16 bits: 65611 & 0xFFFF
}

TEST_F(KeyMappingTest, HugeCountReadsAtMostTheListLimit) {
    WriteConfigIni("[CONFIG]\nTOTAL_KEY=2000000000\n[KEYPRESS1]\nID=1\n");
    KeyMappingConfig config = ReadKeyMappingConfig(programDir() / "config.ini");
    EXPECT_EQ(config.keys.size(), static_cast<size_t>(KeyMappingConfig::kMaxSkillKeys));
}

TEST_F(KeyMappingTest, LoadReplacesTheProgramLayoutFromConfigIni) {
    CurrentKeyMapping().keys.assign(5, KeyMapEntry{});
    WriteConfigIni("[CONFIG]\nTOTAL_KEY=1\n[KEYPRESS1]\nID=7\nVKEY=81\n");
    LoadKeyMappingConfig();
    ASSERT_EQ(CurrentKeyMapping().keys.size(), 1u);
    EXPECT_EQ(CurrentKeyMapping().keys[0].id, 7);
    EXPECT_EQ(CurrentKeyMapping().keys[0].vk, 81);
    CurrentKeyMapping() = KeyMappingConfig{};
}

}  // namespace
