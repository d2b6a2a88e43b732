#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "config_test_env.h"
#include "core/store/config_manager.h"
#include "core/startup/data_folders.h"
#include "core/store/profile.h"

namespace {

namespace fs = std::filesystem;
using core_test::ConfigTest;

// A program folder the process cannot write in, whoever runs the test: a file stands
// where one of its parents would be.
class InstalledProgram : public ConfigTest {
 protected:
  InstalledProgram() { temp_.Write("usr", "not a folder"); }
  fs::path installedDir() const { return temp_.path() / "usr" / "bin"; }
  fs::path cacheRoot() const { return temp_.path() / "cache"; }
};

// Warnings logged while it exists.
class LoggedWarnings {
 public:
  LoggedWarnings() {
    base::IBaseLogInterface::GetLogInstance()->SetSink([this](int level, int, const std::string& text) {
      if (level >= 40) lines_.push_back(text);
    });
  }
  ~LoggedWarnings() { base::IBaseLogInterface::GetLogInstance()->SetSink({}); }
  bool Mention(const fs::path& path) const {
    for (const std::string& line : lines_) {
      if (line.find(path.string()) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> lines_;
};

TEST_F(InstalledProgram, FilesGoBesideTheProgramOrIntoTheUsersFolders) {
  struct Case {
    const char* what;
    fs::path program;
    bool iniBeside;
    fs::path ini;
    fs::path screenshots;
    fs::path browserCache;
  } cases[] = {
      {"writable, with config.ini", programDir(), true, programDir() / "config.ini", programDir() / "Screenshot",
       programDir() / "cef_temp"},
      {"writable, no config.ini", programDir(), false, configRoot() / "Skylet" / "config.ini",
       programDir() / "Screenshot", programDir() / "cef_temp"},
      {"read-only", installedDir(), false, configRoot() / "Skylet" / "config.ini",
       dataRoot() / "Skylet" / "Screenshot", cacheRoot() / "Skylet" / "cef_temp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove(programDir() / "config.ini", ec);
    if (c.iniBeside) WriteConfigIni("[CONFIG]\n");
    ConfigManager config(c.program, dataRoot(), configRoot(), cacheRoot());
    EXPECT_EQ(config.GetConfigIniPath(), c.ini);
    EXPECT_EQ(config.GetScreenshotDir(), c.screenshots);
    EXPECT_EQ(config.GetBrowserCacheDir(), c.browserCache);
  }
}

TEST_F(InstalledProgram, WritesItsSettingsIntoTheUsersConfigFolder) {
  os::ScopedKnownFolderOverride program(os::KnownFolder::kProgram, installedDir());
  ConfigManager& config = ConfigManager::GetInstance();
  ASSERT_TRUE(data_folders::Prepare(config, std::time(nullptr)));
  const fs::path folder = configRoot() / "Skylet";
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::is_directory(dataRoot() / "Skylet" / "Screenshot"));

  ASSERT_TRUE(CProfile::WriteString(L"CONFIG", L"CHANNEL", L"hw"));
  EXPECT_TRUE(fs::exists(folder / "config.ini"));
  EXPECT_EQ(ConfigManager(installedDir(), dataRoot(), configRoot()).GetChannelCode(), "hw");
}

TEST_F(InstalledProgram, AFolderThatCannotBeMadeIsAWarningAndTheOthersAreStillMade) {
  temp_.Write("config", "not a folder");
  ConfigManager config(installedDir(), dataRoot(), configRoot(), cacheRoot());
  LoggedWarnings warnings;
  EXPECT_FALSE(data_folders::Prepare(config, std::time(nullptr)));
  EXPECT_TRUE(warnings.Mention(configRoot() / "Skylet"));
  EXPECT_TRUE(fs::is_directory(config.GetLogDir()));
  EXPECT_TRUE(fs::is_directory(config.GetCacheDir()));
  EXPECT_TRUE(fs::is_directory(config.GetScreenshotDir()));
}

}  // namespace
