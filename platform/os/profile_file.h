#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading and writing "private profile" files (INI files): [section] headers and
// key=value lines. Section and key names compare case-insensitively (ASCII), names and
// values are trimmed, a value in matching double or single quotes loses the quotes,
// lines starting with ';' are comments, and the first occurrence of a key wins. Texts
// are UTF-8. Numbers never depend on the process locale.
//
// A file is read once and kept in memory until it changes on disk (another inode, size or
// time), so looking up many keys opens it once; writes go through the same copy. Only the
// first kProfileFileMaxBytes are read (up to the last whole line): the rest is ignored with
// a logged warning, and a later write keeps only what was read.
namespace os {

inline constexpr std::size_t kProfileFileMaxBytes = 4 * 1024 * 1024;

// The value of the key, or nothing when the file, the section or the key is missing.
std::optional<std::string> ReadProfileValue(const std::filesystem::path& file,
                                            std::string_view section, std::string_view key);

// The value text, or `fallback` when the file, section or key is missing.
std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::string_view fallback);

// The leading decimal integer of the value (leading blanks and a sign allowed; a value
// that starts with anything else is 0; out-of-range values saturate), or `fallback` when
// the key is missing or its value is empty.
int GetProfileInt(const std::filesystem::path& file, std::string_view section,
                  std::string_view key, int fallback);

// The leading integer of a text, as GetProfileInt reads values.
int ParseLeadingInt(std::string_view text);

// Sets the key to `value`, adding the key at the end of its section and the section at
// the end of the file when missing; every other line is kept as it was. The file is
// replaced atomically. False when the file cannot be written, or when a name or the
// value cannot be represented on one line (line breaks, '=' or '[' in a key, ']' in a
// section name, empty names).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets every key, in order, as WriteProfileString does, in one atomic replace of the file:
// a reader sees all of them or none. False, and the file untouched, when it cannot be
// written or any entry cannot be represented.
bool WriteProfileStrings(const std::filesystem::path& file, const std::vector<ProfileEntry>& entries);

}  // namespace os
