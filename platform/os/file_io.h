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
// file gets `mode`; an existing file keeps its permission bits. After a successful write,
// temporary files of earlier writes of the same file that were interrupted (older than a
// minute, this user's) are removed.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         mode_t mode = 0644);

// Creates the file with `content` only when no file exists at the path; the file appears
// complete or not at all. False when one exists already or on any error (tell the two
// apart by reading the path afterwards).
bool CreateFileExclusively(const std::filesystem::path& path, std::string_view content, mode_t mode = 0600);

// Renames the file to the first free name of "<path>.corrupt", "<path>.corrupt.1", ...,
// never over an existing file, so that a damaged file is kept for inspection or
// recovery. The new path; nothing when the rename failed or no name was free.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path);

// Makes the folder with every missing level as the current user's alone (0700) and
// narrows the folder itself to 0700 when it exists with wider permissions; folders above
// it that existed before are left as they are. False when it cannot be made (or the path
// is not absolute, or names something that is not a folder).
bool CreatePrivateFolder(const std::filesystem::path& folder);

}  // namespace os
