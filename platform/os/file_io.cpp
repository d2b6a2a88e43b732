#include "os/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace os {
namespace {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string TempPattern(const std::filesystem::path& path) {
  return (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
}

// A write killed between making its temporary file and renaming it leaves the file
// behind. Once a write of the same target has succeeded, such files older than a minute
// (no write takes that long, so none is still in use) and owned by this user go.
void RemoveStaleTempFiles(const std::filesystem::path& path) {
  constexpr time_t kStaleAfter = 60;
  const std::string prefix = "." + path.filename().string() + ".";
  const time_t now = ::time(nullptr);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    bool randomPart = true;
    for (char c : std::string_view(name).substr(prefix.size())) {
      randomPart = randomPart && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    struct stat info {};
    if (!randomPart || ::lstat(it->path().c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && now - info.st_mtime > kStaleAfter) {
      ::unlink(it->path().c_str());
    }
  }
}

}  // namespace

ReadStatus ReadWholeFile(const std::filesystem::path& path, std::string* content) {
  content->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return ReadStatus::kFailed;
  }
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      content->clear();
      return ReadStatus::kFailed;
    }
    if (got == 0) break;
    content->append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return ReadStatus::kOk;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  if (path.empty() || !path.has_filename()) return false;
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  std::string temp = TempPattern(path);
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
    RemoveStaleTempFiles(path);
    return true;
  }
  ::unlink(temp.c_str());
  return false;
}

bool CreateFileExclusively(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  if (path.empty() || !path.has_filename()) return false;
  std::string temp = TempPattern(path);
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // link() never replaces an existing file, unlike rename().
  ok = ok && ::link(temp.c_str(), path.c_str()) == 0;
  ::unlink(temp.c_str());
  if (ok) RemoveStaleTempFiles(path);
  return ok;
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path) {
  constexpr int kNames = 100;
  for (int n = 0; n < kNames; ++n) {
    std::string aside = path.string() + (n == 0 ? std::string(".corrupt") : ".corrupt." + std::to_string(n));
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) return std::nullopt;
    // A file system without the no-replace rename: a link never replaces either.
    if (::link(path.c_str(), aside.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    ::unlink(path.c_str());
    return aside;
  }
  return std::nullopt;
}

bool CreatePrivateFolder(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return false;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    const std::filesystem::path parent = folder.parent_path();
    if (parent != folder && ::stat(parent.c_str(), &info) != 0 && !CreatePrivateFolder(parent)) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::stat(folder.c_str(), &info) != 0) return false;
  }
  if (!S_ISDIR(info.st_mode)) return false;
  // mkdir's mode passes through the umask, and a folder made before may be wider.
  if ((info.st_mode & 07777) != 0700 && info.st_uid == ::geteuid()) return ::chmod(folder.c_str(), 0700) == 0;
  return true;
}

}  // namespace os
