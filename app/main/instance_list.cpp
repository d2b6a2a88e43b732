#include "main/instance_list.h"

#include "core/net/json_fields.h"

#include <json/json.h>

#include <algorithm>
#include <unordered_set>

namespace {

bool Bool(const Json::Value& v, const char* key) { return JsonInt64(v, key) != 0; }

PadInfo ParseEntry(const Json::Value& e) {
    PadInfo pad;
    pad.id = JsonInt64(e, "id");
    pad.userId = JsonInt64(e, "userId");
    pad.groupId = JsonInt64(e, "groupId");
    pad.skuId = JsonInt64(e, "skuId");
    pad.uuid = JsonText(e, "uuid");
    pad.ak = JsonText(e, "ak");
    pad.sk = JsonText(e, "sk");
    pad.token = JsonText(e, "token");
    pad.isAuthorized = JsonInt(e, "isAuthorized");
    pad.customize = JsonNumberText(e, "customize");
    pad.isTransferable = JsonInt(e, "isTransferable");
    pad.instanceName = JsonText(e, "instanceName");
    pad.instanceId = JsonText(e, "instanceId");
    pad.instanceCode = JsonText(e, "instanceCode");
    pad.startTime = JsonText(e, "startTime");
    pad.endTime = JsonText(e, "endTime");
    pad.expireTime = JsonText(e, "expireTime");
    pad.sessionId = JsonText(e, "sessionId");
    pad.controlIp = JsonText(e, "controlIp");
    pad.controlPort = JsonNumberText(e, "controlPort");
    pad.vipCode = JsonText(e, "vipCode");
    pad.vipName = JsonText(e, "vipName");
    pad.deviceVersionCode = JsonText(e, "deviceVersionCode");
    pad.deviceVersionName = JsonText(e, "deviceVersionName");
    pad.expireSeconds = JsonInt64(e, "expireSeconds");
    pad.maintenanceStatus = JsonInt(e, "maintenanceStatus");
    pad.maintenanceStartTime = JsonText(e, "maintenanceStartTime");
    pad.maintenanceEndTime = JsonText(e, "maintenanceEndTime");
    pad.maintenanceText = JsonText(e, "maintenanceText");
    pad.overSoldDevice = Bool(e, "overSoldDevice");
    pad.isGroupRenew = Bool(e, "isGroupRenew");
    pad.groupRenewActivityTime = JsonInt(e, "groupRenewActivityTime");
    pad.isDisplay = JsonInt(e, "isDisplay");
    pad.channelCode = JsonText(e, "channelCode");
    pad.strSort = JsonText(e, "strSort");
    return pad;
}

// The reply's "data" as a list: null or absent is an empty one, another kind none.
const Json::Value* DataList(const Json::Value& reply) {
    static const Json::Value kEmpty(Json::arrayValue);
    if (!reply.isObject()) return nullptr;
    const Json::Value& data = reply["data"];
    if (data.isNull()) return &kEmpty;
    return data.isArray() ? &data : nullptr;
}

}  // namespace

std::optional<std::vector<PadInfo>> ParseInstanceList(const Json::Value& reply) {
    const Json::Value* data = DataList(reply);
    if (!data) return std::nullopt;
    std::vector<PadInfo> entries;
    std::unordered_set<std::string> seen;
    for (const Json::Value& element : *data) {
        if (!element.isObject()) continue;
        PadInfo pad = ParseEntry(element);
        if (pad.instanceCode.empty() || !seen.insert(pad.instanceCode).second) continue;
        entries.push_back(std::move(pad));
    }
    return entries;
}

std::optional<std::vector<std::pair<std::int64_t, std::string>>> ParseGroupList(const Json::Value& reply) {
    const Json::Value* data = DataList(reply);
    if (!data) return std::nullopt;
    std::vector<std::pair<std::int64_t, std::string>> groups;
    for (const Json::Value& element : *data) {
        if (!element.isObject()) continue;
        groups.emplace_back(JsonInt64(element, "id"), JsonText(element, "groupName"));
    }
    return groups;
}

bool IsGroupRenewCandidate(const PadInfo& pad) {
    return pad.isAuthorized != 1 && pad.isGroupRenew && (pad.isDisplay == 0 || pad.groupRenewActivityTime > 0);
}

GroupRenewCandidate ApplyInstanceList(UserData& store, const std::vector<PadInfo>& entries, std::int64_t now) {
    store.orderedCodes.clear();
    store.listedCodes.clear();
    store.ownedSystemsByTier.clear();
    GroupRenewCandidate candidate;
    for (const PadInfo& entry : entries) {
        std::shared_ptr<PadInfo>& record = store.padInfos[entry.instanceCode];
        if (!record) record = std::make_shared<PadInfo>();
        record->ApplyServiceFields(entry);
        store.orderedCodes.push_back(entry.instanceCode);
        store.listedCodes.insert(entry.instanceCode);
        if (IsGroupRenewCandidate(*record)) {
            if (candidate.count++ == 0) {
                candidate.instanceCode = record->instanceCode;
                candidate.expireSeconds = record->expireSeconds;
                candidate.isDisplay = record->isDisplay;
                candidate.groupRenewActivityTime = record->groupRenewActivityTime;
                candidate.listTime = now;
            }
        }
        if (!record->vipCode.empty() && record->customize != 2) {
            std::vector<OwnedSystemEntry>& tier = store.ownedSystemsByTier[record->vipCode];
            const bool known = std::any_of(tier.begin(), tier.end(), [&](const OwnedSystemEntry& e) {
                return e.channelCode == record->channelCode && e.deviceVersionCode == record->deviceVersionCode;
            });
            if (!known) {
                tier.push_back(OwnedSystemEntry{record->id, record->instanceCode, record->deviceVersionCode,
                                                record->deviceVersionName, record->channelCode});
            }
        }
    }
    store.lastListTime = now;
    return candidate;
}

int GroupRenewReminderMode(const GroupRenewCandidate& c) {
    if (c.count != 1) return 0;
    if (c.expireSeconds >= 86401 && c.expireSeconds <= kExpiringSeconds && c.isDisplay != 0) return 2;
    if (c.isDisplay == 0) {
        if (c.expireSeconds <= 86400) return 2;
        if (c.expireSeconds <= kExpiringSeconds) return 1;
    }
    return 0;
}

StatusCounts CountStatus(const UserData& store) {
    StatusCounts counts;
    for (const std::string& code : store.orderedCodes) {
        auto it = store.padInfos.find(code);
        if (it == store.padInfos.end() || !it->second) continue;
        const PadInfo& pad = *it->second;
        ++counts.total;
        if (pad.maintenanceStatus == 1) {
            ++counts.maintenance;
        } else {
            ++counts.online;
        }
        if (pad.expireSeconds < kExpiringSeconds) ++counts.expiring;
        if (pad.isAuthorized == 1) ++counts.authorized;
    }
    return counts;
}
