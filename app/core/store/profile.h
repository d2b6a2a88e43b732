#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Reader and writer of config.ini at the one process-wide path (the configuration sets
// it when it is built). The key-mapping overlay reads and writes the same file through
// it. Names compare
// case-insensitively; numbers never depend on the process locale.
class CProfile {
 public:
  // The value, cut to at most 259 characters; `fallback` (cut the same way) when the
  // file, section or key is missing.
  static std::wstring GetString(std::wstring_view section, std::wstring_view key, std::wstring_view fallback);

  // The leading decimal integer of the value; `fallback` when missing or empty.
  static int GetInt(std::wstring_view section, std::wstring_view key, int fallback);

  // The value as a decimal number ("0.5", "-1.25e2"); `fallback` when missing or when the
  // value does not start with a number.
  static double GetDouble(std::wstring_view section, std::wstring_view key, double fallback);

  // Writes the key; false when the file cannot be written or the text cannot be one line.
  static bool WriteString(std::wstring_view section, std::wstring_view key, std::wstring_view value);

  // Writes a number in the "%f" form (six decimals), whatever the process locale.
  static bool WriteDouble(std::wstring_view section, std::wstring_view key, double value);

  // Empty until set: every read gives its fallback and every write fails.
  static std::filesystem::path GetPath();
  static void SetPath(std::filesystem::path path);

  static constexpr size_t kMaxValueLength = 259;
};

// Decimal number parsing and "%f" formatting that ignore the process locale.
std::optional<double> ParseLeadingDouble(std::string_view text);
std::string FormatFixed6(double value);
