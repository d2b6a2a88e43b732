#pragma once

#include <filesystem>

namespace os {

// Creates a new, empty hidden file beside `target` (".<name>.XXXXXX", a name no other
// file has) that a writer fills and then renames over the target. It carries the
// permission bits of an existing target, so a replaced file keeps them (0644 for a new
// one). Its path, or an empty path when it could not be made.
std::filesystem::path CreateTempFileBeside(const std::filesystem::path& target);

}  // namespace os
