#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Outcome of reading a whole file.
enum class ReadStatus { kOk, kMissing, kFailed };

// Reads the whole file into `content`. kMissing when there is no file at the path,
// kFailed for any other error (unreadable, a folder, ...).
ReadStatus ReadWholeFile(const std::filesystem::path& path, std::string* content);

// Replaces the file with `content` so that a reader (or a crash) sees either the old
// or the new file, never a torn one: the bytes go to a fresh temporary file in the same
// folder, are flushed to disk, and the temporary file is renamed over the target. A new
// file gets `mode`; an existing file keeps its permission bits.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         mode_t mode = 0644);

// Creates the file with `content` only when no file exists at the path; the file appears
// complete or not at all. False when one exists already or on any error (tell the two
// apart by reading the path afterwards).
bool CreateFileExclusively(const std::filesystem::path& path, std::string_view content, mode_t mode = 0600);

}  // namespace os
