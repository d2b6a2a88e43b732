#include "core/startup/data_folders.h"

#include <system_error>

#include "core/store/config_manager.h"
#include "core/util/util_file.h"
#include "os/file_io.h"
#include "os/os_log.h"

namespace fs = std::filesystem;

namespace data_folders {
namespace {

// Deletes `folder` with its contents when it is a folder of its own; a link, a file or
// nothing at that place is left alone. False only when a deletion was tried and failed.
bool DeleteFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return true;
  fs::remove_all(folder, ec);
  return !ec;
}

bool CreateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return !ec && fs::is_directory(fs::symlink_status(folder, ec));
}

// The data folder and the log and cache folders in it hold device codes, tokens and the
// account's pictures: the user's alone, as are the files already in them (files made
// from now on are inside folders no one else may enter).
bool CreateUserFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_symlink(folder, ec)) return CreateFolder(folder);  // never narrows what a link points to
    return os::CreatePrivateFolder(folder) && fs::is_directory(fs::symlink_status(folder, ec));
}

void NarrowFiles(const fs::path& folder) {
    std::error_code ec;
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return;
    constexpr fs::perms kUserOnly = fs::perms::owner_read | fs::perms::owner_write;
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) break;
        const fs::perms mode = status.permissions() & fs::perms::mask;
        if (status.type() == fs::file_type::directory && mode != fs::perms::owner_all) {
            fs::permissions(it->path(), fs::perms::owner_all, ec);
        } else if (status.type() == fs::file_type::regular && mode != kUserOnly) {
            fs::permissions(it->path(), kUserOnly, ec);
        }
        ec.clear();
    }
}

// Creates the folder a feature needs; one that cannot be made turns the feature off, which
// the log says, and start-up goes on.
bool CreateFeatureFolder(const fs::path& folder, const char* whatIsOff) {
  if (!folder.empty() && folder.is_absolute() && CreateFolder(folder)) return true;
  os::LogWarning("the folder \"%s\" cannot be made: %s", folder.c_str(), whatIsOff);
  return false;
}

bool IsStale(const fs::path& folder, std::int64_t now, std::int64_t maxAge, const CreationTimeFn& creationTime) {
  std::int64_t created = creationTime ? creationTime(folder) : 0;
  if (created == 0) return true;  // missing, or cannot be looked up
  // Ages are compared without overflow: a creation time far in the future is never stale.
  return now >= created && static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(created) >=
                               static_cast<std::uint64_t>(maxAge);
}

// Deletes and re-creates `folder` when it is missing or too old; true when it is in place.
bool Refresh(const fs::path& folder, std::int64_t now, std::int64_t maxAge, const CreationTimeFn& creationTime,
             bool& refreshed) {
  refreshed = IsStale(folder, now, maxAge, creationTime);
  if (!refreshed) {
      const bool made = CreateUserFolder(folder);
      NarrowFiles(folder);
      return made;
  }
  bool deleted = DeleteFolder(folder);
  return CreateUserFolder(folder) && deleted;
}

}  // namespace

bool Prepare(const ConfigManager& config, std::int64_t now, const CreationTimeFn& creationTime) {
  bool ok = true;

  const fs::path dataDir = config.GetDataDir();
  if (!dataDir.empty() && dataDir.is_absolute()) {
      ok = CreateUserFolder(dataDir);
      bool cacheRefreshed = false;
      ok = Refresh(config.GetCacheDir(), now, kCacheMaxAge, creationTime, cacheRefreshed) && ok;
      if (cacheRefreshed) ok = DeleteFolder(config.GetHeadDir()) && ok;
      bool logRefreshed = false;
      ok = Refresh(config.GetLogDir(), now, kLogMaxAge, creationTime, logRefreshed) && ok;
  } else {
    ok = false;
  }

  if (!ok) os::LogWarning("the data folder \"%s\" or a folder in it cannot be made", dataDir.c_str());

  ok = CreateFeatureFolder(config.GetScreenshotDir(), "screenshots are not saved") && ok;

  // config.ini outside the program folder is written into a folder of the user's own.
  const fs::path settingsFolder = config.GetConfigIniPath().parent_path();
  if (settingsFolder != config.GetProgramDir()) {
    std::error_code ec;
    const bool wasMissing = !fs::exists(settingsFolder, ec);
    if (CreateFeatureFolder(settingsFolder, "settings are not saved")) {
      if (wasMissing) fs::permissions(settingsFolder, fs::perms::owner_all, ec);
    } else {
      ok = false;
    }
  }
  return ok;
}

bool Prepare(const ConfigManager& config, std::int64_t now) {
  return Prepare(config, now, [](const fs::path& path) { return GetFileCreationTime(path); });
}

}  // namespace data_folders
