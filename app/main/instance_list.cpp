#include "main/instance_list.h"

#include <json/json.h>

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace {

std::string Text(const Json::Value& v, const char* key) {
    const Json::Value& m = v[key];
    return m.isString() ? m.asString() : std::string();
}

std::int64_t Int64(const Json::Value& v, const char* key) {
    const Json::Value& m = v[key];
    if (m.isInt64()) return m.asInt64();
    if (m.isBool()) return m.asBool() ? 1 : 0;
    return 0;
}

int Int(const Json::Value& v, const char* key) {
    const Json::Value& m = v[key];
    return m.isInt() ? m.asInt() : (m.isBool() ? static_cast<int>(m.asBool()) : 0);
}

bool Bool(const Json::Value& v, const char* key) { return Int64(v, key) != 0; }

// A number the service sends as text: the whole text as a decimal integer, else 0.
int NumberText(const Json::Value& v, const char* key) {
    const Json::Value& m = v[key];
    if (m.isInt()) return m.asInt();
    const std::string text = Text(v, key);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

PadInfo ParseEntry(const Json::Value& e) {
    PadInfo pad;
    pad.id = Int64(e, "id");
    pad.userId = Int64(e, "userId");
    pad.groupId = Int64(e, "groupId");
    pad.skuId = Int64(e, "skuId");
    pad.uuid = Text(e, "uuid");
    pad.ak = Text(e, "ak");
    pad.sk = Text(e, "sk");
    pad.token = Text(e, "token");
    pad.isAuthorized = Int(e, "isAuthorized");
    pad.customize = NumberText(e, "customize");
    pad.isTransferable = Int(e, "isTransferable");
    pad.instanceName = Text(e, "instanceName");
    pad.instanceId = Text(e, "instanceId");
    pad.instanceCode = Text(e, "instanceCode");
    pad.startTime = Text(e, "startTime");
    pad.endTime = Text(e, "endTime");
    pad.expireTime = Text(e, "expireTime");
    pad.sessionId = Text(e, "sessionId");
    pad.controlIp = Text(e, "controlIp");
    pad.controlPort = NumberText(e, "controlPort");
    pad.vipCode = Text(e, "vipCode");
    pad.vipName = Text(e, "vipName");
    pad.deviceVersionCode = Text(e, "deviceVersionCode");
    pad.deviceVersionName = Text(e, "deviceVersionName");
    pad.expireSeconds = Int64(e, "expireSeconds");
    pad.maintenanceStatus = Int(e, "maintenanceStatus");
    pad.maintenanceStartTime = Text(e, "maintenanceStartTime");
    pad.maintenanceEndTime = Text(e, "maintenanceEndTime");
    pad.maintenanceText = Text(e, "maintenanceText");
    pad.overSoldDevice = Bool(e, "overSoldDevice");
    pad.isGroupRenew = Bool(e, "isGroupRenew");
    pad.groupRenewActivityTime = Int(e, "groupRenewActivityTime");
    pad.isDisplay = Int(e, "isDisplay");
    pad.channelCode = Text(e, "channelCode");
    pad.strSort = Text(e, "strSort");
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

// Overwrites the service fields of a kept record; the client's own state stays.
void AssignServiceFields(PadInfo& record, const PadInfo& entry) {
    PadInfo fresh = entry;
    fresh.ctLine = std::move(record.ctLine);
    fresh.cuLine = std::move(record.cuLine);
    fresh.cmccLine = std::move(record.cmccLine);
    fresh.statusText = std::move(record.statusText);
    fresh.shown = record.shown;
    fresh.ticked = record.ticked;
    fresh.renewSelected = record.renewSelected;
    fresh.renewTicked = record.renewTicked;
    fresh.activeSelected = record.activeSelected;
    fresh.activeTicked = record.activeTicked;
    fresh.transferTicked = record.transferTicked;
    fresh.windowEvent = std::move(record.windowEvent);
    fresh.windowHandle = record.windowHandle;
    record = std::move(fresh);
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
        groups.emplace_back(Int64(element, "id"), Text(element, "groupName"));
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
        AssignServiceFields(*record, entry);
        record->UpdateDerivedState();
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
