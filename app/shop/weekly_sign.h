#pragma once

#include <json/value.h>

#include <array>
#include <cstdint>
#include <string>

// The user's sign-in record of the current week, as the service sends it and as the
// client sends it back after a sign.
struct WeeklySignRecord {
    std::array<int, 7> days{};                // Monday first: 0 not signed, 1 or 2 signed, others not signable
    std::int64_t accumulateGainDuration = 0;  // seconds earned in total
    int accumulateSignNumber = 0;
    int todayIndex = 0;  // 0 Monday .. 6 Sunday
    std::string dayOfWeek;
    std::string createBy;
    std::string createTime;
    std::string updateBy;
    std::string updateTime;
    std::string remark;
    std::int64_t userId = 0;
    std::int64_t id = 0;
    int delFlag = 0;
    int giveSignNumber = 0;
    int isDoubling = 0;
    int monthlyFreeSignNumber = 0;
};

// The JSON keys of the seven days, Monday first.
inline constexpr std::array<const char*, 7> kSignDayKeys = {"monday", "tuesday",  "wednesday", "thursday",
                                                            "friday", "saturday", "sunday"};

// Reads the reply's "data" (missing keys read as 0 or empty). Today is the weekday named by
// "dayOfWeek" ("星期一" .. "星期日"); a name that is none of them keeps `previousTodayIndex`.
WeeklySignRecord ParseWeeklySignRecord(const Json::Value& data, int previousTodayIndex);

// Whether the sign-in button carries its red dot: today unsigned, or an earlier day of the
// week unsigned while make-up signs are left.
bool SignRedDot(const WeeklySignRecord& record);

// The progress bar's value (0 to 100) for the number of days signed this week.
double SignProgress(int daysSigned);

// The body of a sign: the record with unsigned days as null and the make-up flag; today's
// index and weekday name are the client's own and are not sent.
Json::Value SignBody(const WeeklySignRecord& record, bool makeUp);

// Takes one make-up sign from the counters, this month's free ones first. False (nothing
// taken) when none is left.
bool TakeMakeUpSign(WeeklySignRecord& record);
