#include "shop/novice_packages.h"

#include <cwchar>

#include "base/text_convert.h"

namespace {

const Json::Value& Member(const Json::Value& v, const char* key) {
    static const Json::Value kNull;
    return v.isObject() ? v[key] : kNull;
}

std::string Text(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isString() ? m.asString() : std::string();
}

std::int64_t Integer(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isInt64() ? m.asInt64() : 0;
}

double Number(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isNumeric() && !m.isBool() ? m.asDouble() : 0;
}

}  // namespace

std::wstring NoviceTitle(const std::wstring& title, std::int64_t buyTimeMinutes) {
    const std::int64_t hours = buyTimeMinutes / 60;
    wchar_t suffix[48];
    if (hours < 24) {
        std::swprintf(suffix, 48, L"（%lld小时）", static_cast<long long>(hours));
    } else {
        std::swprintf(suffix, 48, L"（%lld天）", static_cast<long long>(hours / 24));
    }
    return title + suffix;
}

std::vector<NoviceGroup> ParseNoviceGroups(const Json::Value& reply) {
    std::vector<NoviceGroup> groups;
    const Json::Value& data = Member(reply, "data");
    if (!data.isArray()) return groups;
    for (const Json::Value& g : data) {
        NoviceGroup group;
        group.gameType = static_cast<int>(Integer(g, "gameType"));
        group.gameTitle = Utf8ToWide(Text(g, "gameTitle"));
        const Json::Value& list = Member(g, "packageList");
        for (const Json::Value& p : list.isArray() ? list : Json::Value(Json::arrayValue)) {
            NovicePackage package;
            package.id = Integer(p, "id");
            package.vipCode = Text(p, "vipCode");
            package.deviceVersionCode = Text(p, "deviceVersionCode");
            package.buyTime = Integer(p, "buyTime");
            package.title = NoviceTitle(Utf8ToWide(Text(p, "title")), package.buyTime);
            package.salePrice = Number(p, "salePrice");
            package.originPrice = Number(p, "originPrice");
            package.iconUrl = Text(p, "iconUrl");
            group.packages.push_back(std::move(package));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}
