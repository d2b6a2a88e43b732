#include "main/phone_filter.h"

#include <algorithm>
#include <string_view>

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsIgnoringAsciiCase(std::string_view haystack, std::string_view needle) {
    const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
    return it != haystack.end() || needle.empty();
}

constexpr const char* kSystemCodes[] = {"V12", "V10", "V8"};
constexpr const char* kTierCodes[] = {"VIP1", "VIP2", "VIP3", "VIP4"};

bool IsGeneralTier(std::string_view vipCode) {
    return std::any_of(std::begin(kTierCodes), std::end(kTierCodes), [&](const char* c) { return vipCode == c; });
}

}  // namespace

std::optional<TickCounts> RecountTicks(UserData& store, const TickAction* action) {
    const bool wasEmpty = store.displayedCodes.empty();
    store.displayedCodes.clear();
    TickCounts counts;
    for (const std::string& code : store.orderedCodes) {
        const auto found = store.padInfos.find(code);
        if (found == store.padInfos.end() || !found->second) continue;
        PadInfo& pad = *found->second;
        if (action) {
            switch (action->kind) {
                case 1:
                    pad.ticked = action->value;
                    break;
                case 2:
                    if (pad.shown) pad.ticked = !pad.ticked;
                    break;
                case 3:
                    if (pad.shown) pad.ticked = action->value;
                    break;
                default:
                    break;
            }
        }
        ++counts.total;
        if (pad.shown || pad.ticked) store.displayedCodes.push_back(code);
        if (pad.ticked) ++counts.ticked;
        if (pad.shown) ++counts.shown;
        if (pad.shown && pad.ticked) ++counts.shownTicked;
    }
    counts.displayed = static_cast<int>(store.displayedCodes.size());
    if (wasEmpty && store.displayedCodes.empty()) return std::nullopt;
    return counts;
}

bool MatchesSearch(const PadInfo& pad, const SearchFilter& filter) {
    const bool text = filter.text.empty() || ContainsIgnoringAsciiCase(pad.instanceName, filter.text) ||
                      pad.instanceId == filter.text || pad.instanceCode == filter.text;
    const bool system =
        filter.system <= 0 || filter.system > 3 || pad.deviceVersionCode == kSystemCodes[filter.system - 1];
    bool tier = true;
    if (filter.tier >= 1 && filter.tier <= 4) tier = pad.vipCode == kTierCodes[filter.tier - 1];
    if (filter.tier == 5) tier = !IsGeneralTier(pad.vipCode);
    bool status = true;
    if (filter.status == 1) status = pad.maintenanceStatus == 0;
    if (filter.status == 2) status = pad.maintenanceStatus == 1;
    return text && system && tier && status;
}

void ApplySearch(UserData& store, const SearchFilter& filter) {
    for (const std::string& code : store.orderedCodes) {
        const auto found = store.padInfos.find(code);
        if (found == store.padInfos.end() || !found->second) continue;
        found->second->shown = MatchesSearch(*found->second, filter);
        found->second->ticked = false;
    }
}
