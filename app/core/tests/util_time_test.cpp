#include "core/util/util_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace {

// Runs each test in a chosen time zone and puts the previous one back.
class LocalTime : public ::testing::Test {
protected:
    void SetZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        SetZone("UTC0");
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

std::string LocalText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

}  // namespace

TEST_F(LocalTime, ParsesLocalDateTimes) {
    EXPECT_EQ(ParseDateTime("2024-03-05 06:07:08"), 1709618828);
    EXPECT_EQ(ParseDateTime("2024-3-5 6:7:8"), 1709618828);
    EXPECT_EQ(ParseDateTime("1970-01-01 00:00:00"), 0);
    EXPECT_EQ(ParseDateTime("1969-12-31 23:59:59"), -1);  // mktime's error value, still a moment
    SetZone("CST-8");
    EXPECT_EQ(ParseDateTime("2024-03-05 06:07:08"), 1709618828 - 8 * 3600);
}

// A zone with summer time: a summer moment is read on the summer clock, a winter one on
// the winter clock (the text says nothing of which applies).
TEST_F(LocalTime, ReadsSummerAndWinterTimesByTheZonesRules) {
    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(ParseDateTime("2024-07-01 12:00:00"), 1719828000);  // 10:00 UTC
    EXPECT_EQ(ParseDateTime("2024-01-15 12:00:00"), 1705316400);  // 11:00 UTC
    const std::time_t now = std::time(nullptr);
    const std::int64_t age = SecondsSince(LocalText(now - 3600));
    EXPECT_GE(age, 3600);
    EXPECT_LE(age, 3602);
}

TEST_F(LocalTime, MalformedDatesAreOlderThanAnyLimit) {
    const char* malformed[] = {
        "", "abc", "2024-03-05", "2024-03-05 06:07", "2024/03/05 06:07:08", "2024-03-05T06:07:08",
        "2024-13-05 06:07:08", "2024-03-00 06:07:08", "2024-03-05 24:00:00", "2024-03-05 06:60:00",
        "99999999999-01-01 00:00:00",
    };
    for (const char* text : malformed) {
        EXPECT_FALSE(ParseDateTime(text).has_value()) << text;
        EXPECT_EQ(SecondsSince(text), std::numeric_limits<std::int64_t>::max()) << text;
        EXPECT_GT(SecondsSince(text), 604800) << text;
    }
}

TEST_F(LocalTime, SecondsSinceCountsToNow) {
    SetZone("CST-8");
    const std::time_t now = std::time(nullptr);
    const std::int64_t age = SecondsSince(LocalText(now - 604800));
    EXPECT_GE(age, 604800);
    EXPECT_LE(age, 604802);
    const std::int64_t ahead = SecondsSince(LocalText(now + 100));
    EXPECT_LE(ahead, -98);
    EXPECT_GE(ahead, -100);
}

TEST(Dates, DateStringIsTodayInUtc) {
    const std::time_t before = std::time(nullptr);
    const std::string date = GetDateString();
    const std::time_t after = std::time(nullptr);
    auto format = [](std::time_t t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char buffer[16];
        std::strftime(buffer, sizeof buffer, "%Y%m%d", &tm);
        return std::string(buffer);
    };
    ASSERT_EQ(date.size(), 8u);
    EXPECT_TRUE(date == format(before) || date == format(after)) << date;
}

TEST(Durations, ClockOfDay) {
    struct Case { std::int64_t seconds; const wchar_t* text; };
    const Case cases[] = {
        {0, L"00:00:00"}, {3661, L"01:01:01"}, {86399, L"23:59:59"}, {86400, L"00:00:00"},
        {90061, L"01:01:01"}, {-1, L"23:59:59"}, {-86401, L"23:59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatClock(c.seconds), c.text) << c.seconds;
}

TEST(Durations, HmsFillsOnlyThreeIntegerFields) {
    EXPECT_EQ(FormatHms(L"%02d:%02d:%02d", 90061), L"25:01:01");  // hours are not capped
    EXPECT_EQ(FormatHms(L"%d时%d分%d秒", 3725), L"1时2分5秒");
    EXPECT_EQ(FormatHms(L"%3d|%-3d|%i", 3725), L"  1|2  |5");
    EXPECT_EQ(FormatHms(L"%d%%-%s-%d", 3600), L"1%-%s-0");
    EXPECT_EQ(FormatHms(L"%d %d %d %d", 61), L"0 1 1 %d");
    EXPECT_EQ(FormatHms(L"100%", 0), L"100%");
}

TEST(Durations, RemainingTimeThresholds) {
    struct Case { std::int64_t seconds; const wchar_t* text; };
    const Case cases[] = {
        {90061, L"1天01时01分"}, {86400, L"1天00时00分"}, {86399, L"23时59分"}, {3600, L"01时00分"},
        {3599, L"59分"}, {181, L"03分"}, {180, L"03分00秒"}, {61, L"01分01秒"}, {60, L"01分00秒"},
        {59, L"59秒"}, {0, L"00秒"}, {10 * 86400 + 5 * 3600 + 7 * 60, L"10天05时07分"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRemainingTime(c.seconds), c.text) << c.seconds;
}

TEST(Durations, DurationThresholds) {
    struct Case { std::int64_t seconds; const wchar_t* text; };
    const Case cases[] = {
        {90000, L"1天1时"}, {86460, L"1天1分"}, {86401, L"1天0分"}, {86400, L"24时0秒"},
        {3660, L"1时1分"}, {7205, L"2时5秒"}, {3601, L"1时1秒"}, {3600, L"60分0秒"},
        {61, L"1分1秒"}, {60, L"60秒"}, {0, L"0秒"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}
