#pragma once

#include <optional>
#include <string>

#include "core/model/user_data.h"
#include "main/device_list_host.h"

// What the tick recount found.
struct TickCounts {
    int ticked = 0;
    int displayed = 0;
    int shown = 0;
    int shownTicked = 0;
    int total = 0;
};

// The tick recount over the ordered phone list: applies `action` (when given) to every
// record, then rebuilds the displayed list (phones shown or ticked, in list order) and
// counts. Nothing when the displayed list was empty before and is empty after.
std::optional<TickCounts> RecountTicks(UserData& store, const TickAction* action);

// The search bar: the text and the three filter combos' rows (0 is "全选").
struct SearchFilter {
    std::string text;  // UTF-8
    int system = 0;    // 1 "V12", 2 "V10", 3 "V8"
    int tier = 0;      // 1 to 4 "VIP1" to "VIP4", 5 any other tier
    int status = 0;    // 1 maintenanceStatus 0, 2 maintenanceStatus 1
};

// The text matches when it is empty, is a literal ASCII-case-insensitive part of the
// name, or equals the device number or the instance code; each combo on row 0 matches
// every phone.
bool MatchesSearch(const PadInfo& pad, const SearchFilter& filter);

// Every phone of the ordered list is shown exactly when it matches, and unticked.
void ApplySearch(UserData& store, const SearchFilter& filter);
