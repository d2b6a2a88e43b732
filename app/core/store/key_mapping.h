#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// The key-mapping overlay's layout: on-screen skill keys and one direction pad laid over a
// phone's picture, each bound to a keyboard key. One layout serves the whole program; it
// lives in config.ini beside the program and is loaded once at start-up.

// One skill key: a touch point bound to a key.
struct KeyMapEntry {
    int id = 0;
    float x = 0;  // centre, as fractions of the video view's width and height
    float y = 0;
    int width = 0;  // box size, screen pixels
    int height = 0;
    std::uint16_t vk = 0;  // virtual-key code; 0: no key
};

// The direction pad.
struct KeyCrossConfig {
    bool valid = false;
    float x = 0;
    float y = 0;
    int width = 0;
    int height = 0;
    std::uint16_t vkLeft = 65;    // 'A'
    std::uint16_t vkTop = 87;     // 'W'
    std::uint16_t vkRight = 68;   // 'D'
    std::uint16_t vkBottom = 83;  // 'S'
};

struct KeyMappingConfig {
    // The skill-key list holds at most this many keys.
    static constexpr int kMaxSkillKeys = 30;

    bool enabled = false;          // [CONFIG] ENABLE_KEYPOSITION
    bool showToolbar = false;      // [CONFIG] SHOW_TOOLBAR
    bool showKeyPosition = false;  // [CONFIG] SHOW_KEYPOSITION
    KeyCrossConfig cross;          // [KEYCROSS]
    std::vector<KeyMapEntry> keys;  // [KEYPRESS1] .. [KEYPRESS<TOTAL_KEY>], in that order
};

// Reads the layout from the profile file; every missing value takes its default. X and Y
// are decimal texts; one that is not a finite number reads as 0. TOTAL_KEY counts at most
// kMaxSkillKeys sections (a larger count cannot have been written by the editor).
KeyMappingConfig ReadKeyMappingConfig(const std::filesystem::path& iniFile);

// Keeps a layout read from the file within what the overlay can place: centres inside
// the view (fractions 0 to 1), box sizes from 0 to the screen's.
void BoundKeyMapping(KeyMappingConfig& config, int screenWidth, int screenHeight);

// The program's layout. UI thread only.
KeyMappingConfig& CurrentKeyMapping();

// Replaces the program's layout with the one in config.ini (the configuration manager's
// file), emptying the skill-key list first, bounded by the primary screen. UI thread.
void LoadKeyMappingConfig();
