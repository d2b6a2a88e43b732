#include "os/profile_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <mutex>
#include <vector>

#include "os/file_io.h"

namespace os {
namespace {

// Writers in one process take turns, so that two read-modify-write cycles on the same
// file never lose each other's key.
std::mutex g_write_mutex;

constexpr std::string_view kBlanks = " \t\r\f\v";

std::string_view Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(kBlanks);
  return text.substr(begin, end - begin + 1);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A [section] header's name, or nothing when the line is no header.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (!line.starts_with('[')) return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> KeyOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() == ';') return std::nullopt;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string_view value = Trim(line.substr(equals + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return KeyLine{Trim(line.substr(0, equals)), value};
}

bool IsOneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace

std::optional<std::string> ReadProfileValue(const std::filesystem::path& file, std::string_view section,
                                            std::string_view key) {
  std::string content;
  if (ReadWholeFile(file, &content) != ReadStatus::kOk) return std::nullopt;
  section = Trim(section);
  key = Trim(key);
  bool in_section = false;
  for (std::string_view line : SplitLines(content)) {
    if (auto name = SectionOf(line)) {
      in_section = EqualsNoCase(*name, section);
      continue;
    }
    if (!in_section) continue;
    if (auto entry = KeyOf(line); entry && EqualsNoCase(entry->key, key)) return std::string(entry->value);
  }
  return std::nullopt;
}

std::string GetProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                             std::string_view fallback) {
  auto value = ReadProfileValue(file, section, key);
  return value ? *value : std::string(fallback);
}

int ParseLeadingInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    magnitude = std::min<long long>(magnitude * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  long long value = negative ? -magnitude : magnitude;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

int GetProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                  int fallback) {
  auto value = ReadProfileValue(file, section, key);
  if (!value || value->empty()) return fallback;
  return ParseLeadingInt(*value);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty() || !IsOneLine(section) || !IsOneLine(key) || !IsOneLine(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
      key.front() == '[' || key.front() == ';') {
    return false;
  }

  std::lock_guard lock(g_write_mutex);
  std::string content;
  ReadStatus status = ReadWholeFile(file, &content);
  if (status == ReadStatus::kFailed) return false;

  std::vector<std::string_view> lines = SplitLines(content);
  const bool crlf = !lines.empty() && lines.front().ends_with('\r');
  const std::string eol = crlf ? "\r\n" : "\n";
  std::string entry = std::string(key) + "=" + std::string(value);

  // Locate the section and, inside it, the key or the line after its last entry.
  std::optional<size_t> key_line;
  std::optional<size_t> insert_at;
  bool in_section = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionOf(lines[i])) {
      if (in_section) break;
      in_section = EqualsNoCase(*name, section);
      if (in_section) insert_at = i + 1;
      continue;
    }
    if (!in_section) continue;
    if (auto existing = KeyOf(lines[i])) {
      if (EqualsNoCase(existing->key, key)) {
        key_line = i;
        break;
      }
      insert_at = i + 1;
    }
  }

  std::string out;
  out.reserve(content.size() + entry.size() + section.size() + 8);
  auto append_line = [&](std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.append(line);
    out.append(eol);
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    if (insert_at && !key_line && *insert_at == i) append_line(entry);
    append_line(key_line && *key_line == i ? std::string_view(entry) : lines[i]);
  }
  if (insert_at && !key_line && *insert_at == lines.size()) append_line(entry);
  if (!insert_at) {
    append_line("[" + std::string(section) + "]");
    append_line(entry);
  }
  return WriteFileAtomically(file, out);
}

}  // namespace os
