#include "shop/group_buying_campaign.h"

namespace {

const Json::Value& Member(const Json::Value& v, const char* key) {
    static const Json::Value kNull;
    return v.isObject() ? v[key] : kNull;
}

double Number(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isNumeric() && !m.isBool() ? m.asDouble() : 0;
}

std::int64_t Integer(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isInt64() ? m.asInt64() : 0;
}

int Int(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isInt() ? m.asInt() : 0;
}

std::string Text(const Json::Value& v, const char* key) {
    const Json::Value& m = Member(v, key);
    return m.isString() ? m.asString() : std::string();
}

}  // namespace

std::optional<GroupBuyingCampaign> ParseGroupBuyingCampaign(const Json::Value& reply) {
    const Json::Value& data = Member(reply, "data");
    if (!data.isObject()) return std::nullopt;
    GroupBuyingCampaign c;
    c.id = Integer(data, "id");
    const Json::Value& isEnd = data["isEnd"];
    c.isEnd = isEnd.isBool() && isEnd.asBool();
    c.countdown = Integer(data, "countdown") / 1000;
    c.cumulativePurchaseQuantity = Int(data, "cumulativePurchaseQuantity");
    c.currentPrice = Number(data, "currentPrice");
    c.intelligentCurrentPrice = Number(data, "intelligentCurrentPrice");
    c.respellQuantity = Int(data, "respellQuantity");
    c.fullReductionAmount = Number(data, "fullReductionAmount");
    c.soldPercentage = Number(data, "soldPercentage");
    return c;
}

std::vector<PackageInfo> ParseGroupBuyingPackages(const Json::Value& reply) {
    std::vector<PackageInfo> packages;
    const Json::Value& data = Member(reply, "data");
    if (!data.isArray()) return packages;
    for (const Json::Value& row : data) {
        PackageInfo p;
        p.id = Int(row, "id");
        p.vipCode = Text(row, "vipCode");
        p.vipName = Text(row, "vipName");
        p.packageName = Text(row, "packageName");
        p.channelCode = Text(row, "channelCode");
        p.originPrice = Number(row, "originPrice");
        p.salePrice = Number(row, "salePrice");
        packages.push_back(std::move(p));
    }
    return packages;
}
