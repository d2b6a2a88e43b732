#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/pad_info.h"
#include "core/model/user_data.h"

namespace Json {
class Value;
}

// The one phone that may join a group renewal, as the last phone list named it.
struct GroupRenewCandidate {
    std::string instanceCode;  // the first candidate in list order; empty: none
    int count = 0;             // how many phones are candidates
    std::int64_t expireSeconds = 0;
    int isDisplay = 0;
    int groupRenewActivityTime = 0;
    std::int64_t listTime = 0;  // seconds since the epoch of that list
};

// What the status bar counts over the ordered phone list.
struct StatusCounts {
    int online = 0;       // not in maintenance
    int maintenance = 0;  // maintenanceStatus 1
    int expiring = 0;     // under three days left
    int total = 0;
    int authorized = 0;  // authorized to this user by another account
};

// Seconds left below which a phone counts as expiring.
inline constexpr std::int64_t kExpiringSeconds = 259200;

// The entries of a phone-list reply, in order (service fields only): "data" null, absent
// or an empty array is an empty list; any other non-array "data" is no list at all.
// Elements that are not objects or have no instanceCode are skipped; a repeated code
// keeps its first entry. Members of the wrong type read as 0 or the empty text.
std::optional<std::vector<PadInfo>> ParseInstanceList(const Json::Value& reply);

// The id and name of each group of a group-list reply, in order; nothing when "data" is
// not a list (null or absent: an empty one).
std::optional<std::vector<std::pair<std::int64_t, std::string>>> ParseGroupList(const Json::Value& reply);

// UI thread: takes a parsed list into the store. Records are reused per instance code
// (the client's own state on them survives); the ordered list, the listed set and the
// tier catalogue are rebuilt; the list time becomes `now`. Returns the group-renewal
// candidate. Records of phones no longer listed stay for CloseRemovedPadWindows.
GroupRenewCandidate ApplyInstanceList(UserData& store, const std::vector<PadInfo>& entries, std::int64_t now);

// Whether a phone counts as a group-renewal candidate.
bool IsGroupRenewCandidate(const PadInfo& pad);

// 0 no reminder, 1 the reminder box over the candidate's tile, 2 the countdown window.
int GroupRenewReminderMode(const GroupRenewCandidate& candidate);

StatusCounts CountStatus(const UserData& store);
