#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/store/config_manager.h"
#include "core/store/storage_manager.h"
#include "core/model/user_data.h"
#include "core/store/user_db.h"
#include "core/store/user_settings.h"
#include "os/known_folders.h"
#include "testsupport/scratch_dir.h"

namespace core_test {

using testsupport::ReadAll;

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Points the program folder, the user's data, config, cache and lock folders at a temporary
// folder and gives every process-wide service a fresh start, before and after its life.
// A part of fixtures that build on another base (the window tests' skin fixture).
class ConfigSandbox {
public:
    ConfigSandbox() { ResetServices(); }
    ~ConfigSandbox() { ResetServices(); }
    ConfigSandbox(const ConfigSandbox&) = delete;
    ConfigSandbox& operator=(const ConfigSandbox&) = delete;

    static void ResetServices() {
        UserDB::ResetInstanceForTesting();
        StorageManager::ResetInstanceForTesting();
        ConfigManager::ResetInstanceForTesting();
        UserData::ResetInstanceForTesting();
        UserSettings::GetInstance() = UserSettings{};
        ApplyPreviewQuality(0);
    }

    std::filesystem::path programDir() const { return temp_.path() / "bin"; }
    std::filesystem::path dataRoot() const { return temp_.path() / "data"; }
    std::filesystem::path configRoot() const { return temp_.path() / "config"; }
    void WriteConfigIni(const std::string& text) { WriteFile(programDir() / "config.ini", text); }

    testsupport::ScratchDir temp_;
    os::ScopedKnownFolderOverride program_{os::KnownFolder::kProgram, temp_.path() / "bin"};
    os::ScopedKnownFolderOverride data_{os::KnownFolder::kLocalAppData, temp_.path() / "data"};
    os::ScopedKnownFolderOverride runtime_{os::KnownFolder::kRuntime, temp_.path() / "run"};
    os::ScopedKnownFolderOverride config_{os::KnownFolder::kConfig, temp_.path() / "config"};
    os::ScopedKnownFolderOverride cache_{os::KnownFolder::kCache, temp_.path() / "cache"};
};

// The same as a test fixture of its own.
class ConfigTest : public ::testing::Test, public ConfigSandbox {};

}  // namespace core_test
