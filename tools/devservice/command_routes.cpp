#include "devservice/command_routes.h"

#include <algorithm>

#include "devservice/phone_server.h"
#include "devservice/route_helpers.h"

namespace devservice {
namespace {

constexpr const char* kReboot = "/app/command/reboot";
constexpr const char* kReset = "/app/command/reset";
constexpr const char* kNewPad = "/app/command/newPad";
constexpr const char* kNoDevice = "设备不存在";
// The channel of the phones the in-house SDK plays: only these run on the emulated phone.
constexpr const char* kInHouse = "intelligent";

bool NonEmptyText(const Json::Value& v) { return v.isString() && !v.asString().empty(); }

// The new-phone bodies: a brand, model and manufacturer; nothing more (a random model); or
// "flag": 1 (tablet mode).
bool ValidNewPadChoice(const Json::Value& body) {
    if (body.isMember("brand") || body.isMember("model") || body.isMember("manufacturer")) {
        return NonEmptyText(body["brand"]) && NonEmptyText(body["model"]) && NonEmptyText(body["manufacturer"]) &&
               !body.isMember("flag");
    }
    return !body.isMember("flag") || (body["flag"].isInt() && body["flag"].asInt() == 1);
}

}  // namespace

CommandRoutes::CommandRoutes(PhonesOfToken phones) : phones_(std::move(phones)) {}

bool CommandRoutes::Serves(const std::string& api_path) {
    return api_path == kReboot || api_path == kReset || api_path == kNewPad;
}

ApiAnswer CommandRoutes::Handle(const std::string& api_path, const std::string& method, const std::string& token,
                                const std::string& body) {
    const auto phones = phones_(token);
    if (!phones) return Refuse(401, kExpiredText);
    if (method != "POST") return Refuse(405, "请求方法不支持");
    const auto root = ObjectBody(body);
    if (!root) return Refuse(400, kBadParameters);
    // Every phone is looked up before any restarts: a refused call changes nothing.
    std::vector<const Phone*> named;
    const bool byCode = api_path != kNewPad;
    const Json::Value& list = (*root)[byCode ? "instanceCodes" : "ids"];
    if (!list.isArray() || list.empty()) return Refuse(400, kBadParameters);
    if (!byCode && !ValidNewPadChoice(*root)) return Refuse(400, kBadParameters);
    for (const Json::Value& item : list) {
        if (byCode ? !item.isString() : !item.isInt64()) return Refuse(400, kBadParameters);
        const auto found = std::find_if(phones->begin(), phones->end(), [&](const Phone& p) {
            return byCode ? p.instanceCode == item.asString() : p.id == item.asInt64();
        });
        if (found == phones->end()) return Refuse(500, kNoDevice);
        named.push_back(&*found);
    }
    return Restart(named, api_path == kReset);
}

ApiAnswer CommandRoutes::Restart(const std::vector<const Phone*>& phones, bool wipe) {
    std::lock_guard l(mu_);
    for (const Phone* phone : phones) {
        if (phone->channelCode != kInHouse) continue;
        for (PhoneServer* server : servers_) server->Restart(phone->instanceCode, restartTime_, wipe);
    }
    return ApiAnswer{};
}

void CommandRoutes::AttachPhone(PhoneServer* phone) {
    std::lock_guard l(mu_);
    if (phone && std::find(servers_.begin(), servers_.end(), phone) == servers_.end()) servers_.push_back(phone);
}

void CommandRoutes::DetachPhone(PhoneServer* phone) {
    std::lock_guard l(mu_);
    std::erase(servers_, phone);
}

void CommandRoutes::SetRestartTime(std::chrono::milliseconds time) {
    std::lock_guard l(mu_);
    restartTime_ = time;
}

}  // namespace devservice
