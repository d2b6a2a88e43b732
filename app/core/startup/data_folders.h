#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

class ConfigManager;

// The data folders the client prepares when it starts: the data folder itself, the
// cache folder (emptied once a month, together with the avatar folder), the log folder
// (emptied once a week), the screenshot folder, and the folder of a config.ini kept outside
// the program folder.
namespace data_folders {

// A cache folder this many seconds old (by creation time) or older starts afresh.
inline constexpr std::int64_t kCacheMaxAge = 2592000;  // 30 days
// Likewise for the log folder.
inline constexpr std::int64_t kLogMaxAge = 604800;  // 7 days

// When a folder came into being, in seconds since the epoch; 0 when it cannot be told.
using CreationTimeFn = std::function<std::int64_t(const std::filesystem::path&)>;

// Prepares the folders named by `config` at the moment `now` (seconds since the epoch):
// - creates the data folder with every missing parent;
// - when the cache folder is missing or at least kCacheMaxAge old: deletes it (only a
//   real folder, never what a link points to), creates it again, then deletes the
//   avatar folder, which is not created again;
// - when the log folder is missing or at least kLogMaxAge old: deletes and re-creates it;
// - the data, cache and log folders are the user's alone (0700), and so are the files
//   and folders already in the cache and log folders (0600 files, 0700 folders);
// - creates the screenshot folder;
// - creates config.ini's folder (owner only) when it is not the program folder.
// A folder whose creation time is 0 counts as missing. Nothing is created or deleted
// under a data folder that is not an absolute path (nor under a program folder that is
// not one). A folder that cannot be made is a logged warning and its feature stays off;
// the others are still prepared. True when every folder is now in place.
bool Prepare(const ConfigManager& config, std::int64_t now, const CreationTimeFn& creationTime);
// The same with the folders' creation times as the file system records them.
bool Prepare(const ConfigManager& config, std::int64_t now);

}  // namespace data_folders
