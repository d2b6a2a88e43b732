#include "os/named_lock.h"

#include <gtest/gtest.h>

#include "os/known_folders.h"
#include "testsupport/child_process.h"
#include "testsupport/scratch_dir.h"

namespace {

constexpr const char* kName = "E65D23B5-ECC0-962C-4808-AD89F7686414-13800138000";

class NamedLockTest : public ::testing::Test {
 protected:
  testsupport::ScratchDir temp_;
  os::ScopedKnownFolderOverride runtime_{os::KnownFolder::kRuntime, temp_.path()};
};

// A child process that takes the lock and keeps it until it is killed.
testsupport::ChildProcess LockHolder(const char* name) {
  return testsupport::ChildProcess([name] { return (new os::NamedLock)->Acquire(name); });
}

TEST_F(NamedLockTest, FreeUntilTakenAndFreeAgainAfterRelease) {
  EXPECT_FALSE(os::NamedLock::IsHeld(kName));
  os::NamedLock lock;
  ASSERT_TRUE(lock.Acquire(kName));
  EXPECT_TRUE(lock.held());
  EXPECT_TRUE(os::NamedLock::IsHeld(kName));
  os::NamedLock second;
  EXPECT_FALSE(second.Acquire(kName));
  EXPECT_FALSE(second.held());
  // Taking it again from the holder re-takes it.
  EXPECT_TRUE(lock.Acquire(kName));
  lock.Release();
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(os::NamedLock::IsHeld(kName));
  EXPECT_TRUE(second.Acquire(kName));
}

TEST_F(NamedLockTest, AnotherProcessSeesTheLockUntilItsHolderDies) {
  testsupport::ChildProcess holder = LockHolder(kName);
  ASSERT_TRUE(holder.result());
  EXPECT_TRUE(os::NamedLock::IsHeld(kName));
  os::NamedLock mine;
  EXPECT_FALSE(mine.Acquire(kName));
  // Other names are unaffected.
  EXPECT_FALSE(os::NamedLock::IsHeld("E65D23B5-ECC0-962C-4808-AD89F7686414-13900139000"));

  holder.Kill();
  EXPECT_FALSE(os::NamedLock::IsHeld(kName));
  EXPECT_TRUE(mine.Acquire(kName));

  // Now this process holds it: a new child cannot take it.
  testsupport::ChildProcess late = LockHolder(kName);
  EXPECT_FALSE(late.result());
}

TEST_F(NamedLockTest, RefusedNamesAreNeverFree) {
  for (const char* name : {"", "../escape", "a/b", ".hidden", "white space", "semi;colon"}) {
    os::NamedLock lock;
    EXPECT_FALSE(lock.Acquire(name)) << name;
    EXPECT_TRUE(os::NamedLock::IsHeld(name)) << name;
  }
  EXPECT_FALSE(os::NamedLock::IsValidName(std::string(201, 'a')));
  EXPECT_TRUE(os::NamedLock::IsValidName(kName));
}

}  // namespace
