#include "core/util/util_string.h"

#include "base/text_convert.h"

#include <limits>
#include <mutex>
#include <random>

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += kUpperHex[c >> 4];
    out += kUpperHex[c & 0x0F];
}

template <typename Char>
Char FoldAscii(Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <typename Char>
size_t FindFolded(std::basic_string_view<Char> text, std::basic_string_view<Char> needle) {
    if (needle.empty()) return 0;
    if (needle.size() > text.size()) return std::basic_string_view<Char>::npos;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && FoldAscii(text[i + k]) == FoldAscii(needle[k])) ++k;
        if (k == needle.size()) return i;
    }
    return std::basic_string_view<Char>::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

namespace {

// A blank becomes "+", letters, digits and the `kept` characters stay, every other byte
// becomes "%XX".
std::string EncodeKeeping(std::string_view text, std::string_view kept) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '+';
        } else if (IsAsciiAlnum(c) || kept.find(ch) != std::string_view::npos) {
            out += ch;
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

}  // namespace

std::string UrlEncode(std::string_view text) { return EncodeKeeping(text, "!#$&'()*+,-./:;=?@_~"); }

std::string UrlEncodeValue(std::string_view text) { return EncodeKeeping(text, "!$'()*,-./:;@_~"); }

std::string UrlEncodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            AppendEscaped(out, c);
        }
    }
    return out;
}

std::string UrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::wstring FileNameFromUrl(std::string_view url) {
    if (url.empty()) return {};
    const std::wstring decoded = Utf8ToWide(UrlDecode(url));
    const size_t slash = decoded.rfind(L'/');
    if (slash == std::wstring::npos) return {};
    return decoded.substr(slash + 1);
}

size_t StrIStr(std::string_view text, std::string_view needle) { return FindFolded(text, needle); }

size_t WcsIStr(std::wstring_view text, std::wstring_view needle) { return FindFolded(text, needle); }

std::uint64_t DigitsToUInt64(std::string_view text) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) continue;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (kMax - digit) / 10) return kMax;
        value = value * 10 + digit;
    }
    return value;
}

std::int32_t ParseFirstInt(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && !IsDigit(text[start])) ++start;
    if (start == text.size()) return 0;
    const bool negative = start > 0 && text[start - 1] == '-';
    // Accumulate in 64 bits and stop once past the 32-bit range, so long runs clamp.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (size_t i = start; i < text.size() && IsDigit(text[i]) && value <= kLimit; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    if (negative) return value >= kLimit ? std::numeric_limits<std::int32_t>::min() : static_cast<std::int32_t>(-value);
    return value >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

bool SplitString(std::string_view text, std::string_view separators, std::vector<std::string>& pieces) {
    pieces.clear();
    if (text.empty() || separators.empty()) return false;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find_first_of(separators, begin);
        if (end == std::string_view::npos) end = text.size();
        if (end > begin) pieces.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return true;
}

std::string GetSuffixAfter(std::string_view text, std::string_view set) {
    if (text.empty() || set.empty()) return {};
    const size_t pos = text.find_last_of(set);
    if (pos == std::string_view::npos) return {};
    return std::string(text.substr(pos + 1));
}

std::string RandomGuidText() {
    // One private generator, seeded once: texts made in the same second must still differ.
    static std::mutex mutex;
    static std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    static constexpr size_t kGroups[] = {8, 4, 4, 4, 12};

    std::string out;
    out.reserve(36);
    std::lock_guard lock(mutex);
    std::uniform_int_distribution<int> digit(0, 15);
    for (size_t g = 0; g < std::size(kGroups); ++g) {
        if (g > 0) out += '-';
        for (size_t i = 0; i < kGroups[g]; ++i) out += kUpperHex[digit(generator)];
    }
    return out;
}
