#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/shop_records.h"

// One group-buying campaign as the newest-campaign call answers it. Before any answer the
// record counts as ended.
struct GroupBuyingCampaign {
    std::int64_t id = 0;
    bool isEnd = true;
    std::int64_t countdown = 0;  // whole seconds until the end (the service sends milliseconds)
    int cumulativePurchaseQuantity = 0;
    double currentPrice = 0;             // supplier "baidu"
    double intelligentCurrentPrice = 0;  // supplier "intelligent"
    int respellQuantity = 0;             // units still to sell for the next lower price
    double fullReductionAmount = 0;      // that price drop, in yuan
    double soldPercentage = 0;           // 0 to 100

    bool Ended() const { return isEnd || countdown <= 0; }
};

// The campaign of a reply's "data"; nothing when "data" is not an object. Members of another
// type than expected read as 0 (false).
std::optional<GroupBuyingCampaign> ParseGroupBuyingCampaign(const Json::Value& reply);

// The packages of the group-buying package-type call ("data" array): id, tier code and name,
// package name, supplier ("channelCode") and the two prices; other fields stay empty.
std::vector<PackageInfo> ParseGroupBuyingPackages(const Json::Value& reply);
