// The main window's routes of the stand-in: a phone's fresh control address, the change of
// a faulty phone for another, and moving phones between groups or deleting groups. Each
// change shows in the next phone and group lists.
#include "devservice/main_routes.h"

#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "devservice/accounts.h"
#include "devservice/route_helpers.h"

namespace devservice {
namespace {

constexpr const char* kChangePrefix = "/app/instance/change/";
constexpr const char* kNoDevice = "设备不存在";
constexpr const char* kNoGroup = "分组不存在";

std::string FreshSessionId() {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

Json::Value ControlPoint(const char* ct, const char* cu, const char* cmcc, int port) {
    Json::Value point(Json::objectValue);
    point["ctLine"] = ct;
    point["cuLine"] = cu;
    point["cmccLine"] = cmcc;
    point["controlPort"] = port;
    return point;
}

bool HasGroup(const std::vector<Json::Value>& groups, std::int64_t id) {
    return std::any_of(groups.begin(), groups.end(), [id](const Json::Value& g) { return g["id"].asInt64() == id; });
}

}  // namespace

int ControlPortOf(std::int64_t phoneId) { return 9100 + static_cast<int>(phoneId % 100); }

std::string ServerTokenText(std::int64_t phoneId) {
    const int port = ControlPortOf(phoneId);
    Json::Value list(Json::arrayValue);
    list.append(ControlPoint("127.0.0.2", "127.0.0.3", "127.0.0.4", port));
    list.append(ControlPoint("127.0.0.5", "127.0.0.6", "127.0.0.7", port + 1));
    Json::Value root(Json::objectValue);
    root["controlInfoList"] = list;
    root["expireSeconds"] = 3600;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, root);
}

void AccountService::OverrideServerToken(const std::string& instanceCode, Json::Value members) {
    std::lock_guard l(mu_);
    if (!members.isObject() || members.empty()) {
        tokenOverrides_.erase(instanceCode);
    } else {
        tokenOverrides_[instanceCode] = std::move(members);
    }
}

std::optional<ApiAnswer> AccountService::HandleMain(const std::string& api_path, const std::string& method,
                                                    const std::string& authorization, const std::string& body) {
    const bool change = api_path.rfind(kChangePrefix, 0) == 0;
    if (!change && api_path != "/app/instance/serverToken" && api_path != "/app/group/move/instance" &&
        api_path != "/app/group/delete") {
        return std::nullopt;
    }
    auto id = AccountOfTokenLocked(authorization);
    if (!id) return Refuse(401, kExpiredText);
    if (method != "POST") return Refuse(405, "请求方法不支持");
    Account& account = accounts_.at(*id);
    if (change) return ChangeDevice(account, api_path.substr(std::string(kChangePrefix).size()));
    auto root = ObjectBody(body);
    if (!root) return Refuse(400, kBadParameters);
    if (api_path == "/app/instance/serverToken") return ServerToken(account, *root);
    if (api_path == "/app/group/move/instance") return MoveToGroup(account, *root);
    return DeleteGroups(account, *root);
}

ApiAnswer AccountService::ServerToken(Account& account, const Json::Value& body) {
    if (!body["instanceCode"].isString()) return Refuse(400, kBadParameters);
    const std::string code = body["instanceCode"].asString();
    auto phone = std::find_if(account.phones.begin(), account.phones.end(),
                              [&](const Phone& p) { return p.fields["instanceCode"].asString() == code; });
    if (phone == account.phones.end()) return Refuse(500, kNoDevice);
    const std::int64_t phoneId = phone->fields["id"].asInt64();
    phone->fields["sessionId"] = FreshSessionId();
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["id"] = Json::Int64(phoneId);
    answer.data["instanceCode"] = code;
    answer.data["sessionId"] = phone->fields["sessionId"];
    answer.data["controlIp"] = "127.0.0.1";
    answer.data["controlPort"] = std::to_string(ControlPortOf(phoneId));
    answer.data["serverToken"] = ServerTokenText(phoneId);
    if (auto over = tokenOverrides_.find(code); over != tokenOverrides_.end()) {
        for (const std::string& name : over->second.getMemberNames()) {
            if (over->second[name].isNull()) {
                answer.data.removeMember(name);
            } else {
                answer.data[name] = over->second[name];
            }
        }
    }
    return answer;
}

ApiAnswer AccountService::ChangeDevice(Account& account, const std::string& idText) {
    std::int64_t phoneId = 0;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), phoneId);
    if (ec != std::errc() || end != idText.data() + idText.size()) return Refuse(400, kBadParameters);
    Phone* phone = FindPhone(account, phoneId);
    if (!phone || phone->fields["isAuthorized"].asInt() == 1) return Refuse(500, kNoDevice);
    Json::Value& fields = phone->fields;
    std::string code;
    if (fields["channelCode"].asString() == "intelligent") {
        // An in-house phone needs an instance the SDK service knows: a spare one.
        if (spareInstances_.empty()) return Refuse(500, "暂无可更换的设备");
        code = spareInstances_.front();
        spareInstances_.erase(spareInstances_.begin());
        const auto key = sdkKeyOfInstance_.find(code);
        fields["ak"] = key == sdkKeyOfInstance_.end() ? "" : key->second;
        const auto secret = key == sdkKeyOfInstance_.end() ? sdkSecrets_.end() : sdkSecrets_.find(key->second);
        fields["sk"] = secret == sdkSecrets_.end() ? "" : secret->second;
    } else {
        const std::string old = fields["instanceCode"].asString();
        char suffix[24];  // room for any int
        std::snprintf(suffix, sizeof suffix, "-CHG-%04d", ++changedDevices_);
        code = old.substr(0, old.find('-')) + suffix;
    }
    // Another machine: new code and device number, nothing of the old one's data or state.
    fields["instanceCode"] = code;
    fields["instanceId"] = code;
    fields["sessionId"] = "";
    fields["overSoldDevice"] = false;
    fields["maintenanceStatus"] = 0;
    fields["maintenanceStartTime"] = "";
    fields["maintenanceEndTime"] = "";
    fields["maintenanceText"] = "";
    return ApiAnswer{};
}

ApiAnswer AccountService::MoveToGroup(Account& account, const Json::Value& body) {
    if (!body["id"].isInt64() || !body["deviceIds"].isArray() || body["deviceIds"].empty()) {
        return Refuse(400, kBadParameters);
    }
    const std::int64_t group = body["id"].asInt64();
    if (!HasGroup(account.groups, group)) return Refuse(500, kNoGroup);
    // Every phone is checked before any moves: a refused call changes nothing.
    std::vector<Phone*> phones;
    for (const Json::Value& id : body["deviceIds"]) {
        Phone* phone = id.isInt64() ? FindPhone(account, id.asInt64()) : nullptr;
        if (!phone) return Refuse(500, kNoDevice);
        phones.push_back(phone);
    }
    for (Phone* phone : phones) phone->fields["groupId"] = Json::Int64(group);
    return ApiAnswer{};
}

ApiAnswer AccountService::DeleteGroups(Account& account, const Json::Value& body) {
    if (!body["ids"].isArray() || body["ids"].empty()) return Refuse(400, kBadParameters);
    std::vector<std::int64_t> ids;
    for (const Json::Value& id : body["ids"]) {
        if (!id.isInt64()) return Refuse(400, kBadParameters);
        if (id.asInt64() == 0) return Refuse(500, "默认分组不能删除");
        if (!HasGroup(account.groups, id.asInt64())) return Refuse(500, kNoGroup);
        ids.push_back(id.asInt64());
    }
    auto deleted = [&ids](std::int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    std::erase_if(account.groups, [&](const Json::Value& g) { return deleted(g["id"].asInt64()); });
    for (Phone& phone : account.phones) {
        if (deleted(phone.fields["groupId"].asInt64())) phone.fields["groupId"] = 0;
    }
    return ApiAnswer{};
}

}  // namespace devservice
