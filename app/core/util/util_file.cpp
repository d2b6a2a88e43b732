#include "core/util/util_file.h"

#include "os/file_times.h"

std::int64_t GetFileCreationTime(const std::filesystem::path& path) { return os::FileBirthTime(path); }
