#include "shop/weekly_sign.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include "core/net/json_parse.h"

namespace {

Json::Value J(const std::string& text) {
    Json::Value v;
    EXPECT_TRUE(ParseJson(text, v)) << text;
    return v;
}

WeeklySignRecord Week(std::array<int, 7> days, int today, int monthly, int given) {
    WeeklySignRecord r;
    r.days = days;
    r.todayIndex = today;
    r.monthlyFreeSignNumber = monthly;
    r.giveSignNumber = given;
    return r;
}

TEST(WeeklySignTest, RedDotTable) {
    const struct {
        WeeklySignRecord record;
        bool dot;
    } cases[] = {
        {Week({1, 0, 1, 1, 0, 0, 0}, 3, 0, 1), true},   // today signed, Tuesday missed, a granted sign left
        {Week({1, 0, 1, 1, 0, 0, 0}, 3, 0, 0), false},  // missed days but no make-up sign left
        {Week({1, 1, 1, 0, 0, 0, 0}, 3, 0, 0), true},   // today not signed, whatever else
        {Week({1, 1, 1, 1, 0, 0, 0}, 3, 5, 5), false},  // nothing missed before today
        {Week({0, 0, 0, 1, 0, 0, 0}, 3, 1, 0), true},   // this month's free signs count too
        {Week({1, 1, 1, 2, 0, 0, 0}, 3, 0, 0), false},  // 2 counts as signed
        {Week({3, 1, 1, 1, 0, 0, 0}, 3, 1, 0), false},  // a day of another value is not signable
        {Week({1, 1, 1, 1, 1, 1, 1}, 6, 1, 1), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SignRedDot(cases[i].record), cases[i].dot);
    }
}

TEST(WeeklySignTest, ProgressByDaysSigned) {
    const double expected[] = {0, 2.6666, 19.0, 34.9999, 51.0, 67.3333, 83.6666, 100.0};
    for (int days = 0; days <= 7; ++days) EXPECT_DOUBLE_EQ(SignProgress(days), expected[days]) << days;
    EXPECT_DOUBLE_EQ(SignProgress(-1), 0);
    EXPECT_DOUBLE_EQ(SignProgress(8), 0);
}

TEST(WeeklySignTest, ParsesTheRecordKeepingTodayWhenTheWeekdayIsUnknown) {
    const Json::Value data = J(R"({"monday":1,"tuesday":null,"wednesday":2,"thursday":0,"friday":3,
        "accumulateGainDuration":8589934592,"accumulateSignNumber":4,"dayOfWeek":"星期四","userId":4294967297,
        "id":12,"giveSignNumber":1,"monthlyFreeSignNumber":2,"createTime":"2024-01-01 00:00:00"})");
    WeeklySignRecord r = ParseWeeklySignRecord(data, 0);
    EXPECT_EQ(r.days, (std::array<int, 7>{1, 0, 2, 0, 3, 0, 0}));
    EXPECT_EQ(r.todayIndex, 3);
    EXPECT_EQ(r.accumulateGainDuration, 8589934592LL) << "64-bit, not cut to 32";
    EXPECT_EQ(r.userId, 4294967297LL);
    EXPECT_EQ(r.createTime, "2024-01-01 00:00:00");

    for (const char* weekday : {R"({"dayOfWeek":"周五"})", R"({"dayOfWeek":"Friday"})", R"({})"}) {
        EXPECT_EQ(ParseWeeklySignRecord(J(weekday), 5).todayIndex, 5) << weekday;
    }
    EXPECT_EQ(ParseWeeklySignRecord(J(R"({"dayOfWeek":"星期日"})"), 2).todayIndex, 6);
    EXPECT_EQ(ParseWeeklySignRecord(J("[1,2]"), 4).todayIndex, 4) << "not an object: an empty record";
}

TEST(WeeklySignTest, BodyCarriesTheRecordWithNullDaysAndTheMakeUpFlag) {
    WeeklySignRecord r = Week({1, 0, 2, 1, 0, 0, 0}, 3, 2, 5);
    r.id = 7;
    r.userId = 4294967297LL;
    r.accumulateGainDuration = 8589934592LL;
    r.accumulateSignNumber = 3;
    r.remark = "r";
    r.createBy = "system";
    r.dayOfWeek = "星期四";

    // A make-up sign takes this month's free signs first, then the granted ones.
    ASSERT_TRUE(TakeMakeUpSign(r));
    r.days[1] = 1;
    EXPECT_EQ(SignBody(r, true), J(R"({"id":7,"userId":4294967297,"accumulateGainDuration":8589934592,
        "accumulateSignNumber":3,"delFlag":0,"giveSignNumber":5,"isDoubling":0,"monthlyFreeSignNumber":1,
        "remark":"r","createBy":"system","createTime":"","updateBy":"","updateTime":"",
        "monday":1,"tuesday":1,"wednesday":2,"thursday":1,"friday":null,"saturday":null,"sunday":null,
        "isSupplementarySignature":true})"));

    WeeklySignRecord given = Week({}, 3, 0, 1);
    ASSERT_TRUE(TakeMakeUpSign(given));
    EXPECT_EQ(given.giveSignNumber, 0);
    EXPECT_FALSE(TakeMakeUpSign(given)) << "none left";
    EXPECT_EQ(given.monthlyFreeSignNumber, 0);
    EXPECT_EQ(given.giveSignNumber, 0);
}

}  // namespace
