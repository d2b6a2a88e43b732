#include "shop/weekly_sign.h"

#include <json/json.h>

#include "base/text_convert.h"
#include "core/net/json_fields.h"

namespace {

constexpr std::array<const wchar_t*, 7> kWeekdayLongNames = {L"星期一", L"星期二", L"星期三", L"星期四",
                                                             L"星期五", L"星期六", L"星期日"};

constexpr std::array<double, 8> kProgressByDays = {0, 2.6666, 19.0, 34.9999, 51.0, 67.3333, 83.6666, 100.0};

}  // namespace

WeeklySignRecord ParseWeeklySignRecord(const Json::Value& data, int previousTodayIndex) {
    WeeklySignRecord r;
    r.todayIndex = previousTodayIndex;
    if (!data.isObject()) return r;
    for (std::size_t i = 0; i < kSignDayKeys.size(); ++i) r.days[i] = JsonInt(data, kSignDayKeys[i]);
    r.accumulateGainDuration = JsonInt64(data, "accumulateGainDuration");
    r.accumulateSignNumber = JsonInt(data, "accumulateSignNumber");
    r.dayOfWeek = JsonText(data, "dayOfWeek");
    r.createBy = JsonText(data, "createBy");
    r.createTime = JsonText(data, "createTime");
    r.updateBy = JsonText(data, "updateBy");
    r.updateTime = JsonText(data, "updateTime");
    r.remark = JsonText(data, "remark");
    r.userId = JsonInt64(data, "userId");
    r.id = JsonInt64(data, "id");
    r.delFlag = JsonInt(data, "delFlag");
    r.giveSignNumber = JsonInt(data, "giveSignNumber");
    r.isDoubling = JsonInt(data, "isDoubling");
    r.monthlyFreeSignNumber = JsonInt(data, "monthlyFreeSignNumber");
    const std::wstring weekday = Utf8ToWide(r.dayOfWeek);
    for (std::size_t i = 0; i < kWeekdayLongNames.size(); ++i) {
        if (weekday == kWeekdayLongNames[i]) r.todayIndex = static_cast<int>(i);
    }
    return r;
}

bool SignRedDot(const WeeklySignRecord& record) {
    if (record.days[record.todayIndex] == 0) return true;
    if (record.monthlyFreeSignNumber <= 0 && record.giveSignNumber <= 0) return false;
    for (int i = 0; i < record.todayIndex; ++i) {
        if (record.days[i] == 0) return true;
    }
    return false;
}

double SignProgress(int daysSigned) { return daysSigned >= 1 && daysSigned <= 7 ? kProgressByDays[daysSigned] : 0.0; }

Json::Value SignBody(const WeeklySignRecord& r, bool makeUp) {
    Json::Value body(Json::objectValue);
    body["id"] = Json::Int64(r.id);
    body["userId"] = Json::Int64(r.userId);
    body["accumulateGainDuration"] = Json::Int64(r.accumulateGainDuration);
    body["accumulateSignNumber"] = r.accumulateSignNumber;
    body["delFlag"] = r.delFlag;
    body["giveSignNumber"] = r.giveSignNumber;
    body["isDoubling"] = r.isDoubling;
    body["monthlyFreeSignNumber"] = r.monthlyFreeSignNumber;
    body["remark"] = r.remark;
    body["createBy"] = r.createBy;
    body["createTime"] = r.createTime;
    body["updateBy"] = r.updateBy;
    body["updateTime"] = r.updateTime;
    for (std::size_t i = 0; i < kSignDayKeys.size(); ++i) {
        body[kSignDayKeys[i]] = r.days[i] != 0 ? Json::Value(r.days[i]) : Json::Value();
    }
    body["isSupplementarySignature"] = makeUp;
    return body;
}

bool TakeMakeUpSign(WeeklySignRecord& record) {
    if (record.monthlyFreeSignNumber > 0) {
        --record.monthlyFreeSignNumber;
        return true;
    }
    if (record.giveSignNumber > 0) {
        --record.giveSignNumber;
        return true;
    }
    return false;
}
