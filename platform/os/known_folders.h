#pragma once

#include <filesystem>

namespace os {

// The folders the client keeps its files in, as the desktop names them.
enum class KnownFolder {
  kLocalAppData,  // per-user application data: $XDG_DATA_HOME, else ~/.local/share
  kProgram,       // the folder of the running executable
  kRuntime,       // per-user runtime files (locks): $XDG_RUNTIME_DIR, else kLocalAppData
  kConfig,        // per-user settings: $XDG_CONFIG_HOME, else ~/.config
  kCache,         // per-user caches: $XDG_CACHE_HOME, else ~/.cache
};

// The absolute path of the folder, or an empty path when it cannot be named. A relative
// path is never returned, so nothing is ever created or deleted relative to the working
// directory. Nothing is created by this call.
std::filesystem::path GetKnownFolder(KnownFolder folder);

// True when the process can create files in `folder`, or, when it does not exist yet, in
// its nearest existing parent (so it could be made). Nothing is created.
bool IsWritableFolder(const std::filesystem::path& folder);

// Points a folder somewhere else for the rest of the process (tests use temporary
// folders). An empty path removes the override; a relative path is refused.
bool OverrideKnownFolder(KnownFolder folder, const std::filesystem::path& path);

// Restores a folder's previous override when it goes out of scope.
class ScopedKnownFolderOverride {
 public:
  ScopedKnownFolderOverride(KnownFolder folder, const std::filesystem::path& path);
  ~ScopedKnownFolderOverride();
  ScopedKnownFolderOverride(const ScopedKnownFolderOverride&) = delete;
  ScopedKnownFolderOverride& operator=(const ScopedKnownFolderOverride&) = delete;

 private:
  KnownFolder folder_;
  std::filesystem::path previous_;
};

}  // namespace os
