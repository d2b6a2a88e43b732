#include "shop/chat_address.h"

#include <openssl/rand.h>

#include <chrono>

#include "core/store/config_manager.h"
#include "core/util/digest.h"
#include "core/model/user_data.h"
#include "core/util/util_string.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string RandomHexDigits(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) return {};
    std::string out;
    for (char b : bytes) out += kHexDigits[static_cast<unsigned char>(b) & 0x0F];
    return out;
}

void Append(std::string& tail, const std::string& name, const std::string& value) {
    tail += "&" + UrlEncodeValue(name) + "=" + UrlEncodeValue(value);
}

}  // namespace

ChatVisitStamp NewChatVisitStamp() {
    ChatVisitStamp stamp;
    stamp.nonce = RandomHexDigits(16);
    const std::string g = RandomHexDigits(32);
    if (g.size() == 32) {
        stamp.guid =
            g.substr(0, 8) + "-" + g.substr(8, 4) + "-" + g.substr(12, 4) + "-" + g.substr(16, 4) + "-" + g.substr(20);
    }
    stamp.timestampMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return stamp;
}

std::string BuildChatAddress(const std::string& pageUrl, const std::string& key, const ChatVisitor& visitor,
                             const ChatVisitStamp& stamp) {
    const std::string token = visitor.signedIn ? visitor.uuid : stamp.guid;
    const std::string name = visitor.signedIn ? visitor.nickName : "登录咨询";
    const std::string timestamp = std::to_string(stamp.timestampMs);
    const std::string signature =
        Sha1Hex("nonce=" + stamp.nonce + "&timestamp=" + timestamp + "&web_token=" + token + "&" + key);
    std::string tail;
    Append(tail, "c_name", name);
    Append(tail, "c_cf_来源", "pc");
    Append(tail, "nonce", stamp.nonce);
    Append(tail, "timestamp", timestamp);
    Append(tail, "web_token", token);
    Append(tail, "signature", signature);
    if (visitor.signedIn) {
        std::string devices;
        for (std::size_t i = 0; i < visitor.devices.size() && i < kChatMaxDevices; ++i) {
            if (i > 0) devices += "%0A";
            devices += visitor.devices[i];
        }
        Append(tail, "c_phone", visitor.phoneNumber);
        Append(tail, "c_cf_id", std::to_string(visitor.id));
        Append(tail, "c_cf_设备", devices);
    }
    return pageUrl + tail;
}

ChatVisitor CurrentChatVisitor() {
    ChatVisitor visitor;
    const ConfigManager& config = ConfigManager::GetInstance();
    visitor.signedIn = config.IsSignedIn();
    const UserRecord user = config.GetUserRecord();
    visitor.nickName = user.nickName;
    visitor.uuid = user.uuid;
    visitor.phoneNumber = user.phoneNumber;
    visitor.id = user.id;
    const UserData& data = UserData::GetInstance();
    for (const std::string& code : data.orderedCodes) {
        if (visitor.devices.size() == kChatMaxDevices) break;
        auto pad = data.padInfos.find(code);
        if (pad == data.padInfos.end() || !pad->second) continue;
        visitor.devices.push_back(pad->second->vipName + "-" + pad->second->deviceVersionName + "-" + code);
    }
    return visitor;
}
