#include "os/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

namespace os {
namespace {

namespace fs = std::filesystem;

std::mutex g_mutex;
fs::path g_overrides[5];

fs::path& OverrideSlot(KnownFolder folder) { return g_overrides[static_cast<int>(folder)]; }

fs::path AbsoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  fs::path path(value);
  return path.is_absolute() ? path.lexically_normal() : fs::path();
}

fs::path HomeFolder() {
  fs::path home = AbsoluteFromEnv("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
      result->pw_dir == nullptr) {
    return {};
  }
  fs::path path(result->pw_dir);
  return path.is_absolute() ? path : fs::path();
}

// The folder an XDG variable names, else its default under the home folder.
fs::path XdgFolder(const char* variable, const fs::path& underHome) {
  fs::path folder = AbsoluteFromEnv(variable);
  if (!folder.empty()) return folder;
  fs::path home = HomeFolder();
  return home.empty() ? fs::path() : home / underHome;
}

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.is_absolute()) return {};
  return exe.parent_path();
}

}  // namespace

fs::path GetKnownFolder(KnownFolder folder) {
  {
    std::lock_guard lock(g_mutex);
    const fs::path& overridden = OverrideSlot(folder);
    if (!overridden.empty()) return overridden;
  }
  switch (folder) {
    case KnownFolder::kLocalAppData:
      return XdgFolder("XDG_DATA_HOME", fs::path(".local") / "share");
    case KnownFolder::kProgram:
      return ProgramFolder();
    case KnownFolder::kRuntime: {
      fs::path runtime = AbsoluteFromEnv("XDG_RUNTIME_DIR");
      return runtime.empty() ? GetKnownFolder(KnownFolder::kLocalAppData) : runtime;
    }
    case KnownFolder::kConfig:
      return XdgFolder("XDG_CONFIG_HOME", ".config");
    case KnownFolder::kCache:
      return XdgFolder("XDG_CACHE_HOME", ".cache");
  }
  return {};
}

bool IsWritableFolder(const fs::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return false;
  fs::path existing = folder.lexically_normal();
  std::error_code ec;
  while (!fs::exists(fs::symlink_status(existing, ec))) {
    if (!existing.has_relative_path()) return false;
    existing = existing.parent_path();
  }
  return fs::is_directory(existing, ec) && access(existing.c_str(), W_OK | X_OK) == 0;
}

bool OverrideKnownFolder(KnownFolder folder, const fs::path& path) {
  if (!path.empty() && !path.is_absolute()) return false;
  std::lock_guard lock(g_mutex);
  OverrideSlot(folder) = path.lexically_normal();
  return true;
}

ScopedKnownFolderOverride::ScopedKnownFolderOverride(KnownFolder folder, const fs::path& path)
    : folder_(folder) {
  {
    std::lock_guard lock(g_mutex);
    previous_ = OverrideSlot(folder);
  }
  OverrideKnownFolder(folder, path);
}

ScopedKnownFolderOverride::~ScopedKnownFolderOverride() { OverrideKnownFolder(folder_, previous_); }

}  // namespace os
