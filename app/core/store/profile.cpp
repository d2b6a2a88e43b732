#include "core/store/profile.h"

#include <charconv>
#include <mutex>
#include <optional>

#include "base/text_convert.h"
#include "os/profile_file.h"

namespace {

struct SharedPath {
  std::mutex mutex;
  std::filesystem::path path;
};

SharedPath& ProfilePath() {
  static SharedPath shared;
  return shared;
}

std::wstring Cut(std::wstring text) {
  if (text.size() > CProfile::kMaxValueLength) text.resize(CProfile::kMaxValueLength);
  return text;
}

}  // namespace

std::optional<double> ParseLeadingDouble(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r\n\f\v");
  if (begin == std::string_view::npos) return std::nullopt;
  text.remove_prefix(begin);
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::string FormatFixed6(double value) {
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0.000000");
}

std::filesystem::path CProfile::GetPath() {
  SharedPath& shared = ProfilePath();
  std::lock_guard lock(shared.mutex);
  return shared.path;
}

void CProfile::SetPath(std::filesystem::path path) {
  SharedPath& shared = ProfilePath();
  std::lock_guard lock(shared.mutex);
  shared.path = std::move(path);
}

std::wstring CProfile::GetString(std::wstring_view section, std::wstring_view key, std::wstring_view fallback) {
  auto value = os::ReadProfileValue(GetPath(), WideToUtf8(section), WideToUtf8(key));
  return Cut(value ? Utf8ToWide(*value) : std::wstring(fallback));
}

int CProfile::GetInt(std::wstring_view section, std::wstring_view key, int fallback) {
  return os::GetProfileInt(GetPath(), WideToUtf8(section), WideToUtf8(key), fallback);
}

double CProfile::GetDouble(std::wstring_view section, std::wstring_view key, double fallback) {
  auto value = os::ReadProfileValue(GetPath(), WideToUtf8(section), WideToUtf8(key));
  if (!value) return fallback;
  return ParseLeadingDouble(*value).value_or(fallback);
}

bool CProfile::WriteString(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  std::filesystem::path path = GetPath();
  if (path.empty()) return false;
  return os::WriteProfileString(path, WideToUtf8(section), WideToUtf8(key), WideToUtf8(value));
}

bool CProfile::WriteDouble(std::wstring_view section, std::wstring_view key, double value) {
  return WriteString(section, key, Utf8ToWide(FormatFixed6(value)));
}
