#include "ui/core/attribute_parse.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <limits>

namespace ui {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Splits on commas and reads every field as a number; nothing when any field is unreadable.
std::optional<std::vector<double>> ParseNumberList(std::wstring_view text) {
    std::vector<double> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(L',', start);
        std::wstring_view field = text.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - start);
        auto v = ParseDouble(field);
        if (!v) return std::nullopt;
        out.push_back(*v);
        if (comma == std::wstring_view::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

std::wstring TrimBlanks(std::wstring_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return std::wstring(text.substr(b, e - b));
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) return false;
    }
    return true;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

std::wstring ToLowerAscii(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out) c = LowerAscii(c);
    return out;
}

std::optional<int> ParseInt(std::wstring_view text) {
    std::wstring s = TrimBlanks(text);
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) neg = s[i++] == L'-';
    if (i >= s.size() || s[i] < L'0' || s[i] > L'9') return std::nullopt;
    long long v = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        v = v * 10 + (s[i] - L'0');
        if (v > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return static_cast<int>(neg ? -v : v);
}

std::optional<double> ParseDouble(std::wstring_view text) {
    std::wstring s = TrimBlanks(text);
    if (s.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    double v = std::wcstod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<bool> ParseBool(std::wstring_view text) {
    std::wstring s = ToLowerAscii(TrimBlanks(text));
    if (s == L"true" || s == L"1") return true;
    if (s == L"false" || s == L"0") return false;
    return std::nullopt;
}

std::optional<UiRect> ParseRect(std::wstring_view text) {
    auto v = ParseNumberList(text);
    if (!v || v->size() < 4) return std::nullopt;
    return UiRect((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

std::optional<UiSize> ParseSize(std::wstring_view text) {
    auto v = ParseNumberList(text);
    if (!v || v->size() < 2) return std::nullopt;
    return UiSize{(*v)[0], (*v)[1]};
}

std::optional<uint32_t> ParseHexColor(std::wstring_view text) {
    std::wstring s = TrimBlanks(text);
    if (s.size() < 2 || s[0] != L'#') return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        wchar_t c = LowerAscii(s[i]);
        int d;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
        else return std::nullopt;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    size_t digits = s.size() - 1;
    if (digits > 8) return std::nullopt;
    if (digits <= 6) v |= 0xFF000000u;  // no alpha given: opaque
    return v;
}

std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(std::wstring_view text) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    size_t i = 0;
    const size_t n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        size_t name_start = i;
        while (i < n && text[i] != L'=' && !IsBlank(text[i])) ++i;
        std::wstring name(text.substr(name_start, i - name_start));
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n || text[i] != L'=' || name.empty()) break;
        ++i;
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n || (text[i] != L'"' && text[i] != L'\'')) break;
        wchar_t quote = text[i++];
        size_t value_start = i;
        while (i < n && text[i] != quote) ++i;
        if (i >= n) break;
        out.emplace_back(std::move(name), std::wstring(text.substr(value_start, i - value_start)));
        ++i;
    }
    return out;
}

}  // namespace ui
