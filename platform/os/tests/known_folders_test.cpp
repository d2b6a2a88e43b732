#include "os/known_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(KnownFolders, LocalAppDataFollowsXdgDataHomeOnlyWhenAbsolute) {
  ScopedEnv home("HOME", "/home/someone");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/var/data/someone");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::kLocalAppData), fs::path("/var/data/someone"));
  }
  for (const char* value : {"relative/data", "", static_cast<const char*>(nullptr)}) {
    ScopedEnv xdg("XDG_DATA_HOME", value);
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::kLocalAppData), fs::path("/home/someone/.local/share"));
  }
}

TEST(KnownFolders, ConfigAndCacheFollowTheirXdgVariablesOnlyWhenAbsolute) {
  ScopedEnv home("HOME", "/home/someone");
  struct Case {
    os::KnownFolder folder;
    const char* variable;
    const char* fallback;
  } cases[] = {
      {os::KnownFolder::kConfig, "XDG_CONFIG_HOME", "/home/someone/.config"},
      {os::KnownFolder::kCache, "XDG_CACHE_HOME", "/home/someone/.cache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    {
      ScopedEnv xdg(c.variable, "/srv/someone");
      EXPECT_EQ(os::GetKnownFolder(c.folder), fs::path("/srv/someone"));
    }
    for (const char* value : {"relative", "", static_cast<const char*>(nullptr)}) {
      ScopedEnv xdg(c.variable, value);
      EXPECT_EQ(os::GetKnownFolder(c.folder), fs::path(c.fallback));
    }
  }
}

TEST(KnownFolders, WritableFolderIsOneThatExistsOrCouldBeMade) {
  testsupport::ScratchDir temp;
  const fs::path file = temp.Write("file", "x");
  EXPECT_TRUE(os::IsWritableFolder(temp.path()));
  EXPECT_TRUE(os::IsWritableFolder(temp.path() / "not" / "yet"));
  EXPECT_FALSE(os::IsWritableFolder(file));
  EXPECT_FALSE(os::IsWritableFolder(file / "below"));
  EXPECT_FALSE(os::IsWritableFolder("relative"));
  EXPECT_FALSE(os::IsWritableFolder(fs::path()));
  if (geteuid() != 0) {  // permission bits do not hold the superuser back
    fs::create_directory(temp.path() / "locked");
    fs::permissions(temp.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(os::IsWritableFolder(temp.path() / "locked"));
    EXPECT_FALSE(os::IsWritableFolder(temp.path() / "locked" / "sub"));
  }
}

TEST(KnownFolders, NeverRelative) {
  ScopedEnv xdg("XDG_DATA_HOME", "data");
  ScopedEnv home("HOME", "also-relative");
  fs::path path = os::GetKnownFolder(os::KnownFolder::kLocalAppData);
  // Falls back to the password database's home folder, or to nothing at all.
  EXPECT_TRUE(path.empty() || path.is_absolute()) << path;
}

TEST(KnownFolders, ProgramFolderHoldsThisExecutable) {
  fs::path folder = os::GetKnownFolder(os::KnownFolder::kProgram);
  ASSERT_TRUE(folder.is_absolute());
  EXPECT_TRUE(fs::exists(folder / "skylet_os_tests"));
}

TEST(KnownFolders, OverridesWinAndAreRestored) {
  testsupport::ScratchDir temp;
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  fs::path before = os::GetKnownFolder(os::KnownFolder::kProgram);
  {
    os::ScopedKnownFolderOverride program(os::KnownFolder::kProgram, temp.path() / "bin");
    os::ScopedKnownFolderOverride data(os::KnownFolder::kLocalAppData, temp.path() / "data");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::kProgram), temp.path() / "bin");
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::kLocalAppData), temp.path() / "data");
    // Without a runtime folder of its own the user's data folder takes the locks.
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::kRuntime), temp.path() / "data");
    EXPECT_FALSE(os::OverrideKnownFolder(os::KnownFolder::kProgram, "relative"));
    EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::kProgram), temp.path() / "bin");
  }
  EXPECT_EQ(os::GetKnownFolder(os::KnownFolder::kProgram), before);
}

}  // namespace
