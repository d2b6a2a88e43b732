#pragma once

#include <cstdint>
#include <filesystem>

namespace os {

// When the file or folder came into being, in seconds since the epoch; 0 when it cannot
// be read. Where the filesystem records no birth time (tmpfs on older kernels, many
// network filesystems) its last status change stands in: for a folder made once and
// rarely changed afterwards that is the closest measure of age there is.
std::int64_t FileBirthTime(const std::filesystem::path& path);

}  // namespace os
