#include "os/known_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
