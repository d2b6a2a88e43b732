#include "signing.h"

#include <chrono>

#include "gatepost/encryption.h"

namespace gatepost {

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string RequestSignature(const std::string& secret, int64_t timestamp, const std::string& body) {
    std::string body_hash = IEncryption::Sha256(body);
    if (body_hash.empty()) return {};
    return IEncryption::HmacSha256(secret, std::to_string(timestamp) + "#" + body_hash);
}

std::string ClientTicket(const std::string& userId, const std::string& sdkVersion, int64_t timestamp) {
    std::string text = userId + ",3," + sdkVersion + "," + std::to_string(timestamp);
    return IEncryption::Base64Encode(text.data(), static_cast<int>(text.size()), false);
}

bool SignedHeaders(const std::string& accessKey, const std::string& secret, int64_t timestamp,
                   const std::string& body, std::vector<std::string>& headers) {
    std::string signature = RequestSignature(secret, timestamp, body);
    if (signature.empty()) return false;
    headers = {
        kContentTypeJsonLine,
        "Platform-Access-Key: " + accessKey,
        "Platform-Request-DateTime: " + std::to_string(timestamp),
        "Platform-Request-Signature: " + signature,
    };
    return true;
}

}  // namespace gatepost
