#pragma once

#include <cstdint>
#include <filesystem>

// When a file or folder came into being, in seconds since the epoch, for the age checks
// of the data folders; 0 when the path does not exist.
std::int64_t GetFileCreationTime(const std::filesystem::path& path);
