// The account's own routes beyond the sign-in: password reset, quick sign-in of a remembered
// account, the profile, and the password and number changes.
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "devservice/accounts.h"
#include "devservice/route_helpers.h"

namespace devservice {
namespace {

constexpr const char* kBadCode = "验证码错误或已过期";
constexpr const char* kPasswordRule = "密码需为6-12位字母和数字组合";

// 6 to 12 characters, letters and digits only, at least one of each.
bool IsGoodPassword(const std::string& password) {
    if (password.size() < 6 || password.size() > 12) return false;
    bool letter = false;
    bool digit = false;
    for (char c : password) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isdigit(u)) {
            digit = true;
        } else if (std::isalpha(u)) {
            letter = true;
        } else {
            return false;
        }
    }
    return letter && digit;
}

std::string RandomTicket() {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

}  // namespace

std::optional<ApiAnswer> AccountService::HandleProfile(const std::string& api_path, const std::string& method,
                                                       const std::string& authorization, const std::string& body) {
    auto parsed = [&](std::initializer_list<const char*> strings, std::initializer_list<const char*> integers = {}) {
        return Members(body, strings, integers);
    };
    if (method == "POST" && api_path == "/app/reset/password") {
        auto root = parsed({"password", "phoneNumber", "code"});
        return root ? ResetPassword(*root) : Refuse(400, kBadParameters);
    }
    if (method == "POST" && api_path == "/app/third/quick/login") {
        auto root = parsed({"uuid", "password"}, {"userId"});
        return root ? QuickLogin(*root) : Refuse(400, kBadParameters);
    }
    const bool known =
        (method == "POST" && (api_path == "/app/user/update" || api_path == "/app/user/checkChangePhone" ||
                              api_path == "/app/user/changePhone" || api_path == "/app/modify/password")) ||
        (method == "GET" && api_path == "/app/user/check/password");
    if (!known) return std::nullopt;
    auto id = AccountOfTokenLocked(authorization);
    if (!id) return Refuse(401, kExpiredText);
    Account& account = accounts_.at(*id);
    if (api_path == "/app/user/check/password") {
        ApiAnswer answer;
        answer.data = !account.password.empty();
        return answer;
    }
    if (api_path == "/app/user/update") {
        auto root = parsed({"nickName", "avatar"}, {"sex", "isVoice", "isMic", "isCamera", "isFull"});
        return root ? UpdateUser(account, *root) : Refuse(400, kBadParameters);
    }
    if (api_path == "/app/user/checkChangePhone") {
        auto root = parsed({"code"});
        return root ? CheckChangePhone(account, *root) : Refuse(400, kBadParameters);
    }
    if (api_path == "/app/user/changePhone") {
        auto root = parsed({"code", "mobile", "ticket"});
        return root ? ChangePhone(account, *root) : Refuse(400, kBadParameters);
    }
    auto root = parsed({"password", "phoneNumber", "code"}, {"type"});
    return root ? ModifyPassword(account, *root) : Refuse(400, kBadParameters);
}

void AccountService::RevokeAll(Account& account) {
    // A token issued in this very millisecond after an earlier revocation carries the
    // revocation's moment plus one: it goes too.
    account.revokedBeforeMs = std::max(NowMs(), account.revokedBeforeMs + 1);
}

bool AccountService::TakeCode(const std::string& mobile, const std::string& businessType, const std::string& code) {
    if (!CheckCode(mobile, businessType, code)) return false;
    ConsumeCode(mobile, businessType);
    return true;
}

ApiAnswer AccountService::ResetPassword(const Json::Value& body) {
    const std::string mobile = body["phoneNumber"].asString();
    const std::string password = body["password"].asString();
    Account* account = FindByMobile(mobile);
    if (!account) return Refuse(500, "该手机号未注册");
    if (!IsGoodPassword(password)) return Refuse(500, kPasswordRule);
    if (!TakeCode(mobile, "passwordLogin", body["code"].asString())) return Refuse(500, kBadCode);
    account->password = password;
    return ApiAnswer{};
}

ApiAnswer AccountService::QuickLogin(const Json::Value& body) {
    // The remembered md5 of the password stands for the password: an account without one
    // matches an empty text, and any later password change makes the memory stale.
    auto it = accounts_.find(body["userId"].asInt64());
    const std::string expected =
        it == accounts_.end() || it->second.password.empty() ? std::string() : Md5Hex(it->second.password);
    if (it == accounts_.end() || !SameText(it->second.uuid, body["uuid"].asString()) ||
        !SameText(expected, body["password"].asString())) {
        return Refuse(500, "登录信息已失效，请重新登录");
    }
    ApiAnswer answer;
    answer.data = LoginData(it->second);
    return answer;
}

ApiAnswer AccountService::UpdateUser(Account& account, const Json::Value& body) {
    const std::string nickName = body["nickName"].asString();
    if (nickName.empty()) return Refuse(500, "昵称不能为空");
    account.nickName = nickName;
    account.avatar = body["avatar"].asString();
    return ApiAnswer{};
}

ApiAnswer AccountService::CheckChangePhone(Account& account, const Json::Value& body) {
    if (!TakeCode(account.mobile, "checkChangePhone", body["code"].asString())) return Refuse(500, kBadCode);
    // One ticket per account: asking again replaces the older one.
    std::erase_if(tickets_, [&](const auto& entry) { return entry.second.accountId == account.id; });
    const std::string ticket = RandomTicket();
    tickets_[ticket] = ChangeTicket{account.id, Now()};
    ApiAnswer answer;
    answer.data = Json::Value(Json::objectValue);
    answer.data["ticket"] = ticket;
    return answer;
}

ApiAnswer AccountService::ChangePhone(Account& account, const Json::Value& body) {
    const std::string mobile = body["mobile"].asString();
    auto ticket = tickets_.find(body["ticket"].asString());
    if (ticket == tickets_.end() || ticket->second.accountId != account.id ||
        Now() - ticket->second.issuedAt > kTicketLifetimeSeconds) {
        return Refuse(500, "请先验证原手机号");
    }
    if (!IsMobile(mobile)) return Refuse(500, "手机号格式错误");
    if (FindByMobile(mobile)) return Refuse(500, "该手机号已注册");
    if (account.phoneChangedAt != 0 && Now() - account.phoneChangedAt < kPhoneChangeIntervalSeconds) {
        return Refuse(500, "每30天内只允许更换一次手机号码");
    }
    if (!TakeCode(mobile, "changePhone", body["code"].asString())) return Refuse(500, kBadCode);
    tickets_.erase(ticket);
    account.mobile = mobile;
    account.phoneChangedAt = Now();
    RevokeAll(account);
    return ApiAnswer{};
}

ApiAnswer AccountService::ModifyPassword(Account& account, const Json::Value& body) {
    const std::string password = body["password"].asString();
    const std::int64_t type = body["type"].asInt64();
    if (body["phoneNumber"].asString() != account.mobile) return Refuse(500, "手机号与当前账号不符");
    // Type 1 sets a first password, type 2 replaces one: a client that judged the
    // account's state wrongly is told to look again.
    if ((type == 1 && !account.password.empty()) || (type == 2 && account.password.empty()) ||
        (type != 1 && type != 2)) {
        return Refuse(500, "密码状态已变更，请重试");
    }
    if (!IsGoodPassword(password)) return Refuse(500, kPasswordRule);
    if (!TakeCode(account.mobile, "passwordLogin", body["code"].asString())) return Refuse(500, kBadCode);
    account.password = password;
    if (type == 2) RevokeAll(account);
    return ApiAnswer{};
}

}  // namespace devservice
