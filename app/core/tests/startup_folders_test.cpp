#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/store/config_manager.h"
#include "core/startup/data_folders.h"
#include "testsupport/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kNow = 1800000000;
constexpr std::int64_t kDay = 86400;

// A program folder and a data root in a temporary folder, with creation times the test
// sets per folder: a folder that exists but has no time set counts as made just now.
class StartupFolders : public ::testing::Test {
 protected:
  fs::path programDir() const { return temp_.path() / "bin"; }
  fs::path dataDir() const { return temp_.path() / "root" / "Skylet"; }
  fs::path cacheDir() const { return dataDir() / "cache"; }
  fs::path headDir() const { return dataDir() / "head"; }
  fs::path logDir() const { return dataDir() / "log"; }

  // Makes `folder` with a file in it, created `age` seconds before kNow.
  fs::path MakeFolder(const fs::path& folder, std::int64_t age) {
    fs::create_directories(folder);
    std::ofstream(folder / "keep.txt") << "x";
    created_[folder] = kNow - age;
    return folder / "keep.txt";
  }

  bool Prepare(const ConfigManager& config) {
    return data_folders::Prepare(config, kNow, [this](const fs::path& path) -> std::int64_t {
      ++lookups_;
      if (!fs::exists(path)) return 0;
      auto it = created_.find(path);
      return it == created_.end() ? kNow : it->second;
    });
  }

  bool Prepare() {
    ConfigManager config(programDir(), temp_.path() / "root");
    return Prepare(config);
  }

  testsupport::ScratchDir temp_;
  std::map<fs::path, std::int64_t> created_;
  int lookups_ = 0;
};

TEST_F(StartupFolders, MissingFoldersAreCreatedButNotTheAvatarFolder) {
  ASSERT_TRUE(Prepare());
  EXPECT_TRUE(fs::is_directory(dataDir()));
  EXPECT_TRUE(fs::is_directory(cacheDir()));
  EXPECT_TRUE(fs::is_directory(logDir()));
  EXPECT_TRUE(fs::is_directory(programDir() / "Screenshot"));
  EXPECT_FALSE(fs::exists(headDir()));
}

TEST_F(StartupFolders, CacheAtThirtyDaysStartsAfreshWithTheAvatars) {
  fs::path cacheFile = MakeFolder(cacheDir(), 2592000);
  fs::path headFile = MakeFolder(headDir(), 40 * kDay);
  fs::path logFile = MakeFolder(logDir(), kDay);
  ASSERT_TRUE(Prepare());
  EXPECT_TRUE(fs::is_directory(cacheDir()));
  EXPECT_FALSE(fs::exists(cacheFile));
  EXPECT_FALSE(fs::exists(headDir())) << "the avatar folder goes with the cache and is not made again";
  EXPECT_TRUE(fs::exists(logFile)) << "a young log folder is left alone";
}

TEST_F(StartupFolders, CacheJustUnderThirtyDaysIsKept) {
  fs::path cacheFile = MakeFolder(cacheDir(), 29 * kDay + 23 * 3600);
  fs::path headFile = MakeFolder(headDir(), 40 * kDay);
  ASSERT_TRUE(Prepare());
  EXPECT_TRUE(fs::exists(cacheFile));
  EXPECT_TRUE(fs::exists(headFile)) << "the avatars stay while the cache does";
  // One second short of the limit is still young.
  created_[cacheDir()] = kNow - 2592000 + 1;
  ASSERT_TRUE(Prepare());
  EXPECT_TRUE(fs::exists(cacheFile));
}

TEST_F(StartupFolders, LogFolderRenewedFromSevenDays) {
  const std::pair<std::int64_t, bool> cases[] = {{604800, true}, {604799, false}, {604800 + 30 * kDay, true},
                                                 {0, false}, {-kDay, false}};
  for (const auto& [age, renewed] : cases) {
    fs::path logFile = MakeFolder(logDir(), age);
    fs::path cacheFile = MakeFolder(cacheDir(), kDay);
    ASSERT_TRUE(Prepare()) << age;
    EXPECT_TRUE(fs::is_directory(logDir())) << age;
    EXPECT_EQ(fs::exists(logFile), !renewed) << "log folder " << age << " s old";
    EXPECT_TRUE(fs::exists(cacheFile)) << "the cache keeps its own 30-day rule";
  }
}

TEST_F(StartupFolders, FolderThatCannotBeDatedCountsAsMissing) {
  fs::path logFile = MakeFolder(logDir(), 0);
  created_[logDir()] = 0;
  ASSERT_TRUE(Prepare());
  EXPECT_TRUE(fs::is_directory(logDir()));
  EXPECT_FALSE(fs::exists(logFile));
}

TEST_F(StartupFolders, LinkedCacheFolderNeverDeletesItsTarget) {
  fs::path elsewhere = temp_.path() / "elsewhere";
  fs::path precious = MakeFolder(elsewhere, 0);
  fs::create_directories(dataDir());
  fs::create_directory_symlink(elsewhere, cacheDir());
  created_[cacheDir()] = kNow - 60 * kDay;
  EXPECT_FALSE(Prepare()) << "the cache folder is not a folder of its own";
  EXPECT_TRUE(fs::exists(precious));
}

TEST_F(StartupFolders, EmptyOrRelativeDataRootTouchesNothing) {
  // A stale cache in the working folder, where a relative root would point.
  const fs::path oldCwd = fs::current_path();
  fs::current_path(temp_.path());
  fs::path cacheFile = MakeFolder(fs::path("rel") / "Skylet" / "cache", 60 * kDay);
  fs::path logFile = MakeFolder(fs::path("rel") / "Skylet" / "log", 60 * kDay);
  for (const fs::path& root : {fs::path(), fs::path("rel")}) {
    ConfigManager config(programDir(), root);
    EXPECT_FALSE(Prepare(config)) << root;
    EXPECT_EQ(lookups_, 0) << root;
    EXPECT_TRUE(fs::exists(cacheFile)) << root;
    EXPECT_TRUE(fs::exists(logFile)) << root;
    EXPECT_TRUE(fs::is_directory(programDir() / "Screenshot")) << "the program's own folder is still prepared";
  }
  fs::current_path(oldCwd);
}

TEST_F(StartupFolders, RealCreationTimesKeepFreshFolders) {
  ConfigManager config(programDir(), temp_.path() / "root");
  const std::int64_t now = std::time(nullptr);
  ASSERT_TRUE(data_folders::Prepare(config, now));
  std::ofstream(cacheDir() / "keep.txt") << "x";
  std::ofstream(logDir() / "keep.txt") << "x";
  ASSERT_TRUE(data_folders::Prepare(config, now + 60));
  EXPECT_TRUE(fs::exists(cacheDir() / "keep.txt"));
  EXPECT_TRUE(fs::exists(logDir() / "keep.txt"));
  // A week later the log folder starts afresh, the cache not yet.
  ASSERT_TRUE(data_folders::Prepare(config, now + 604800 + 60));
  EXPECT_TRUE(fs::exists(cacheDir() / "keep.txt"));
  EXPECT_FALSE(fs::exists(logDir() / "keep.txt"));
}

}  // namespace

namespace {

// The log files name devices and accounts and the cache holds the account's pictures: the
// folders and what is in them are the user's alone, also when an earlier version left them
// open to everyone.
TEST_F(StartupFolders, LogAndCacheAreTheUsersAlone) {
    const mode_t oldMask = ::umask(022);
    const fs::path logFile = MakeFolder(logDir(), kDay);
    const fs::path cacheFile = MakeFolder(cacheDir(), kDay);
    fs::create_directories(cacheDir() / "images");
    std::ofstream(cacheDir() / "images" / "a.png") << "x";
    ASSERT_TRUE(Prepare());
    ::umask(oldMask);
    auto mode = [](const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    };
    for (const fs::path& folder : {dataDir(), logDir(), cacheDir(), cacheDir() / "images"}) {
        EXPECT_EQ(mode(folder), 0700u) << folder;
    }
    for (const fs::path& file : {logFile, cacheFile, cacheDir() / "images" / "a.png"}) {
        EXPECT_EQ(mode(file), 0600u) << file;
    }
    EXPECT_TRUE(fs::exists(logFile)) << "a fresh log folder keeps its files";
}

}  // namespace
