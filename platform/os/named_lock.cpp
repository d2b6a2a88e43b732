#include "os/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "os/file_io.h"
#include "os/known_folders.h"

namespace os {
namespace {

namespace fs = std::filesystem;

// The lock file of a name, with its folder created (owner-only) when asked to.
std::optional<fs::path> LockPath(std::string_view name, bool create_folder) {
  if (!NamedLock::IsValidName(name)) return std::nullopt;
  fs::path root = GetKnownFolder(KnownFolder::kRuntime);
  if (root.empty()) return std::nullopt;
  fs::path folder = root / "skylet-locks";
  if (create_folder && !CreatePrivateFolder(folder)) return std::nullopt;
  return folder / (std::string(name) + ".lock");
}

}  // namespace

bool NamedLock::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

NamedLock::~NamedLock() { Release(); }

bool NamedLock::IsHeld(std::string_view name) {
  auto path = LockPath(name, false);
  if (!path) return true;
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno != ENOENT;
  // A shared probe conflicts only with a holder's exclusive lock.
  bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);  // closing drops the probe
  return held;
}

bool NamedLock::Acquire(std::string_view name) {
  Release();
  auto path = LockPath(name, true);
  if (!path) return false;
  // The file is never deleted: removing it while others have it open would let two
  // processes lock two different files of the same name.
  int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void NamedLock::Release() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace os
