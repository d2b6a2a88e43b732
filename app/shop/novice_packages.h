#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

// One novice or custom-game offer.
struct NovicePackage {
    std::int64_t id = 0;  // sent as "packageId"
    std::string vipCode;
    std::string deviceVersionCode;
    std::wstring title;  // the offer's title with its duration
    double salePrice = 0;
    double originPrice = 0;
    std::int64_t buyTime = 0;  // minutes
    std::string iconUrl;
};

// A group of offers as the novice and custom lists answer them.
struct NoviceGroup {
    int gameType = 0;  // 99 tier offers (tiles), 3 the custom game (one option), others kept only
    std::wstring gameTitle;
    std::vector<NovicePackage> packages;
};

// The title followed by the duration: "（%d小时）" under 24 hours, else "（%d天）" (whole units).
std::wstring NoviceTitle(const std::wstring& title, std::int64_t buyTimeMinutes);

// The groups of a reply's "data" array; missing keys read as empty or 0.
std::vector<NoviceGroup> ParseNoviceGroups(const Json::Value& reply);
