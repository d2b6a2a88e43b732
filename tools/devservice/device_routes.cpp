// The device-management routes of the stand-in: authorizing phones to another account,
// transferring them, device groups and phone names. Each change shows in the next phone
// and group lists.
#include "devservice/device_routes.h"

#include <algorithm>

#include "devservice/accounts.h"
#include "devservice/route_helpers.h"

namespace devservice {
namespace {

std::string FormatRemaining(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(0, seconds);
    return std::to_string(seconds / 3600) + "小时" + std::to_string(seconds % 3600 / 60) + "分钟";
}

// Group names are held to the phone names' limit: 20 bytes of UTF-8.
constexpr std::size_t kLongestGroupName = 20;
constexpr const char* kGroupNameTooLong = "分组名称长度不能超过20字节";

bool IsRoute(const std::string& path) {
    static const char* const kRoutes[] = {
        "/app/authorize",
        "/app/authorize/list",
        "/app/authorize/record/list",
        "/app/authorize/v2/manage",
        "/app/instance/userEquipmentTransfer",
        "/app/group/add",
        "/app/group/update",
        "/app/instance/update",
        "/app/instance/rename",
    };
    return std::find(std::begin(kRoutes), std::end(kRoutes), path) != std::end(kRoutes);
}

}  // namespace

std::optional<std::string> AgreementPage(const std::string& path) {
    const char* title = nullptr;
    if (path == "/app/auth_agreement.html") title = "Skylet云手机授权协议";
    if (path == "/app/transfer_agreement.html") title = "Skylet云手机转移协议";
    if (!title) return std::nullopt;
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head><body><h1>" + title + "</h1><p>本页由本地服务替身提供，仅用于开发与测试。</p></body></html>";
}

void AccountService::RefuseTransferOf(std::vector<std::int64_t> phoneIds) {
    std::lock_guard l(mu_);
    refusedTransfers_ = std::move(phoneIds);
}

std::optional<ApiAnswer> AccountService::HandleDevices(const std::string& api_path, const std::string& method,
                                                       const std::string& authorization, const std::string& body) {
    if (!IsRoute(api_path)) return std::nullopt;
    auto id = AccountOfTokenLocked(authorization);
    if (!id) return Refuse(401, kExpiredText);
    Account& account = accounts_.at(*id);
    // The two lists are read with a plain GET; every change is a POST with a JSON object.
    if (api_path == "/app/authorize/list") return AuthorizationList(account);
    if (api_path == "/app/authorize/record/list") return AuthorizationRecords(account);
    if (method != "POST") return Refuse(405, "请求方法不支持");
    auto root = ObjectBody(body);
    if (!root) return Refuse(400, kBadParameters);
    if (api_path == "/app/authorize") return Authorize(account, *root);
    if (api_path == "/app/authorize/v2/manage") return CancelAuthorization(account, *root);
    if (api_path == "/app/instance/userEquipmentTransfer") return Transfer(account, *root);
    if (api_path == "/app/group/add") return AddGroup(account, *root);
    if (api_path == "/app/group/update") return UpdateGroup(account, *root);
    if (api_path == "/app/instance/update") return UpdateInstance(account, *root);
    return RenameInstances(account, *root);
}

bool AccountService::CheckCode(const std::string& mobile, const std::string& businessType, const std::string& code) {
    auto byNumber = sent_.find(mobile);
    if (byNumber == sent_.end()) return false;
    auto byKind = byNumber->second.find(businessType);
    if (byKind == byNumber->second.end()) return false;
    return SameText(byKind->second.code, code) && Now() - byKind->second.sentAt <= kCodeLifetimeSeconds;
}

void AccountService::ConsumeCode(const std::string& mobile, const std::string& businessType) {
    if (auto byNumber = sent_.find(mobile); byNumber != sent_.end()) byNumber->second.erase(businessType);
}

AccountService::Phone* AccountService::FindPhone(Account& account, std::int64_t phoneId) {
    for (Phone& phone : account.phones)
        if (phone.fields["id"].asInt64() == phoneId) return &phone;
    return nullptr;
}

Json::Value AccountService::AuthorizationJson(const Authorization& entry) const {
    Json::Value out(Json::objectValue);
    out["id"] = Json::Int64(entry.id);
    const Account* owner = FindById(entry.ownerId);
    for (const Phone& phone : owner ? owner->phones : std::vector<Phone>{}) {
        if (phone.fields["id"].asInt64() != entry.phoneId) continue;
        out["instanceName"] = phone.fields["instanceName"];
        out["vipCode"] = phone.fields["vipCode"];
    }
    out["timeRemaining"] = FormatRemaining(entry.endsAt - Now());
    return out;
}

ApiAnswer AccountService::Authorize(Account& owner, const Json::Value& body) {
    const Json::Value& ids = body["ids"];
    if (!ids.isArray() || !body["accountNumber"].isString() || !body["code"].isString() || !body["time"].isInt64()) {
        return Refuse(400, kBadParameters);
    }
    if (!CheckCode(owner.mobile, "authorize", body["code"].asString())) return Refuse(500, "验证码错误或已过期");
    const std::int64_t hours = body["time"].asInt64();
    if (hours < 1) return Refuse(500, "授权时长至少1小时");
    Account* target = FindByMobile(body["accountNumber"].asString());
    if (!target) return Refuse(500, "被授权账号不存在");
    if (target->id == owner.id) return Refuse(500, "不能授权给自己");
    if (ids.empty()) return Refuse(500, "请选择需要授权的设备");
    std::vector<Phone*> phones;
    for (const Json::Value& id : ids) {
        Phone* phone = id.isInt64() ? FindPhone(owner, id.asInt64()) : nullptr;
        if (!phone || phone->fields["isAuthorized"].asInt() != 0) return Refuse(500, "设备不可授权");
        phones.push_back(phone);
    }
    const std::int64_t now = Now();
    for (Phone* phone : phones) {
        Authorization entry{nextAuthorizationId_++, phone->fields["id"].asInt64(), owner.id, target->id, now,
                            now + hours * 3600};
        phone->fields["isAuthorized"] = 2;
        Phone shared = *phone;
        shared.fields["isAuthorized"] = 1;
        shared.fields["groupId"] = 0;
        shared.fields["userId"] = Json::Int64(target->id);
        shared.expiresAt = std::min(phone->expiresAt, entry.endsAt);
        target->phones.push_back(std::move(shared));
        authorizations_.push_back(entry);
    }
    ConsumeCode(owner.mobile, "authorize");  // a code confirms one grant
    return ApiAnswer{};
}

ApiAnswer AccountService::AuthorizationList(const Account& account) const {
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["ownerAuthorizes"] = Json::Value(Json::arrayValue);
    answer.data["grantAuthorizes"] = Json::Value(Json::arrayValue);
    for (const Authorization& entry : authorizations_) {
        if (entry.cancelled || entry.endsAt <= Now()) continue;
        if (entry.ownerId == account.id) answer.data["ownerAuthorizes"].append(AuthorizationJson(entry));
        if (entry.targetId == account.id) answer.data["grantAuthorizes"].append(AuthorizationJson(entry));
    }
    return answer;
}

ApiAnswer AccountService::AuthorizationRecords(const Account& account) const {
    ApiAnswer answer;
    answer.data = Json::Value(Json::arrayValue);
    for (const Authorization& entry : authorizations_) {
        if (entry.ownerId != account.id && entry.targetId != account.id) continue;
        const bool toMe = entry.targetId == account.id;
        const Account* other = FindById(toMe ? entry.ownerId : entry.targetId);
        Json::Value record = AuthorizationJson(entry);
        record.removeMember("id");
        record.removeMember("timeRemaining");
        record["authorizeWay"] = toMe ? "被授权" : "授权";
        record["authorizeWayStatus"] = toMe ? 1 : 0;
        record["phoneNumber"] = other ? other->mobile : std::string();
        record["startTime"] = FormatTime(entry.startsAt);
        record["endTime"] = FormatTime(entry.endsAt);
        record["authorizeStatus"] = entry.cancelled ? "已取消" : entry.endsAt <= Now() ? "已过期" : "授权中";
        answer.data.append(record);
    }
    return answer;
}

ApiAnswer AccountService::CancelAuthorization(const Account& account, const Json::Value& body) {
    if (!body["id"].isInt64()) return Refuse(400, kBadParameters);
    auto entry = std::find_if(authorizations_.begin(), authorizations_.end(), [&](const Authorization& a) {
        return a.id == body["id"].asInt64() && !a.cancelled && (a.ownerId == account.id || a.targetId == account.id);
    });
    if (entry == authorizations_.end()) return Refuse(500, "授权不存在或已取消");
    entry->cancelled = true;
    if (auto owner = accounts_.find(entry->ownerId); owner != accounts_.end()) {
        if (Phone* phone = FindPhone(owner->second, entry->phoneId)) phone->fields["isAuthorized"] = 0;
    }
    if (auto target = accounts_.find(entry->targetId); target != accounts_.end()) {
        auto& phones = target->second.phones;
        std::erase_if(phones, [&](const Phone& p) {
            return p.fields["id"].asInt64() == entry->phoneId && p.fields["isAuthorized"].asInt() == 1;
        });
    }
    return ApiAnswer{};
}

ApiAnswer AccountService::Transfer(Account& owner, const Json::Value& body) {
    const Json::Value& ids = body["userInstanceIds"];
    if (!ids.isArray() || !body["phoneNumber"].isString() || !body["transferType"].isInt()) {
        return Refuse(400, kBadParameters);
    }
    const int type = body["transferType"].asInt();
    if (type == 1) {
        if (!body["password"].isString() || owner.password.empty() ||
            !SameText(owner.password, body["password"].asString())) {
            return Refuse(500, "密码错误");
        }
    } else if (type == 2) {
        if (!body["code"].isString() || !CheckCode(owner.mobile, "equipmentTransfer", body["code"].asString())) {
            return Refuse(500, "验证码错误或已过期");
        }
    } else {
        return Refuse(400, kBadParameters);
    }
    Account* target = FindByMobile(body["phoneNumber"].asString());
    if (!target) return Refuse(500, "转移账号不存在");
    if (target->id == owner.id) return Refuse(500, "不能转移给自己");
    if (ids.size() > 10) return Refuse(500, "单次最多只支持转移10台云手机");

    if (type == 2) ConsumeCode(owner.mobile, "equipmentTransfer");  // a code confirms one transfer
    ApiAnswer answer;
    answer.data = Json::Value(Json::arrayValue);
    for (const Json::Value& id : ids) {
        if (!id.isInt64()) continue;
        auto phone = std::find_if(owner.phones.begin(), owner.phones.end(),
                                  [&](const Phone& p) { return p.fields["id"].asInt64() == id.asInt64(); });
        const bool refused =
            std::find(refusedTransfers_.begin(), refusedTransfers_.end(), id.asInt64()) != refusedTransfers_.end();
        if (refused || phone == owner.phones.end() || phone->fields["isAuthorized"].asInt() != 0 ||
            phone->fields["isTransferable"].asInt() != 0 || phone->fields["overSoldDevice"].asBool() ||
            phone->fields["maintenanceStatus"].asInt() != 0 || phone->expiresAt - Now() <= 86400) {
            answer.data.append(id);
            continue;
        }
        Phone moved = *phone;
        owner.phones.erase(phone);
        moved.fields["userId"] = Json::Int64(target->id);
        moved.fields["groupId"] = 0;
        moved.fields["isTransferable"] = 1;  // a phone is transferred once
        target->phones.push_back(std::move(moved));
    }
    return answer;
}

ApiAnswer AccountService::AddGroup(Account& account, const Json::Value& body) {
    if (!body["groupName"].isString() || body["groupName"].asString().empty()) return Refuse(400, kBadParameters);
    if (body["groupName"].asString().size() > kLongestGroupName) return Refuse(500, kGroupNameTooLong);
    std::int64_t next = 1;
    for (const Json::Value& group : account.groups) next = std::max(next, group["id"].asInt64() + 1);
    Json::Value group(Json::objectValue);
    group["id"] = Json::Int64(next);
    group["groupName"] = body["groupName"];
    account.groups.push_back(group);
    return ApiAnswer{};
}

ApiAnswer AccountService::UpdateGroup(Account& account, const Json::Value& body) {
    if (!body["id"].isInt64() || !body["groupName"].isString() || body["groupName"].asString().empty()) {
        return Refuse(400, kBadParameters);
    }
    if (body["groupName"].asString().size() > kLongestGroupName) return Refuse(500, kGroupNameTooLong);
    for (Json::Value& group : account.groups) {
        if (group["id"].asInt64() != body["id"].asInt64()) continue;
        group["groupName"] = body["groupName"];
        return ApiAnswer{};
    }
    return Refuse(500, "分组不存在");
}

ApiAnswer AccountService::UpdateInstance(Account& account, const Json::Value& body) {
    if (!body["id"].isInt64() || !body["instanceName"].isString()) return Refuse(400, kBadParameters);
    const std::string name = body["instanceName"].asString();
    if (name.empty() || name.size() > 20) return Refuse(500, "设备名长度不能超过20字节");
    Phone* phone = FindPhone(account, body["id"].asInt64());
    if (!phone) return Refuse(500, "设备不存在");
    phone->fields["instanceName"] = name;
    return ApiAnswer{};
}

ApiAnswer AccountService::RenameInstances(Account& account, const Json::Value& body) {
    const Json::Value& ids = body["instanceIds"];
    if (!body["newName"].isString() || !(ids.isArray() || ids.isNull())) return Refuse(400, kBadParameters);
    const std::string name = body["newName"].asString();
    if (name.empty() || name.size() > 20) return Refuse(500, "设备名长度不能超过20字节");
    if (ids.isNull() || ids.empty()) return Refuse(500, "请选择需要重命名的设备");
    std::vector<Phone*> phones;
    for (const Json::Value& id : ids) {
        Phone* phone = id.isInt64() ? FindPhone(account, id.asInt64()) : nullptr;
        if (!phone) return Refuse(500, "设备不存在");
        phones.push_back(phone);
    }
    for (Phone* phone : phones) phone->fields["instanceName"] = name;
    return ApiAnswer{};
}

}  // namespace devservice
