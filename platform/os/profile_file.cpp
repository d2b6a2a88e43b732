#include "os/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "os/file_io.h"
#include "os/os_log.h"

namespace os {
namespace {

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

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// What tells one version of a file from the next without reading it: an atomic replace
// gives a new inode, any write a new change time.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit FileStamp(const struct stat& st)
      : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim), changed(st.st_ctim) {}
  bool operator==(const FileStamp& other) const {
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
  }
};

// One file as last read: its text (never more than the cap) and, by lower-case section
// and key, the first value of every key.
struct CachedFile {
  FileStamp stamp;
  // False when the file changed in the clock tick it was read in: file times move in
  // ticks, so a second change within that tick would leave the stamp as it is.
  bool settled = true;
  std::string content;
  std::map<std::string, std::map<std::string, std::string>> values;

  CachedFile(const FileStamp& fileStamp, std::string text) : stamp(fileStamp), content(std::move(text)) {
    std::map<std::string, std::string>* section = nullptr;
    for (std::string_view line : SplitLines(content)) {
      if (auto name = SectionOf(line)) {
        section = &values[LowerAscii(*name)];
        continue;
      }
      if (section == nullptr) continue;
      if (auto entry = KeyOf(line)) section->try_emplace(LowerAscii(entry->key), entry->value);
    }
  }
};

// Every file looked at, so that start-up's many keys cost one read. Readers and writers
// hold the mutex, so two read-modify-write cycles in one process never lose each other's key.
std::mutex g_mutex;
std::map<std::filesystem::path, CachedFile> g_files;

// Reads at most the cap; a longer file loses everything from the last line break inside
// the cap on, so no line is cut in half. `*cut` tells whether anything was left out.
bool ReadCapped(int fd, std::string* content, bool* cut) {
  char chunk[64 * 1024];
  *cut = false;
  while (content->size() <= kProfileFileMaxBytes) {
    ssize_t n = read(fd, chunk, std::min(sizeof chunk, kProfileFileMaxBytes + 1 - content->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    content->append(chunk, static_cast<size_t>(n));
  }
  size_t lastBreak = content->rfind('\n', kProfileFileMaxBytes - 1);
  content->resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  *cut = true;
  return true;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// The file as it is on disk now, read again only when it changed. Nothing when the file is
// missing (`*failed` false) or cannot be read (`*failed` true). Call with g_mutex held.
const CachedFile* LoadLocked(const std::filesystem::path& file, bool* failed) {
  *failed = false;
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    g_files.erase(file);
    *failed = errno != ENOENT && errno != ENOTDIR;
    return nullptr;
  }
  auto known = g_files.find(file);
  const bool sameStamp = known != g_files.end() && known->second.stamp == FileStamp(st);
  if (sameStamp && known->second.settled) return &known->second;

  *failed = true;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  std::string content;
  bool cut = false;
  bool read = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadCapped(fd, &content, &cut);
  if (fd >= 0) close(fd);
  if (!read) {
    g_files.erase(file);
    return nullptr;
  }
  *failed = false;
  // Said once per version of the file, not on every read of an unsettled one.
  if (cut && !sameStamp) {
    LogWarning("%s is larger than %zu bytes; the rest of it is ignored", file.c_str(), kProfileFileMaxBytes);
  }
  CachedFile& cached = g_files.insert_or_assign(file, CachedFile(FileStamp(st), std::move(content))).first->second;
  // The coarse clock is the one file times are taken from.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  cached.settled = Before(st.st_ctim, now);
  return &cached;
}

}  // namespace

std::optional<std::string> ReadProfileValue(const std::filesystem::path& file, std::string_view section,
                                            std::string_view key) {
  std::lock_guard lock(g_mutex);
  bool failed = false;
  const CachedFile* cached = LoadLocked(file, &failed);
  if (cached == nullptr) return std::nullopt;
  auto inSection = cached->values.find(LowerAscii(Trim(section)));
  if (inSection == cached->values.end()) return std::nullopt;
  auto value = inSection->second.find(LowerAscii(Trim(key)));
  if (value == inSection->second.end()) return std::nullopt;
  return value->second;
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
    return WriteProfileStrings(file, {ProfileEntry{std::string(section), std::string(key), std::string(value)}});
}

namespace {

bool IsWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
    return !section.empty() && !key.empty() && IsOneLine(section) && IsOneLine(key) && IsOneLine(value) &&
           section.find(']') == std::string_view::npos && key.find('=') == std::string_view::npos &&
           key.front() != '[' && key.front() != ';';
}

// Sets one key in the file's lines (without line ends), as WriteProfileString describes.
void SetKeyInLines(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                   std::string_view value) {
    std::string entry = std::string(key) + "=" + std::string(value);
    // Locate the section and, inside it, the key or the line after its last entry.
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
                lines[i] = std::move(entry);
                return;
            }
            insert_at = i + 1;
        }
    }
    if (insert_at) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insert_at), std::move(entry));
        return;
    }
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(std::move(entry));
}

}  // namespace

bool WriteProfileStrings(const std::filesystem::path& file, const std::vector<ProfileEntry>& entries) {
    for (const ProfileEntry& e : entries) {
        if (!IsWritableEntry(Trim(e.section), Trim(e.key), e.value)) return false;
    }

    std::lock_guard lock(g_mutex);
    bool failed = false;
    const CachedFile* cached = LoadLocked(file, &failed);
    if (failed) return false;
    const std::string content = cached != nullptr ? cached->content : std::string();

    const std::vector<std::string_view> read = SplitLines(content);
    // The file keeps the line ends its first line has.
    const bool crlf = !read.empty() && read.front().ends_with('\r');
    std::vector<std::string> lines;
    lines.reserve(read.size() + 2 * entries.size());
    for (std::string_view line : read) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
    }
    for (const ProfileEntry& e : entries) SetKeyInLines(lines, Trim(e.section), Trim(e.key), e.value);

    const std::string eol = crlf ? "\r\n" : "\n";
    std::string out;
    out.reserve(content.size() + 64 * entries.size());
    for (const std::string& line : lines) {
        out.append(line);
        out.append(eol);
    }
    if (!WriteFileAtomically(file, out)) return false;
    // Kept as written, so the next lookups need no read.
    struct stat st {};
    if (stat(file.c_str(), &st) == 0) {
        g_files.insert_or_assign(file, CachedFile(FileStamp(st), std::move(out)));
    } else {
        g_files.erase(file);
    }
    return true;
}

}  // namespace os
