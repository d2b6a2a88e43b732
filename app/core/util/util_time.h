#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Dates as the service writes them ("2024-03-05 06:07:08", local time) and the
// Chinese duration texts of the windows.

// The moment of "%d-%d-%d %d:%d:%d" (year, month, day, hour, minute, second) read as
// local time without daylight saving, in seconds since the epoch; none when the text
// does not hold six numbers in that form or a field is out of its range.
std::optional<std::int64_t> ParseDateTime(std::string_view text);

// Whole seconds from that moment to now (negative for the future). A text that cannot
// be read gives INT64_MAX, so it counts as older than any limit a caller tests.
std::int64_t SecondsSince(std::string_view text);

// The current UTC date as "%04d%02d%02d"; "00000000" when the clock cannot be read.
std::string GetDateString();

// The time of day that lies this many seconds after midnight, "HH:MM:SS" (hours modulo
// 24; a negative count counts back from midnight).
std::wstring FormatClock(std::int64_t seconds);

// Fills the first three integer fields ("%d", "%02d", "%3d", ...) of format with the
// hours (not capped at 24), minutes and seconds of the count; "%%" gives "%". Any other
// conversion is copied as it stands, so a wrong format cannot read beyond the three.
std::wstring FormatHms(std::wstring_view format, std::int64_t seconds);

// Countdown text: "1天01时01分", "01时00分", "03分" (181 s up to an hour), "03分00秒", "59秒".
std::wstring FormatRemainingTime(std::int64_t seconds);

// Length-of-time text: "1天1时", "1天1分", "1时1分", "2时5秒", "1分1秒", "60秒"; the steps
// lie at 86401, 3601 and 61 s, so one whole day reads "24时0秒".
std::wstring FormatDuration(std::int64_t seconds);
