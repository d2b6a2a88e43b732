#include "core/util/util_time.h"

#include <cstdio>
#include <ctime>
#include <cwchar>
#include <limits>

namespace {

// Reads an optionally signed decimal number after optional blanks, like scanf's "%d",
// but refuses values beyond int instead of overflowing.
bool ReadInt(std::string_view text, size_t& pos, int& value) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
    const size_t start = pos;
    long long v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        v = v * 10 + (text[pos++] - '0');
        if (v > std::numeric_limits<int>::max()) return false;
    }
    if (pos == start) return false;
    value = static_cast<int>(negative ? -v : v);
    return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

std::wstring Format(const wchar_t* format, long long a, long long b = 0, long long c = 0) {
    wchar_t buffer[96];
    const int n = std::swprintf(buffer, std::size(buffer), format, a, b, c);
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

}  // namespace

std::optional<std::int64_t> ParseDateTime(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    size_t pos = 0;
    const bool read = ReadInt(text, pos, year) && Expect(text, pos, '-') && ReadInt(text, pos, month) &&
                      Expect(text, pos, '-') && ReadInt(text, pos, day) && ReadInt(text, pos, hour) &&
                      Expect(text, pos, ':') && ReadInt(text, pos, minute) && Expect(text, pos, ':') &&
                      ReadInt(text, pos, second);
    if (!read || year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // The text is the local clock's; whether summer time applies is the zone's to say.
    tm.tm_isdst = -1;
    // mktime's error value is also a valid moment (one second before the epoch); it
    // fills tm_wday only on success.
    tm.tm_wday = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && tm.tm_wday == -1) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

std::int64_t SecondsSince(std::string_view text) {
    const auto moment = ParseDateTime(text);
    if (!moment) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(std::time(nullptr)) - *moment;
}

std::string GetDateString() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    char buffer[32];
    if (now == static_cast<std::time_t>(-1) || gmtime_r(&now, &tm) == nullptr) return "00000000";
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buffer;
}

std::wstring FormatClock(std::int64_t seconds) {
    const std::int64_t ofDay = ((seconds % 86400) + 86400) % 86400;
    return Format(L"%02lld:%02lld:%02lld", ofDay / 3600, ofDay % 3600 / 60, ofDay % 60);
}

std::wstring FormatHms(std::wstring_view format, std::int64_t seconds) {
    const long long values[3] = {seconds / 3600, seconds % 3600 / 60, seconds % 60};
    std::wstring out;
    size_t used = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            out += L'%';
            ++i;
            continue;
        }
        // "%" [flags "-0+ "] [width] "d" or "i"
        size_t j = i + 1;
        std::wstring spec = L"%";
        while (j < format.size() && std::wstring_view(L"-0+ ").find(format[j]) != std::wstring_view::npos) {
            spec += format[j++];
        }
        while (j < format.size() && format[j] >= L'0' && format[j] <= L'9' && spec.size() < 8) spec += format[j++];
        if (j < format.size() && (format[j] == L'd' || format[j] == L'i') && used < 3) {
            spec += L"lld";
            out += Format(spec.c_str(), values[used++]);
            i = j;
        } else {
            out += L'%';
        }
    }
    return out;
}

std::wstring FormatRemainingTime(std::int64_t seconds) {
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds / 3600 - days * 24;
    const std::int64_t minutes = seconds % 3600 / 60;
    const std::int64_t rest = seconds % 60;
    if (days >= 1) return Format(L"%lld天%02lld时%02lld分", days, hours, minutes);
    if (seconds / 3600 >= 1) return Format(L"%02lld时%02lld分", hours, minutes);
    if (seconds >= 181) return Format(L"%02lld分", minutes);
    if (minutes > 0) return Format(L"%02lld分%02lld秒", minutes, rest);
    return Format(L"%02lld秒", rest);
}

std::wstring FormatDuration(std::int64_t seconds) {
    if (seconds >= 86401) {
        const std::int64_t days = seconds / 86400;
        const std::int64_t hours = seconds % 86400 / 3600;
        if (hours != 0) return Format(L"%lld天%lld时", days, hours);
        return Format(L"%lld天%lld分", days, seconds % 86400 / 60);
    }
    if (seconds >= 3601) {
        const std::int64_t minutes = seconds % 3600 / 60;
        if (minutes != 0) return Format(L"%lld时%lld分", seconds / 3600, minutes);
        return Format(L"%lld时%lld秒", seconds / 3600, seconds % 3600);
    }
    if (seconds >= 61) return Format(L"%lld分%lld秒", seconds / 60, seconds % 60);
    return Format(L"%lld秒", seconds);
}
