#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Digests as hexadecimal text, as the service and the caches expect them.

// SHA-1 of the bytes, 40 upper-case hex digits.
std::string Sha1Hex(std::string_view text);

// MD5 of the bytes (zeros included), 32 lower-case hex digits.
std::string GetStringMd5(std::string_view text);

// MD5 of a file's content, 32 lower-case hex digits; empty when the file cannot be
// opened or read to its end (a digest of part of a file would pass for the whole).
std::string GetFileMd5(const std::filesystem::path& path);
