#include "devservice/accounts.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "devservice/route_helpers.h"

namespace devservice {
namespace {

std::string HmacHex(const std::string& key, const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    static const unsigned char kEmpty = 0;
    const void* key_bytes = key.empty() ? static_cast<const void*>(&kEmpty) : key.data();
    HMAC(EVP_sha256(), key_bytes, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &size);
    return Hex(digest, size);
}

std::string RandomDigits(std::size_t count) {
    std::string out(count, '0');
    unsigned char byte = 0;
    for (char& c : out) {
        do {
            RAND_bytes(&byte, 1);
        } while (byte >= 250);  // no bias towards the low digits
        c = static_cast<char>('0' + byte % 10);
    }
    return out;
}

// The member names the phone list sends, with what a phone lacks by default.
const std::vector<std::pair<const char*, Json::Value>>& PhoneDefaults() {
    static const std::vector<std::pair<const char*, Json::Value>> defaults = {
        {"id", 0},           {"userId", 0},          {"groupId", 0},      {"skuId", 0},
        {"uuid", ""},        {"ak", ""},             {"sk", ""},          {"token", ""},
        {"isAuthorized", 0}, {"customize", "0"},     {"isTransferable", 1}, {"instanceName", ""},
        {"instanceId", ""},  {"instanceCode", ""},   {"sessionId", ""},   {"controlIp", ""},
        {"controlPort", "0"}, {"vipCode", ""},       {"vipName", ""},     {"deviceVersionCode", ""},
        {"deviceVersionName", ""}, {"maintenanceStatus", 0}, {"maintenanceStartTime", ""},
        {"maintenanceEndTime", ""}, {"maintenanceText", ""}, {"overSoldDevice", false},
        {"isGroupRenew", false}, {"groupRenewActivityTime", 0}, {"isDisplay", 1}, {"channelCode", "baidu"},
        {"strSort", ""},
    };
    return defaults;
}

}  // namespace

AccountService::AccountService(AccountOptions options) : options_(std::move(options)) {}

void AccountService::set_base_url(std::string url) {
    std::lock_guard l(mu_);
    baseUrl_ = std::move(url);
}

void AccountService::SetClock(Clock clock) {
    std::lock_guard l(mu_);
    clock_ = std::move(clock);
}

std::int64_t AccountService::Now() const { return NowMs() / 1000; }

std::int64_t AccountService::NowMs() const {
    if (clock_) return clock_() * 1000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool AccountService::IsPublic(const std::string& api_path) {
    return api_path == "/app/sendCode" || api_path == "/app/mobileLogin" || api_path == "/app/account/login" ||
           api_path == "/app/version/check" || api_path == "/app/upload/getSts" || api_path == "/app/reset/password" ||
           api_path == "/app/third/quick/login";
}

bool AccountService::Load(const Json::Value& accounts, const Json::Value& sdk) {
    // A data set without the section has no accounts; one with a malformed section is refused.
    if (!accounts.isNull() && (!accounts.isObject() || !accounts["list"].isArray())) return false;
    std::lock_guard l(mu_);
    for (const Json::Value& key : sdk["accessKeys"])
        sdkSecrets_[key["accessKey"].asString()] = key["accessSecretKey"].asString();
    for (const Json::Value& instance : sdk["instances"])
        sdkKeyOfInstance_[instance["instanceNo"].asString()] = instance["accessKey"].asString();

    tokenSecret_ = options_.token_secret.value_or(accounts.get("tokenSecret", "").asString());
    smsCode_ = options_.sms_code.value_or(accounts.get("smsCode", "").asString());
    // Without a configured key the tokens of this run are signed with a random one (they do
    // not outlast it); without a configured code every number gets a random one.
    if (tokenSecret_.empty()) tokenSecret_ = RandomDigits(32);
    if (smsCode_.empty()) smsCode_ = RandomDigits(6);

    for (const Json::Value& spare : accounts["spareInstances"]) spareInstances_.push_back(spare.asString());
    for (const Json::Value& source : accounts.get("list", Json::Value(Json::arrayValue))) {
        if (!source.isObject() || !source["id"].isInt64()) return false;
        Account account;
        account.id = source["id"].asInt64();
        const std::string role = source["role"].asString();
        account.mobile = source["mobile"].asString();
        account.password = source["password"].asString();
        if (role == "demo") {
            account.mobile = options_.demo_mobile.value_or(account.mobile);
            account.password = options_.demo_password.value_or(account.password);
        } else if (role == "second") {
            account.mobile = options_.second_mobile.value_or(account.mobile);
            account.password = options_.second_password.value_or(account.password);
        }
        account.nickName = source["nickName"].asString();
        account.avatar = source["avatar"].asString();
        account.uuid = source["uuid"].asString();
        if (source["welfare"].isInt()) account.welfare = source["welfare"].asInt();
        for (const Json::Value& group : source["groups"]) account.groups.push_back(group);
        for (const Json::Value& phone : source["phones"]) account.phones.push_back(MakePhone(phone, account.id));
        if (role == "demo") {
            for (int i = 1; i <= options_.demo_phones; ++i) {
                char code[32];
                std::snprintf(code, sizeof code, "GEN-%05d", i);
                Json::Value phone(Json::objectValue);
                phone["id"] = 900000 + i;
                phone["instanceCode"] = code;
                phone["instanceId"] = code;
                phone["instanceName"] = "批量" + std::to_string(i);
                phone["vipCode"] = "VIP1";
                phone["vipName"] = "畅玩型";
                phone["deviceVersionCode"] = "V12";
                phone["deviceVersionName"] = "安卓12";
                phone["expiresIn"] = 30 * 86400;
                account.phones.push_back(MakePhone(phone, account.id));
            }
        }
        nextAccountId_ = std::max(nextAccountId_, account.id + 1);
        accounts_[account.id] = std::move(account);
    }
    return true;
}

AccountService::Phone AccountService::MakePhone(const Json::Value& source, std::int64_t accountId) const {
    Phone phone;
    for (const auto& [name, fallback] : PhoneDefaults()) phone.fields[name] = source.get(name, fallback);
    phone.fields["userId"] = Json::Int64(accountId);
    const std::int64_t now = Now();
    phone.expiresAt = now + source.get("expiresIn", 30 * 86400).asInt64();
    phone.startsAt = now - source.get("age", 10 * 86400).asInt64();
    // In-house phones carry their SDK key pair.
    if (phone.fields["channelCode"].asString() == "intelligent" && phone.fields["ak"].asString().empty()) {
        auto key = sdkKeyOfInstance_.find(phone.fields["instanceCode"].asString());
        if (key != sdkKeyOfInstance_.end()) {
            phone.fields["ak"] = key->second;
            auto secret = sdkSecrets_.find(key->second);
            if (secret != sdkSecrets_.end()) phone.fields["sk"] = secret->second;
        }
    }
    return phone;
}

Json::Value AccountService::PhoneJson(const Phone& phone) const {
    Json::Value out = phone.fields;
    out["startTime"] = FormatTime(phone.startsAt);
    out["endTime"] = FormatTime(phone.expiresAt);
    out["expireTime"] = FormatTime(phone.expiresAt);
    out["expireSeconds"] = Json::Int64(std::max<std::int64_t>(0, phone.expiresAt - Now()));
    return out;
}

AccountService::Account* AccountService::FindByMobile(const std::string& mobile) {
    for (auto& [id, account] : accounts_)
        if (account.mobile == mobile) return &account;
    return nullptr;
}

const AccountService::Account* AccountService::FindById(std::int64_t id) const {
    auto it = accounts_.find(id);
    return it == accounts_.end() ? nullptr : &it->second;
}

std::string AccountService::SignToken(std::int64_t accountId, std::int64_t issuedMs) const {
    const std::string payload = std::to_string(accountId) + "." + std::to_string(issuedMs);
    return payload + "." + HmacHex(tokenSecret_, payload);
}

std::optional<std::string> AccountService::PhoneChannelOf(const std::string& token,
                                                          const std::string& instanceCode) const {
    std::lock_guard l(mu_);
    const auto id = AccountOfTokenLocked(token);
    const Account* account = id ? FindById(*id) : nullptr;
    if (!account) return std::nullopt;
    for (const Phone& phone : account->phones) {
        if (phone.fields["instanceCode"].asString() == instanceCode) return phone.fields["channelCode"].asString();
    }
    return std::nullopt;
}

std::optional<std::int64_t> AccountService::AccountOfToken(const std::string& token) const {
    std::lock_guard l(mu_);
    return AccountOfTokenLocked(token);
}

std::optional<std::int64_t> AccountService::AccountOfTokenLocked(const std::string& token) const {
    const auto first = token.find('.');
    const auto second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos) return std::nullopt;
    const std::string payload = token.substr(0, second);
    if (!SameText(token.substr(second + 1), HmacHex(tokenSecret_, payload))) return std::nullopt;
    std::int64_t id = 0;
    std::int64_t issuedMs = 0;
    try {
        id = std::stoll(token.substr(0, first));
        issuedMs = std::stoll(token.substr(first + 1, second - first - 1));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const Account* account = FindById(id);
    if (!account || issuedMs <= account->revokedBeforeMs) return std::nullopt;
    if (NowMs() - issuedMs > kTokenLifetimeSeconds * 1000) return std::nullopt;
    return id;
}

Json::Value AccountService::LoginData(const Account& account) {
    // A token issued after a revocation in the same millisecond must still count as newer.
    const std::int64_t issuedMs = std::max(NowMs(), account.revokedBeforeMs + 1);
    Json::Value data(Json::objectValue);
    data["token"] = SignToken(account.id, issuedMs);
    data["id"] = Json::Int64(account.id);
    data["uuid"] = account.uuid;
    data["phoneNumber"] = account.mobile;
    data["nickName"] = account.nickName;
    data["avatar"] = account.avatar.starts_with('/') ? baseUrl_ + account.avatar : account.avatar;
    data["loginIp"] = "127.0.0.1";
    data["status"] = 0;
    data["sex"] = 0;
    data["isVoice"] = 1;
    data["isMic"] = 0;
    data["isCamera"] = 0;
    data["isFull"] = 0;
    data["channelCode"] = "sk";
    data["password"] = account.password.empty() ? std::string() : Md5Hex(account.password);
    return data;
}

std::optional<ApiAnswer> AccountService::Handle(const std::string& api_path, const std::string& method,
                                                const std::string& authorization, const std::string& body) {
    std::lock_guard l(mu_);
    if (method == "POST" && api_path == "/app/sendCode") return SendCode(body, authorization);
    if (method == "POST" && api_path == "/app/mobileLogin") return MobileLogin(body);
    if (method == "POST" && api_path == "/app/account/login") return PasswordLogin(body);
    if (auto answer = HandleProfile(api_path, method, authorization, body)) return answer;
    if (auto answer = HandleDevices(api_path, method, authorization, body)) return answer;
    if (auto answer = HandleMain(api_path, method, authorization, body)) return answer;
    const bool list = method == "GET" && api_path == "/app/instance/list";
    const bool groups = method == "GET" && api_path == "/app/group/list";
    if (!list && !groups) return std::nullopt;
    auto id = AccountOfTokenLocked(authorization);
    if (!id) return Refuse(401, kExpiredText);
    return list ? InstanceList(*id) : GroupList(*id);
}

ApiAnswer AccountService::SendCode(const std::string& body, const std::string& authorization) {
    auto root = Members(body, {"mobile", "businessType"});
    if (!root) return Refuse(400, kBadParameters);
    const std::string mobile = (*root)["mobile"].asString();
    const std::string kind = (*root)["businessType"].asString();
    if (!IsMobile(mobile)) return Refuse(400, "手机号格式错误");
    const bool registered = FindByMobile(mobile) != nullptr;
    if (kind == "passwordLogin" || kind == "checkChangePhone") {
        if (!registered) return Refuse(500, "该手机号未注册");
    } else if (kind == "changePhone") {
        if (registered) return Refuse(500, "该手机号已注册");
    } else if (kind != "login") {
        // Every other kind confirms an action of the signed-in account, on its own number.
        auto id = AccountOfTokenLocked(authorization);
        if (!id) return Refuse(401, kExpiredText);
        if (FindById(*id)->mobile != mobile) return Refuse(500, "手机号与当前账号不符");
    }
    sent_[mobile][kind] = SentSms{smsCode_, Now()};
    return ApiAnswer{};
}

ApiAnswer AccountService::MobileLogin(const std::string& body) {
    auto root = Members(body, {"mobile", "code"});
    if (!root) return Refuse(400, kBadParameters);
    const std::string mobile = (*root)["mobile"].asString();
    auto byNumber = sent_.find(mobile);
    const SentSms* sms = nullptr;
    if (byNumber != sent_.end()) {
        auto byKind = byNumber->second.find("login");
        if (byKind != byNumber->second.end()) sms = &byKind->second;
    }
    if (!sms || !SameText(sms->code, (*root)["code"].asString()) || Now() - sms->sentAt > kCodeLifetimeSeconds) {
        return Refuse(500, "验证码错误或已过期");
    }
    byNumber->second.erase("login");  // a code signs in once
    Account* account = FindByMobile(mobile);
    if (!account) {
        // A new number becomes an account of its own, without password or phones.
        Account fresh;
        fresh.id = nextAccountId_++;
        fresh.mobile = mobile;
        fresh.nickName = "用户" + mobile.substr(7);
        fresh.uuid = "u-" + std::to_string(fresh.id);
        fresh.groups.push_back([] {
            Json::Value group(Json::objectValue);
            group["id"] = 0;
            group["groupName"] = "默认分组";
            return group;
        }());
        account = &(accounts_[fresh.id] = std::move(fresh));
    }
    ApiAnswer answer;
    answer.data = LoginData(*account);
    return answer;
}

ApiAnswer AccountService::PasswordLogin(const std::string& body) {
    auto root = Members(body, {"phoneNumber", "password"});
    if (!root) return Refuse(400, kBadParameters);
    Account* account = FindByMobile((*root)["phoneNumber"].asString());
    if (!account || account->password.empty() || !SameText(account->password, (*root)["password"].asString())) {
        return Refuse(500, "账号或密码错误");
    }
    ApiAnswer answer;
    answer.data = LoginData(*account);
    return answer;
}

ApiAnswer AccountService::InstanceList(std::int64_t accountId) const {
    ApiAnswer answer;
    answer.data = Json::Value(Json::arrayValue);
    for (const Phone& phone : FindById(accountId)->phones) answer.data.append(PhoneJson(phone));
    return answer;
}

ApiAnswer AccountService::GroupList(std::int64_t accountId) const {
    ApiAnswer answer;
    answer.data = Json::Value(Json::arrayValue);
    for (const Json::Value& group : FindById(accountId)->groups) answer.data.append(group);
    return answer;
}

std::vector<AccountService::DemoAccount> AccountService::DemoAccounts() const {
    std::lock_guard l(mu_);
    std::vector<DemoAccount> out;
    for (const auto& [id, account] : accounts_)
        out.push_back(
            DemoAccount{account.mobile, account.password, account.nickName, account.phones.size(), account.welfare});
    return out;
}

std::optional<int> AccountService::WelfareOf(std::int64_t accountId) const {
    std::lock_guard l(mu_);
    auto it = accounts_.find(accountId);
    return it == accounts_.end() ? std::nullopt : it->second.welfare;
}

std::string AccountService::sms_code() const {
    std::lock_guard l(mu_);
    return smsCode_;
}

std::optional<std::string> AccountService::SentCode(const std::string& mobile, const std::string& businessType) const {
    std::lock_guard l(mu_);
    auto byNumber = sent_.find(mobile);
    if (byNumber == sent_.end()) return std::nullopt;
    auto byKind = byNumber->second.find(businessType);
    if (byKind == byNumber->second.end()) return std::nullopt;
    return byKind->second.code;
}

std::string AccountService::IssueToken(const std::string& mobile) {
    std::lock_guard l(mu_);
    Account* account = FindByMobile(mobile);
    return account ? LoginData(*account)["token"].asString() : std::string();
}

void AccountService::RevokeTokens(const std::string& mobile) {
    std::lock_guard l(mu_);
    if (Account* account = FindByMobile(mobile)) account->revokedBeforeMs = NowMs();
}

bool AccountService::AddPhone(const std::string& mobile, const Json::Value& phone) {
    std::lock_guard l(mu_);
    Account* account = FindByMobile(mobile);
    if (!account || !phone.isObject()) return false;
    account->phones.push_back(MakePhone(phone, account->id));
    return true;
}

Json::Value AccountService::GiftPhone(std::int64_t id, const std::string& instanceCode, const std::string& name) {
    Json::Value phone(Json::objectValue);
    phone["id"] = Json::Int64(id);
    phone["instanceCode"] = instanceCode;
    phone["instanceId"] = instanceCode;
    phone["instanceName"] = name;
    phone["vipCode"] = "VIP1";
    phone["vipName"] = "畅玩型";
    phone["deviceVersionCode"] = "V12";
    phone["deviceVersionName"] = "安卓12";
    phone["expiresIn"] = 86400;
    return phone;
}

bool AccountService::AddPhoneToAccount(std::int64_t accountId, const Json::Value& phone) {
    std::lock_guard l(mu_);
    auto it = accounts_.find(accountId);
    if (it == accounts_.end() || !phone.isObject()) return false;
    it->second.phones.push_back(MakePhone(phone, accountId));
    return true;
}

bool AccountService::RemovePhone(const std::string& instanceCode) {
    std::lock_guard l(mu_);
    for (auto& [id, account] : accounts_) {
        auto it = std::find_if(account.phones.begin(), account.phones.end(),
                               [&](const Phone& p) { return p.fields["instanceCode"].asString() == instanceCode; });
        if (it != account.phones.end()) {
            account.phones.erase(it);
            return true;
        }
    }
    return false;
}

bool AccountService::EditPhone(const std::string& instanceCode, const Json::Value& members) {
    std::lock_guard l(mu_);
    if (!members.isObject()) return false;
    for (auto& [id, account] : accounts_) {
        for (Phone& phone : account.phones) {
            if (phone.fields["instanceCode"].asString() != instanceCode) continue;
            for (const std::string& name : members.getMemberNames()) {
                if (name == "expiresIn") {
                    phone.expiresAt = Now() + members[name].asInt64();
                } else {
                    phone.fields[name] = members[name];
                }
            }
            return true;
        }
    }
    return false;
}

bool AccountService::MovePhone(const std::string& instanceCode, std::int64_t groupId) {
    Json::Value members(Json::objectValue);
    members["groupId"] = Json::Int64(groupId);
    return EditPhone(instanceCode, members);
}

}  // namespace devservice
