#include "core/store/key_mapping.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/store/config_manager.h"
#include "os/profile_file.h"
#include "ui/core/window_backend.h"

namespace fs = std::filesystem;

namespace {

float ReadFraction(const fs::path& ini, std::string_view section, std::string_view key) {
    const std::string text = os::GetProfileString(ini, section, key, "0.0");
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value)) return 0;
    return value;
}

std::uint16_t ReadKey(const fs::path& ini, std::string_view section, std::string_view key, int fallback) {
    return static_cast<std::uint16_t>(os::GetProfileInt(ini, section, key, fallback));
}

}  // namespace

KeyMappingConfig ReadKeyMappingConfig(const fs::path& ini) {
    KeyMappingConfig config;
    config.enabled = os::GetProfileInt(ini, "CONFIG", "ENABLE_KEYPOSITION", 0) != 0;
    config.showToolbar = os::GetProfileInt(ini, "CONFIG", "SHOW_TOOLBAR", 0) != 0;
    config.showKeyPosition = os::GetProfileInt(ini, "CONFIG", "SHOW_KEYPOSITION", 0) != 0;

    KeyCrossConfig& cross = config.cross;
    cross.valid = os::GetProfileInt(ini, "KEYCROSS", "VALID", 0) != 0;
    cross.x = ReadFraction(ini, "KEYCROSS", "X");
    cross.y = ReadFraction(ini, "KEYCROSS", "Y");
    cross.width = os::GetProfileInt(ini, "KEYCROSS", "WIDTH", 0);
    cross.height = os::GetProfileInt(ini, "KEYCROSS", "HEIGHT", 0);
    cross.vkLeft = ReadKey(ini, "KEYCROSS", "VKEY_LEFT", 65);
    cross.vkTop = ReadKey(ini, "KEYCROSS", "VKEY_TOP", 87);
    cross.vkRight = ReadKey(ini, "KEYCROSS", "VKEY_RIGHT", 68);
    cross.vkBottom = ReadKey(ini, "KEYCROSS", "VKEY_BOTTOM", 83);

    int total = os::GetProfileInt(ini, "CONFIG", "TOTAL_KEY", 0);
    if (total > KeyMappingConfig::kMaxSkillKeys) total = KeyMappingConfig::kMaxSkillKeys;
    for (int n = 1; n <= total; ++n) {
        const std::string section = "KEYPRESS" + std::to_string(n);
        KeyMapEntry entry;
        entry.id = os::GetProfileInt(ini, section, "ID", 0);
        entry.x = ReadFraction(ini, section, "X");
        entry.y = ReadFraction(ini, section, "Y");
        entry.width = os::GetProfileInt(ini, section, "WIDTH", 0);
        entry.height = os::GetProfileInt(ini, section, "HEIGHT", 0);
        entry.vk = ReadKey(ini, section, "VKEY", 0);
        config.keys.push_back(entry);
    }
    return config;
}

void BoundKeyMapping(KeyMappingConfig& config, int screenWidth, int screenHeight) {
    auto bound = [&](float& x, float& y, int& width, int& height) {
        x = std::clamp(x, 0.0f, 1.0f);
        y = std::clamp(y, 0.0f, 1.0f);
        width = std::clamp(width, 0, std::max(0, screenWidth));
        height = std::clamp(height, 0, std::max(0, screenHeight));
    };
    bound(config.cross.x, config.cross.y, config.cross.width, config.cross.height);
    for (KeyMapEntry& key : config.keys) bound(key.x, key.y, key.width, key.height);
}

KeyMappingConfig& CurrentKeyMapping() {
    static KeyMappingConfig config;
    return config;
}

void LoadKeyMappingConfig() {
    KeyMappingConfig& current = CurrentKeyMapping();
    current.keys.clear();
    current = ReadKeyMappingConfig(ConfigManager::GetInstance().GetConfigIniPath());
    const ui::UiSize screen = ui::Screen::GetScreenSize();
    BoundKeyMapping(current, static_cast<int>(screen.cx), static_cast<int>(screen.cy));
}
