#include "os/named_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/known_folders.h"
#include "testsupport/scratch_dir.h"

namespace {

constexpr const char* kName = "E65D23B5-ECC0-962C-4808-AD89F7686414-13800138000";

class NamedLockTest : public ::testing::Test {
 protected:
  testsupport::ScratchDir temp_;
  os::ScopedKnownFolderOverride runtime_{os::KnownFolder::kRuntime, temp_.path()};
};

// A child process that takes the lock and then waits to be killed (or told to exit).
class LockHolder {
 public:
  explicit LockHolder(const char* name) {
    int ready[2];
    int quit[2];
    if (pipe(ready) != 0 || pipe(quit) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(quit[1]);
      os::NamedLock lock;
      char ok = lock.Acquire(name) ? 1 : 0;
      (void)!write(ready[1], &ok, 1);
      char byte;
      (void)!read(quit[0], &byte, 1);  // returns when the parent closes its end
      _exit(0);
    }
    close(ready[1]);
    close(quit[0]);
    quit_ = quit[1];
    char ok = 0;
    acquired_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~LockHolder() {
    if (quit_ >= 0) close(quit_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool acquired() const { return acquired_; }
  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int quit_ = -1;
  bool acquired_ = false;
};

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
  LockHolder holder(kName);
  ASSERT_TRUE(holder.acquired());
  EXPECT_TRUE(os::NamedLock::IsHeld(kName));
  os::NamedLock mine;
  EXPECT_FALSE(mine.Acquire(kName));
  // Other names are unaffected.
  EXPECT_FALSE(os::NamedLock::IsHeld("E65D23B5-ECC0-962C-4808-AD89F7686414-13900139000"));

  holder.Kill();
  EXPECT_FALSE(os::NamedLock::IsHeld(kName));
  EXPECT_TRUE(mine.Acquire(kName));

  // Now this process holds it: a new child cannot take it.
  LockHolder late(kName);
  EXPECT_FALSE(late.acquired());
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
